#pragma once
// Behaviour families that UpdateEnemies dispatches to by type; each takes (enemy index, param).
#include <cstdint>

// Small fliers: types 0..11, 13..17 and 99.
void UpdateSmallFlier(int32_t index, int32_t param);
// Walls (900..999), wall-bound emplacements and structures (51..54, 56, 57, 151..153) and the
// slab of type 114.
void UpdateWallFamily(int32_t index, int32_t param);
// Mid-size craft: types 100..104, 110..113, 115..117 and 401.
void UpdateMidSizeCraft(int32_t index, int32_t param);
// Stage bosses, types 200 and 201 (stages 1 and 2) and 202 and 203 (stages 3 and 4).
void UpdateStage1Boss(int32_t index, int32_t param);
void UpdateStage2Boss(int32_t index, int32_t param);
void UpdateStage3Boss(int32_t index, int32_t param);
void UpdateFinalBoss(int32_t index, int32_t param);
// Stage-4 phase enemies: types 149 and 205.
void UpdatePhaseEnemy(int32_t index, int32_t param);
// The stage-4 mid-boss (149), run by UpdatePhaseEnemy.
void UpdateMidBoss(int32_t index);
