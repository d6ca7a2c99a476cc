#pragma once
// Combo and graze gauge: they belong to one stage and one life of the ship. Score and
// ShieldBonusRate belong to the whole run and live with the play state.
#include <cstdint>

extern int32_t Combo;        // kills in a row without being hit
extern int32_t MaxCombo;     // highest Combo reached
extern int32_t GrazeCount;   // graze gauge
extern int32_t GrazeTarget;  // graze gauge size
extern int32_t RestoreCount; // restores earned from the gauge

// A player shot destroyed an enemy or an armed part worth `value` at (x, y): score, one more
// in the combo and the combo shown over the wreck.
void AwardKill(int32_t value, float x, float y);
// A shot on a hit zone destroyed its owner: the score only, no combo step.
void AwardOwnerKill(int32_t value);
// A hit that costs shield points halves the combo (remainder dropped); MaxCombo stays.
void HalveCombo();
// One frame of one enemy shot inside the graze box; the gauge stops at its target.
void CountGraze();
// The gauge is full: a shield point, or score when the shield is full (each restore of this
// life pays 10000 more than the one before). Returns true when the score was paid. Empties the
// gauge and makes it half as large again.
bool PayRestore();
// The ship was destroyed: the combo, the gauge and the restores start again, from a smaller gauge.
void ResetScoringOnDestruction();

// What a saved shield point pays at the end of a stage at the start of a run, and what that rate
// rises by at each stage's end: 1000, 2000, 3000 from EASY to HARD.
int32_t ShieldBonusRateStep();
// Turns a full graze gauge into a shield point or score, shown and sounded, and makes the ship
// invulnerable for a spell.
void ShieldRestore();
// Paid by the stage-clear sequence: the saved shield points at ShieldBonusRate each, the best
// combo at 100 and each restore at 5000.
void PayStageBonus();
// On a continue the score is halved, the remainder dropped.
void ApplyContinuePenalty();
