/*
 * Defines the stage-flow globals declared in the header, with their starting values.
 */
#include "records/stage_state.h"

int32_t StageStartFrame = -100;
int32_t WarningFrame = -100;
int16_t StageCleared = 0;
int32_t StageClearFrame = 0;
int32_t ClearStartFrame = 0;
float WallScrollSpeed = 0;
// -1: no wall piece is waiting to be created.
int32_t NextWall = -1;

std::array<int32_t, 4> StageScratch{};

int16_t Paused = 0;
