// Replay verification at full speed: one four-stage replay of the golden corpus checked headless
// as kv_replay checks it, in frames a second.
#include "kv_replay/replay_run.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "screens/replay_seek.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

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

// A seek of the replay theatre: the play reset and re-played silently to the frame from the start
// of its stage, at 20 frames spread over the longest replay of the corpus. Reports the median and
// the worst seek, in real time and in processor time (the machine may be shared).
void BM_SeekAnywhere(benchmark::State& state) {
    const std::string file = std::string(KV_SOURCE_DIR) + "/tests/replays/normal_run.kvr";
    if (LoadReplayFile(file).status != 0) {
        state.SkipWithError("normal_run.kvr is not a replay");
        return;
    }
    const int32_t practice = RecordedPracticeStage();
    PrepareReplayMachine(ReplayFileIsFullScreen(file), ReplayData.Level);
    PracticeMode = practice > 0 ? -1 : 0;
    StartStage = practice;
    ReplayMode = kReplayPlayback;
    const ReplayTimeline timeline = MapReplay();
    constexpr int kTargets = 20;
    std::vector<double> seconds, cpu;
    int n = 0;
    for (auto _ : state) {
        // Evenly spread, the last one the play's last frame.
        const int64_t target = timeline.frames * (n % kTargets + 1) / kTargets - 1;
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        benchmark::DoNotOptimize(ReplayToFrame(target, {}, &timeline));
        cpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ++n;
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    if (!seconds.empty()) {
        state.counters["median_ms"] = 1000 * seconds[seconds.size() / 2];
        state.counters["worst_ms"] = 1000 * seconds.back();
        state.counters["median_cpu_ms"] = 1000 * cpu[cpu.size() / 2];
        state.counters["worst_cpu_ms"] = 1000 * cpu.back();
    }
    state.counters["frames"] = static_cast<double>(timeline.frames);
}
BENCHMARK(BM_SeekAnywhere)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
