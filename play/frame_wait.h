#pragma once
#include <cstdint>

// Ends a 25 ms frame that began at t0: sleeps while more than a couple of milliseconds remain,
// then yields until the period is over, processing window messages throughout. A frame that ran
// late ends at once and is not made up.
void WaitFrameEnd(uint32_t t0, uint32_t period);

// The fps count of a frame that has just ended (the play and the launch pad).
void CountFps();
