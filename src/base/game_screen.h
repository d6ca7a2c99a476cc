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
