// Replay verification at full speed: one four-stage replay of the golden corpus checked headless
// as kv_replay checks it, in frames a second.
#include "tools/replay/replay_run.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kWholeRun = std::string(KV_SOURCE_DIR) + "/tests/replays/normal_run_easy.kvr";

void BM_VerifyWholeRun(benchmark::State& state) {
    int64_t frames = 0;
    for (auto _ : state) {
        const ReplayOutcome outcome = PlayReplayFile(kWholeRun);
        if (outcome.status != kReplayOk || outcome.stages.size() != 4) {
            state.SkipWithError(("not a whole run: " + outcome.message).c_str());
            return;
        }
        for (const StageOutcome& s : outcome.stages)
            frames += s.frames;
        benchmark::DoNotOptimize(outcome.finalScore);
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_VerifyWholeRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
