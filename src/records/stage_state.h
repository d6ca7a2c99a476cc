#pragma once
// State of the stage scripts and the game flow around them: banners, stage clear, wall
// scrolling, pause.
#include <array>
#include <cstddef>
#include <cstdint>

extern int32_t StageStartFrame; // the stage start banner shows for 81 frames from here
extern int32_t WarningFrame;    // the warning blinks for 81 frames from here
extern int16_t StageCleared;    // the boss's death sequence has ended
extern int32_t StageClearFrame; // FrameCounter when StageCleared was set
extern int32_t ClearStartFrame; // taken by the clear sequence on its first frame; times the advance
extern float WallScrollSpeed;   // pixels per frame that walls and wall-bound enemies move down
extern int32_t NextWall;        // wall piece a wall creates above itself, -1 none

// Work values of the stage scripts. Stage 3 keeps its alternations in 0 and 1.
extern std::array<int32_t, 4> StageScratch;
// The one value shared beyond a stage script: the stage-4 mid-boss writes the frame it was last
// seen leaving over the top (and its death sequence the frame it ended); the stage-4 script
// measures its boss approach from it.
constexpr std::size_t kMidBossGoneFrame = 3;
// What the stage-4 script leaves in it while the mid-boss is still on its way.
constexpr int32_t kMidBossNotGone = 99999;

extern int16_t Paused;
