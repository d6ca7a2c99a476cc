#pragma once
// State of the stage scripts and the game flow around them: banners, stage clear, wall
// scrolling, pause.
#include <array>
#include <cstdint>

extern int32_t StageStartFrame; // the stage start banner shows for 81 frames from here
extern int32_t WarningFrame;    // the warning blinks for 81 frames from here
extern int16_t StageCleared;    // the boss's death sequence has ended
extern int32_t StageClearFrame; // FrameCounter when StageCleared was set
extern int32_t ClearStartFrame; // taken by the clear sequence on its first frame; times the advance
extern float WallScrollSpeed;   // pixels per frame that walls and wall-bound enemies move down
extern int32_t NextWall;        // wall piece a wall creates above itself, -1 none

// Work values of the stage scripts.
extern std::array<int32_t, 4> StageScratch;

extern int16_t Paused;
