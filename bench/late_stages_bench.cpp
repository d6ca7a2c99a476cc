// Whole practice flights of stages 3 and 4, logic and drawing of every frame on the headless
// platform with the real generated sheets, flown by the scripted pilot of the flight tests
// (unhittable, hitting hard, fire held, following the big enemy). One iteration is one whole
// stage, from the take-off to the return to the title; the counters give the mean and the worst
// frame.
#include "bench_setup.h"

#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "screens/play_frame.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"
#include "tests/big_enemy_pilot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

void OpenHeadlessDisplay() {
    static bool open = false;
    if (open) return;
    ResetHeadlessMachine();
    Difficulty = 1;
    MusicOn = 0; // a stage clear waits for the music to end
    ResetGameState();
    LoadAssetsAndOpenDisplay();
    open = true;
}

void BM_PracticeStageFlight(benchmark::State& state) {
    OpenHeadlessDisplay();
    const int32_t stage = static_cast<int32_t>(state.range(0));
    int64_t frames = 0;
    double worst = 0;
    for (auto _ : state) {
        ReplayMode = kReplayOff;
        PracticeMode = -1;
        StartStage = stage;
        PreparePlay();
        SeedRandom(stage);
        MatchLess = -1;
        Power10X = -1;
        headless::SetKey(VK_Z, true);
        for (int64_t f = 0;; ++f) {
            SteerAtTheBigEnemy(f);
            const auto t0 = std::chrono::steady_clock::now();
            const bool goOn = StepPlayFrame();
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - t0;
            worst = std::max(worst, took.count());
            ++frames;
            if (!goOn || f > 40000) break;
        }
        headless::ClearDrawLog();
    }
    if (Stage != stage + 1) state.SkipWithError("the stage did not reach its clear");
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_frame_us"] = worst;
}
BENCHMARK(BM_PracticeStageFlight)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
