#pragma once
// The work slots of the walls and the wall-bound enemies, kind by kind.
#include <cstdint>

#include "enemies/enemy.h"

// A wall rides the scroll itself and, once it reaches y = 240, spawns the next one above it.
namespace wall {
constexpr int32_t kSuccessorSpawned =
    kSharedWorkSlot; // 1 once the next wall has been spawned above it
} // namespace wall

// Beam tank: drives in from a side for 16 frames, swings its gun 2 degrees a frame to its
// heading and then streams beam bullets along it.
// Steps: driving in until kStopped, swinging to kHeading, firing.
namespace beam_tank {
constexpr int32_t kStopped = 0; // 0 while driving in, 1 once stopped (swinging, then firing)
constexpr int32_t kHeading = 1; // swinging, firing: the heading to swing to, 324 (param 0) or 216
} // namespace beam_tank

// Shell base (52): fires up to three shells from its turret, at random moments.
namespace shell_base {
constexpr int32_t kShellsLeft = 0; // shells still to fire, from 3; then it only aims
} // namespace shell_base

// Twin-column tank (53): drives in from a side for 16 frames, then fires two columns from its
// turret every 40 frames.
// Steps: driving in until kStopped, firing.
namespace twin_column_tank {
constexpr int32_t kStopped = 0; // 0 while driving in, 1 once stopped (its turret takes over)
} // namespace twin_column_tank

// Quad base (54): fires up to three volleys of four shells, at random moments.
namespace quad_base {
constexpr int32_t kVolleysLeft = 0; // volleys still to fire, from 3; then it only aims
} // namespace quad_base

// The part slot of an emplacement's turret (52..54).
namespace emplacement::part {
constexpr int32_t kTurret = 0;
} // namespace emplacement::part

// Side gun: one volley of six shots to both sides once it is a third of the way down.
namespace side_gun {
constexpr int32_t kFired = 0; // 1 once its one volley is out
} // namespace side_gun

// Beam turret: turns 5 degrees a frame from 90 to 45 x param, then streams beam bullets.
// Steps: turning to kHeading, firing.
namespace beam_turret {
constexpr int32_t kHeading = 0; // turning, firing: the heading to turn to, 45 x param
} // namespace beam_turret

// Ring tower: slides in faster than the ground, stops on it, rings and slow aimed shots.
// Steps: sliding in until kStopped, firing.
namespace ring_tower {
constexpr int32_t kStopped = 0; // 0 while sliding in, 1 once it rides the ground and fires
constexpr int32_t kPicture =
    kSharedWorkSlot; // all steps: 1, the picture the sprite pass draws it with
} // namespace ring_tower

// Fortress: makes its sweeping turret once on screen; when the turret is lost, makes its two hit
// zones and drops its shield.
// Steps: coming on screen until kTurretMade, sweeping and firing, open to fire once it is lost.
namespace fortress {
// Sweeping: added to the turret's facing, +-2 toward the side the ship was on at the start (0 with
// the ship straight below); flips at 90 and 270.
constexpr int32_t kSweepStep = 0;
constexpr int32_t kZonesMade = 1;  // turret lost: 1 once its two hit zones are made
constexpr int32_t kTurretMade = 2; // 0 until it is on screen and has made its turret
} // namespace fortress
namespace fortress::part {
constexpr int32_t kTurret = 0;
constexpr int32_t kLowerZone = 1; // made when the turret is lost
constexpr int32_t kUpperZone = 2; // likewise
} // namespace fortress::part
