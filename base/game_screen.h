#pragma once
// The screen loop's currency: every screen returns the number of the screen to run next.
#include <cstdint>

enum GameScreenValue : int32_t {
    kScreenTitle = 1,
    kScreenRanking = 2,
    kScreenOptions = 3,
    kScreenPlay = 4,
    kScreenLaunchPad = 5,
    kScreenQuit = 255,
};

extern int32_t GameScreen;

// Gives every piece of game state its initial value. Defined by the shell, which alone sees
// every subsystem's state; screens and the stage flow call it to start afresh.
void ResetGameState();
