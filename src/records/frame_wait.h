#pragma once
#include <cstdint>

// Ends a 25 ms frame that began at t0: sleeps until the clock reads t0 + period (the sleep ends
// on the clock's tick, so one wake-up a frame), processing window messages between sleeps. A
// frame that ran late ends at once and is not made up.
void WaitFrameEnd(uint32_t t0, uint32_t period);

// The fps count of a frame that has just ended (the play and the launch pad).
void CountFps();
