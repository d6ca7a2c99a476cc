#pragma once
// The program: start-up, the screen loop over GameScreen, shutdown and the fatal-error report.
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

// Runs the whole program; returns the process exit code. `development` selects development mode
// (start-up keys not read, errors not caught, debug toggles live).
int Main(bool development);

// Gives every piece of game state its initial value.
void ResetGameState();
