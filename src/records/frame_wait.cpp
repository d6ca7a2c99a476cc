/*
 * Paces the frame loop against timeGetTime and keeps the frames-per-second count for the last
 * whole window.
 */
#include "records/frame_wait.h"

#include "platform/system.h"
#include "records/play_state.h"

void WaitFrameEnd(uint32_t t0, uint32_t period) {
    for (;;) {
        // Unsigned subtraction keeps elapsed right across a wrap of the millisecond clock.
        const uint32_t elapsed = timeGetTime() - t0;
        if (elapsed >= period) break;
        const uint32_t remaining = period - elapsed;
        SleepMs(remaining);
        DoEvents();
    }
}

void CountFps() {
    const uint32_t now = timeGetTime();
    if (now - FpsWindowStart <= 1000) {
        ++FpsCount;
    } else {
        // The frame that closes a window is not counted.
        FpsValue = FpsCount;
        FpsCount = 0;
        FpsWindowStart = now;
    }
}
