// The game's frame wait on the real clock: frames of 25 ms that neither stretch nor spin.
#include "platform/system.h"
#include "records/frame_wait.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

TEST(FramePacing, FramesEndOnTheirLastTickAndTheWaitsSleep) {
    constexpr int kFrames = 40;
    int onTime = 0;
    const double cpuBefore = ThreadCpuMs();
    for (int i = 0; i < kFrames; ++i) {
        const uint32_t t0 = timeGetTime();
        WaitFrameEnd(t0, 25);
        const uint32_t length = timeGetTime() - t0;
        EXPECT_GE(length, 25u);
        onTime += length == 25;
    }
    const double cpu = ThreadCpuMs() - cpuBefore;
    // A frame ends in the millisecond its period ends: a wait that overslept by a tick would make
    // every frame 26 ms long. A busy machine may wake the thread late now and then.
    EXPECT_GE(onTime, kFrames / 2);
    // Waiting is sleeping: a wait that spun would cost the whole second.
    EXPECT_LT(cpu, 50.0) << "ms of processor time in " << kFrames << " frames";
}

TEST(FramePacing, ASleepLastsUntilTheClockHasMovedOnThatMuch) {
    for (uint32_t n : {0u, 1u, 2u, 7u}) {
        const uint32_t before = timeGetTime();
        SleepMs(n);
        EXPECT_GE(timeGetTime() - before, n > 0 ? n : 1u) << n;
    }
}

} // namespace
