#pragma once
// The front-end screens. Each runs its own 25 ms frame loop and returns the next GameScreen.
#include <cstdint>

int32_t TitleScreen();
int32_t RankingScreen();
int32_t OptionsScreen();
// Between the title and the play: the replay and start-stage menu, then the take-off.
int32_t LaunchPadScreen();

// The one-line notice at the foot of the title screen.
extern const char* const kTitleNotice;
