// The millisecond clock and waits.
#include "base/system.h"

#include <SDL_timer.h>

#include <chrono>
#include <thread>

uint32_t timeGetTime() {
    return SDL_GetTicks();
}

// SDL's clock has millisecond resolution already: there is no period to request.
uint32_t timeGetDevCapsPeriodMin() {
    return 1;
}
void timeBeginPeriod(uint32_t) {}
void timeEndPeriod(uint32_t) {}

void SleepMs(uint32_t milliseconds) {
    if (milliseconds == 0) {
        // A bare yield returns at once on an idle processor, so a wait loop built on it would
        // spin a core; a tenth of a millisecond still ends the wait well within its millisecond.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    } else {
        SDL_Delay(milliseconds);
    }
}
