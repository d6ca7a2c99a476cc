#pragma once
// The work slots of the stage-1 and stage-2 bosses.
#include <cstdint>

// Stage-1 boss work slots.
namespace stage1boss {
constexpr int32_t kCycleFrame = 0; // once in place: the frame of the 200-frame firing cycle
constexpr int32_t kInPlace = 1;    // 0 while it drops in, 1 once it sweeps
} // namespace stage1boss

// Stage-2 boss work slots.
namespace stage2boss {
constexpr int32_t kClimbing = 0;    // arrival: 0 while it overshoots down, 1 while it climbs back
constexpr int32_t kInPlace = 1;     // 1 once it has climbed back and the turrets are live
constexpr int32_t kOpened = 2;      // 1 once it has opened into its second form
constexpr int32_t kLastStood = 3;   // first form: the last frame a turret still stood
constexpr int32_t kLeftMuzzle = 3;  // second form: the left muzzle fires next (else the right)
constexpr int32_t kRightSpiral = 4; // second form: the right spiral's angle, 5 more each volley
constexpr int32_t kLeftSpiral = 5;  // second form: the left spiral's angle, 5 less each volley
} // namespace stage2boss

// Stage-2 boss part slots: its two turrets, made again over the old mounts when it opens, and
// then the hit zone on its nose.
namespace stage2boss::part {
constexpr int32_t kRightTurret = 0;
constexpr int32_t kLeftTurret = 1;
constexpr int32_t kNoseZone = 2; // second form
} // namespace stage2boss::part
