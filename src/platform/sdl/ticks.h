#pragma once
// The platform's millisecond clock: what timeGetTime answers, and what the platform's own timings
// (key repeat, the music's clock, late screenshots, the event pump) count in.
#include <cstdint>

namespace kvsdl {
uint32_t Ticks();
} // namespace kvsdl
