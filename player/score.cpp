/*
 * Holds the combo and graze counters, with a graze gauge of 300. The two bonus functions have
 * empty bodies.
 */
#include "player/score.h"

int32_t Combo = 0;
int32_t MaxCombo = 0;
int32_t GrazeCount = 0;
int32_t GrazeTarget = 300;
int32_t RestoreCount = 0;

void PayStageBonus() {}
void ApplyContinuePenalty() {}
