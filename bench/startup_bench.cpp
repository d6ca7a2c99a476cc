// Start-up to the first title frame and the cost of one title frame, run headless on the real
// generated assets (the display and the clock are the headless ones, so only the game's own work
// is timed: loading and decoding 42 pictures, drawing, blitting).
#include "bench_setup.h"

#include "base/shell_flags.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"

#include <benchmark/benchmark.h>

namespace {

void BM_StartUpToFirstTitleFrame(benchmark::State& state) {
    headless::SetProgramDirectory(ProgramFolderWithAssets());
    for (auto _ : state) {
        headless::Reset();
        headless::OnUpdate([](int64_t) { headless::RequestWindowClose(); });
        Main(false);
        if (!headless::MessageBoxes().empty()) state.SkipWithError("start-up failed");
    }
}
BENCHMARK(BM_StartUpToFirstTitleFrame)->Unit(benchmark::kMillisecond);

void BM_TitleFrame(benchmark::State& state) {
    ResetHeadlessMachine();
    ResetGameState();
    LoadAssetsAndOpenDisplay();
    constexpr int64_t kFrames = 400;
    for (auto _ : state) {
        QuitRequested = 0;
        headless::ClearDrawLog();
        headless::OnUpdate([](int64_t n) {
            if (n % kFrames == 0) headless::RequestWindowClose();
        });
        TitleScreen();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
