#pragma once
// The kinds of enemy bullets.
#include <cstdint>

enum ShotKind : int32_t {
    kShotSmall = 0,
    kShotLarge = 1,
    kShotShell = 2, // with Burst set, bursts into a ring of small bullets 20 frames after firing
    kShotMedium = 3,
    kShotBeam = 4,       // a long beam segment
    kShotHeavyShell = 5, // leaves at the bottom edge; with Burst set, splashes 64 bullets upward
    kShotTrailing = 6,   // leaves a trail
    kShotTrailPiece = 7, // motionless, lives 5 frames
    kShotSteering = 8,   // steers toward the ship for 120 frames, leaving a trail
    kShotHoming = 9,     // steers toward the ship for its whole life, leaving a trail
    kShotReaiming = 10,  // re-aims at the ship once, leaving a trail
};
