// The millisecond clock and waits.
#include "platform/system.h"
#include "ticks.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Start() {
    static const Clock::time_point start = Clock::now();
    return start;
}

} // namespace

namespace kvsdl {

uint32_t Ticks() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start()).count());
}

} // namespace kvsdl

uint32_t timeGetTime() {
    return kvsdl::Ticks();
}

// The clock has millisecond resolution already: there is no period to request.
uint32_t timeGetDevCapsPeriodMin() {
    return 1;
}
void timeBeginPeriod(uint32_t) {}
void timeEndPeriod(uint32_t) {}

void SleepMs(uint32_t milliseconds) {
    // Until the millisecond clock has moved on by that much (at least to its next tick): a sleep
    // then ends on the tick a caller counts to, as a wait built on this clock expects. A bare
    // yield would return at once on an idle processor and spin a core.
    const auto now = Clock::now() - Start();
    const auto until = std::chrono::floor<std::chrono::milliseconds>(now) +
                       std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 1);
    std::this_thread::sleep_until(Start() + until);
}
