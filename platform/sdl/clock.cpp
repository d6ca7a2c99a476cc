// The millisecond clock and waits.
#include "base/system.h"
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
    if (milliseconds == 0) {
        // A bare yield returns at once on an idle processor, so a wait loop built on it would
        // spin a core. Waking when the clock next ticks ends a frame wait in the same
        // millisecond as any shorter sleep would, with one wake-up a millisecond.
        const auto now = Clock::now() - Start();
        const auto next =
            std::chrono::floor<std::chrono::milliseconds>(now) + std::chrono::milliseconds(1);
        std::this_thread::sleep_until(Start() + next);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
