// The game's frame wait on the real clock: frames of 25 ms that neither stretch nor spin.
#include "base/system.h"
#include "play/frame_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

TEST(FramePacing, FortyFramesLastASecondAndTheWaitsSleep) {
    constexpr int kFrames = 40;
    const auto start = std::chrono::steady_clock::now();
    const uint32_t first = timeGetTime();
    const double cpuBefore = ThreadCpuMs();
    for (int i = 0; i < kFrames; ++i)
        WaitFrameEnd(timeGetTime(), 25);
    const double cpu = ThreadCpuMs() - cpuBefore;
    const uint32_t ticks = timeGetTime() - first;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A frame ends on the clock's tick: a sleep that ran a millisecond long in every frame would
    // add 40 ms. A busy machine may wake the thread late now and then.
    EXPECT_GE(ticks, 1000u);
    EXPECT_LT(ticks, 1030u);
    EXPECT_GE(ms, 999.0);
    EXPECT_LT(ms, 1031.0);
    // Waiting is sleeping: a wait that spun would cost the whole second.
    EXPECT_LT(cpu, 50.0) << "ms of processor time in " << ms << " ms";
}

TEST(FramePacing, ASleepLastsUntilTheClockHasMovedOnThatMuch) {
    for (uint32_t n : {0u, 1u, 2u, 7u}) {
        const uint32_t before = timeGetTime();
        SleepMs(n);
        EXPECT_GE(timeGetTime() - before, n > 0 ? n : 1u) << n;
    }
}

} // namespace
