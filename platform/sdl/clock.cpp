// The millisecond clock and waits.
#include "shell/system.h"

#include <SDL_timer.h>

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
        std::this_thread::yield();
    } else {
        SDL_Delay(milliseconds);
    }
}
