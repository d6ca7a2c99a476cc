// Start-up to the first title frame and the cost of one title frame, run headless on the real
// generated assets (the display and the clock are the headless ones, so only the game's own work
// is timed: loading and decoding 42 pictures, drawing, blitting).
#include "base/shell_flags.h"
#include "base/system.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/main_program.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// A program folder whose asset folders are those of the build; settings land in the temp folder.
fs::path ProgramFolderWithAssets() {
    static fs::path dir;
    if (dir.empty()) {
        dir = fs::temp_directory_path() / ("kvbench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        for (const char* sub : {"image", "mid", "wav"})
            fs::create_directory_symlink(fs::path(KV_BIN_DIR) / sub, dir / sub);
    }
    return dir;
}

void BM_StartUpToFirstTitleFrame(benchmark::State& state) {
    headless::SetProgramDirectory(ProgramFolderWithAssets().string() + "/");
    for (auto _ : state) {
        headless::Reset();
        headless::OnUpdate([](int64_t) { headless::RequestWindowClose(); });
        Main(false);
        if (!headless::MessageBoxes().empty()) state.SkipWithError("start-up failed");
    }
}
BENCHMARK(BM_StartUpToFirstTitleFrame)->Unit(benchmark::kMillisecond);

void BM_TitleFrame(benchmark::State& state) {
    headless::SetProgramDirectory(ProgramFolderWithAssets().string() + "/");
    headless::Reset();
    SetWindowCloseHandler([] { QuitRequested = -1; });
    ResetGameState();
    MusicCheck();
    GraphicsLoad();
    DisplaySetup();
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
