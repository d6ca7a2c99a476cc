#pragma once
// The five best scores of each difficulty, kept in "highscore.dat" beside the program.
#include "persist/config.h"

#include <array>
#include <cstdint>

// HighScores[difficulty][place], place 0 the best.
extern std::array<std::array<int32_t, 5>, kDifficultyCount> HighScores;

void SetDefaultHighScores();
// Loading failures are reported and end the program (throw LoadingAborted).
void HighScoreLoad();
// Saving failures are reported and the shutdown goes on.
void HighScoreSave();
