// The stage scripts of stages 1 and 2 over every frame of a stage (opening to boss), spawning into
// the real enemy pool, which is emptied every 64 frames so that spawns are never dropped.
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "records/math.h"
#include "records/play_state.h"
#include "stages/reset_state.h"
#include "stages/stage_script.h"

#include <benchmark/benchmark.h>

namespace {

void WholeStageScript(benchmark::State& state) {
    headless::Reset();
    MusicOn = 0; // the opening and the approach start music; the library is not measured here
    SoundEffectsOn = 0;
    const auto stage = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        ResetGameState();
        Stage = stage;
        SeedRandom(1);
        for (FrameCounter = 0; FrameCounter <= 3400; ++FrameCounter) {
            RunStageScript();
            if (FrameCounter % 64 == 63) Enemies.Clear();
        }
        benchmark::DoNotOptimize(Enemies.live);
    }
    state.counters["frames"] = 3401;
}

} // namespace

BENCHMARK(WholeStageScript)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
