#pragma once
// The work slots of the mid-size craft, craft by craft.
#include <cstdint>

#include "enemies/enemy.h"

// Gunship with two side hit zones: crosses in from a side (params 0, 1) or drops in (param 2),
// alternates aimed fans from its two muzzles, leaves after 160 frames.
// Steps: coming in until kActive, firing until t = 160, leaving.
namespace gunship {
constexpr int32_t kBrakeStep = 0; // coming in, params 0 and 1: added to vx from t = 20 to a stop
constexpr int32_t kBrakeAge = 1;  // 20, the age braking begins; set, read by nothing
constexpr int32_t kActive = 2;    // 0 while coming in, 1 once stopped (firing, then leaving)
constexpr int32_t kLeaveAge = 3;  // 160, the age it leaves; set, read by nothing
constexpr int32_t kRightNext = 4; // firing: the right muzzle fires the next fan
} // namespace gunship

// Heavy gunship: ten shaking aimed pairs, then two double rings, over and over until t = 250.
// Steps: dropping in until kActive, then the aimed and the ring phase in turn, leaving at t = 250.
namespace heavy_gunship {
constexpr int32_t kActive = 1;    // 0 while dropping in, 1 once stopped
constexpr int32_t kPairsLeft = 2; // aimed phase: aimed pairs still to fire, from 10
constexpr int32_t kRingsLeft = 2; // ring phase: double rings still to fire, from 2
constexpr int32_t kRingPhase = 3; // aimed and ring phases: 1 in the ring phase
constexpr int32_t kLeaveAge = 4;  // 250, the age it leaves; set, read by nothing
} // namespace heavy_gunship

// Beam gunship: drops in, rings every 30 frames, params 0..2 stream bullets straight down.
// Steps: dropping in until kActive, firing until t = 160, leaving.
namespace beam_gunship {
constexpr int32_t kLeaveDrift = 0; // leaving: added to vx, -1 (params 1, 4), +1 (2, 5) or 0
constexpr int32_t kActive = 1;     // 0 while dropping in, 1 once slowed to 1 a frame
constexpr int32_t kLeaveAge = 2;   // 160, the age it leaves; set, read by nothing
} // namespace beam_gunship

// Turret carrier: comes in from below along 330 or 210 degrees, starts its two turrets and
// fires split columns from alternating muzzles.
// Steps: coming in until kArrived, firing until t = 240, leaving.
namespace turret_carrier {
constexpr int32_t kArrived = 0;   // 0 while braking in along its facing, 1 once stopped
constexpr int32_t kTurretsOn = 1; // firing: the two turrets have been started
constexpr int32_t kLeaveAge = 2;  // 240, the age it leaves; set, read by nothing
constexpr int32_t kRightNext = 3; // firing: the right muzzle fires the next pair of columns
} // namespace turret_carrier
namespace turret_carrier::part {
constexpr int32_t kLeftTurret = 0;
constexpr int32_t kRightTurret = 1;
} // namespace turret_carrier::part

// Armoured gunship, param 0: drifts sideways trembling, stops to fire; losing any armed part
// stops it for 100 frames while its side turrets fight, then it sinks away.
// Steps: dropping in until kActive; while all three parts stand, moving and firing stops in turn
// until 400 frames after kActiveFrom, then leaving; once a part is lost, holding, then sinking.
namespace rover {
constexpr int32_t kActive = 0;       // 0 while dropping in, 1 once stopped
constexpr int32_t kSpare = 1;        // cleared at the start, read by nothing
constexpr int32_t kFireLeft = 2;     // firing stop: frames of fire left, from 40
constexpr int32_t kMoveLeft = 3;     // moving: frames left to move, from 80; under 1: firing stop
constexpr int32_t kSavedVX = 4;      // moving: vx rounded, taken up again after the firing stop
constexpr int32_t kSavedVY = 5;      // moving: vy rounded, likewise
constexpr int32_t kWholeAt = 6;      // moving, firing stop: each age; part lost: the last age whole
constexpr int32_t kHoldFrames = 7;   // part lost: 100, how long it holds still for its turrets
constexpr int32_t kActiveFrames = 8; // 400; set, read by nothing
constexpr int32_t kActiveFrom = 9;   // moving, firing stop: the age it stopped dropping
} // namespace rover

// Armoured gunship, params 1 and 2: drops in and holds, firing down; a lost part stops the
// program and the side turrets take over.
// Steps: dropping in until kActive, holding and firing, leaving after 299 (param 1) or 200 frames.
namespace holder {
constexpr int32_t kActive = 0;     // 0 while dropping in, 1 once stopped
constexpr int32_t kActiveFrom = 1; // holding, leaving: the age it stopped
} // namespace holder

// The armoured gunship's part slots, all params: the core, the held side turrets, the hull zone.
namespace rover::part {
constexpr int32_t kCore = 0;
constexpr int32_t kLeftTurret = 1;
constexpr int32_t kRightTurret = 2;
constexpr int32_t kHullZone = 3;
} // namespace rover::part

// Steps: coming in until kActive, firing until t = 180, leaving.
namespace twin_muzzle {
constexpr int32_t kBrakeStep = 0; // coming in: added to vx from t = 20 to a stop
constexpr int32_t kBrakeAge = 1;  // 20, the age braking begins; set, read by nothing
constexpr int32_t kActive = 2;    // 0 while coming in, 1 once stopped (firing, then leaving)
constexpr int32_t kLeaveAge = 3;  // 180, the age it leaves; set, read by nothing
constexpr int32_t kLeftAims = 4;  // firing: the left muzzle fires an aimed column next, else a ring
constexpr int32_t kRightAims = 5; // firing: the same for the right, starting out of step with it
} // namespace twin_muzzle

// Cruising ring craft: crosses in, brakes, cruises back the way it came, fans and rings.
// Steps: coming in until kActive, cruising back and firing until t = 220, leaving.
namespace ring_cruiser {
constexpr int32_t kBrakeStep = 0; // coming in: added to vx from t = 20 to a stop
constexpr int32_t kBrakeAge = 1;  // 20, the age braking begins; set, read by nothing
constexpr int32_t kActive = 2;    // 0 while coming in, 1 once stopped (cruising, then leaving)
constexpr int32_t kLeaveAge = 3;  // 220, the age it leaves; set, read by nothing
constexpr int32_t kFanNext = 4;   // cruising: an aimed fan next, else a ring
constexpr int32_t kCruiseVX = 5;  // cruising: vx, back the way it came (+2 or -2)
constexpr int32_t kLevel = kSharedWorkSlot; // once stopped: 1, and the sprite pass draws it level
} // namespace ring_cruiser

// Curving twin-column craft: one double column at a random moment, then a curve away.
// Steps: dropping until kFireAge, then curving away.
namespace curving {
constexpr int32_t kTurnStep = 0;   // curving: added to the facing until it reaches kLastFacing
constexpr int32_t kLastFacing = 1; // curving: the facing it turns to, 146 (param 0) or 34 (param 1)
constexpr int32_t kFireAge = 2;    // the age, 10..18 at random, it fires and starts to curve
} // namespace curving

// Opening pod: rises, brakes, slides its two armed arms out, drifts and fires, then closes and
// climbs away.
// Steps: rising until kStopped, opening until kArmsOpen, firing 200 frames, closing and climbing.
namespace pod {
constexpr int32_t kStopped = 0;      // 0 while rising, 1 once braked in the upper half
constexpr int32_t kDriftVX = 1;      // firing: vx, +1 (param 0) or -1 (param 1)
constexpr int32_t kArmsOpen = 2;     // opening: 0 until an arm is fully out
constexpr int32_t kRightArmNext = 3; // firing: the right arm rings next, else the left
constexpr int32_t kOpenedAt = 4;     // firing, closing: the age the arms were out
} // namespace pod
namespace pod::part {
constexpr int32_t kLeftArm = 0;
constexpr int32_t kRightArm = 1;
} // namespace pod::part

// Rising carrier: climbs slowly, shots upward and rings downward.
namespace rising_carrier {
constexpr int32_t kRightNext = 0; // the right lower muzzle rings next, else the left
} // namespace rising_carrier

// Rising gunship: shoots up from below (dropping a starting shield in the upper half), weaves
// in a box firing fans for 120 frames, climbs away.
// Steps: rising while vy < 0, one frame picking its weave, weaving for 120 frames, climbing away.
namespace rising_gunship {
constexpr int32_t kActive = 0;     // 0 while rising, 1 from the weave on
constexpr int32_t kRightNext = 1;  // weaving: the right muzzle fans next
constexpr int32_t kActiveFrom = 2; // weaving, climbing: the age the weave began
} // namespace rising_gunship

// Beam cruiser: drops in, a heavy beam straight down and aimed fans, then sinks away.
// Steps: dropping in until kActive, firing for 200 frames, leaving.
namespace beam_cruiser {
constexpr int32_t kActive = 0;                 // 0 while dropping in, 1 once stopped
constexpr int32_t kActiveFrom = 1;             // firing, leaving: the age it stopped
constexpr int32_t kMirrored = kSharedWorkSlot; // the param; the sprite pass draws param 1 mirrored
} // namespace beam_cruiser

// Side cruiser: glides in from a side for 29 frames, sinks, stops and climbs back, firing once.
namespace side_cruiser {
constexpr int32_t kStopped = 0; // 0 while gliding in, 1 once vx is 0 (it sinks, then climbs back)
} // namespace side_cruiser
