#pragma once
// Combo and graze gauge: they belong to one stage and one life of the ship. Score and
// ShieldBonusRate belong to the whole run and live with the play state.
#include <cstdint>

extern int32_t Combo;        // kills in a row without being hit
extern int32_t MaxCombo;     // highest Combo reached
extern int32_t GrazeCount;   // graze gauge
extern int32_t GrazeTarget;  // graze gauge size
extern int32_t RestoreCount; // restores earned from the gauge

// Paid by the stage-clear sequence: the saved shield points at ShieldBonusRate each, and more.
void PayStageBonus();
// On a continue the score is halved, the remainder dropped.
void ApplyContinuePenalty();
