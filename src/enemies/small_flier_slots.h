#pragma once
// The work slots of the small fliers, flier by flier: the behaviours, their tests and the drawing
// read them by these names.
#include <cstdint>

#include "enemies/enemy.h"

// Diver: six flights, two params each (the odd one mirrored).
// Steps: params 0..3 drop, veering from kVeerAge; 4, 5 swoop, turning from kTurnAge; 6, 7 brake
// and turn back; 8..11 use no slots.
namespace diver {
constexpr int32_t kVeerAge = 0;     // params 0..3: the age, 5..20, it veers; 2 and 3 fire 5 later
constexpr int32_t kHeading = 0;     // params 4, 5: its heading, from 15 (param 4) or 165
constexpr int32_t kTurnStep = 1;    // params 4, 5: added to kHeading, +2 (param 4) or -2
constexpr int32_t kLastHeading = 2; // params 4, 5: the heading it turns to, 165 (param 4) or 15
constexpr int32_t kTurnAge = 3;     // params 4, 5: the age, 5..15, it starts to turn
constexpr int32_t kBrakeStep = 0;   // params 6, 7: added to vx, -1 (param 6) or +1
} // namespace diver

// Circler: params 0..3 turn on a circle and fire once at kFireAge, always facing the ship.
// Steps: params 0, 1 circle; 2, 3 dive, then loop from kLoopAge; 4 drops and aims until kFired,
// then falls away; 5, 6 fire at t = 15 and turn back up.
namespace circler {
constexpr int32_t kHeading = 0;     // params 0..3: its heading, from 315, 225 or 90 (params 2, 3)
constexpr int32_t kTurnStep = 1;    // params 0, 1: 4..8 or -8..-4, every 5th frame; 2, 3: -4 or +4
constexpr int32_t kLoopAge = 2;     // params 2, 3: the age, 10..15, it starts to loop
constexpr int32_t kFireAge = 3;     // params 0..3: the age it fires, 20..30 (0, 1) or 3..9 (2, 3)
constexpr int32_t kFired = 0;       // param 4: 0 while dropping and aiming, 1 once it has fired
constexpr int32_t kTurnBackAge = 0; // params 5, 6: 15, the age it fires; set, read by nothing
} // namespace circler

// Dasher: param 0 climbs jittering; the others turn in flight.
// Steps: param 1 drops, stops at t = 10, turns to kTargetFacing until kDashing, dashes; 2..4 arc
// for ever; 5, 6 curve down to kCurveEnd, firing a string of shots at kFireAge.
namespace dasher {
constexpr int32_t kDashSpeed = 0;    // param 1: the dash speed, 6 times 4..6, rounded
constexpr int32_t kDashing = 1;      // param 1: 0 while turning, 1 once within 10 of kTargetFacing
constexpr int32_t kTargetFacing = 2; // param 1: from t = 10, the aim at the ship it turns to
constexpr int32_t kFirstAim = 0;     // params 2..4: the aim at the ship at t = 0; sets the turn
constexpr int32_t kTurnStep = 1;     // params 2..4: 2..5 toward kFirstAim; 5, 6: +4 or -4
constexpr int32_t kCurveEnd = 0;     // params 5, 6: 90; it turns until within 6 of it
constexpr int32_t kFireAge = 2;      // params 5, 6: 10, the age it fires its string of shots
} // namespace dasher

// Weaver: params 0..2 dive straight and fire once; 4, 5 weave; 6..9 come in from a side and
// become weavers (param 3 does nothing).
// Steps: params 0..2 fire at kFireAge; 4, 5 swing vx between -7 and 7 by kSwingRight; 6..9 brake
// by kBrakeStep, then turn into param 4 or 5.
namespace weaver {
constexpr int32_t kFireAge = 0;    // params 0..2: the age it fires: 15..30, 5..15 or 5..10
constexpr int32_t kSwingRight = 0; // params 4, 5: 1: vx climbs past 7; 0: it falls past -7
constexpr int32_t kBrakeStep = 0;  // params 6..9: added to vx until 0, -1 (even params) or +1
} // namespace weaver

// Wanderer: param 0 wanders in legs, turning and firing at the end of each; params 1..3 stop and
// hold a beam.
// Steps: param 0 flies legs until t = kWanderAge, then flies on: kLegLength into a leg it fires
// and turns, 15 frames later a new leg begins; 1..3 brake until kStopped, wait 10 frames, beam
// until 350 frames after kStoppedAt, sink away.
namespace wanderer {
constexpr int32_t kLegFrom = 0;   // param 0: the age the leg began
constexpr int32_t kLegLength = 1; // param 0: frames from kLegFrom to the turn: 30..40, then 10..25
constexpr int32_t kLegFired = 2;  // param 0: 1 once the leg's shot is fired; cleared with each leg
constexpr int32_t kWanderAge = 3; // param 0: 100, the last age it steers
constexpr int32_t kStopped = 0;   // params 1..3: 0 while braking, 1 once stopped
constexpr int32_t kStoppedAt = 1; // params 1..3: the age it stopped
constexpr int32_t kBeamAngle = 2; // params 1..3: the beam's angle: 30, 150 or 90
} // namespace wanderer

// Satellite of a formation leader (16): rides on the leader, swinging out to 112 pixels while it
// circles it, and fires round and round every 5 frames.
namespace satellite {
constexpr int32_t kLeader =
    kSharedWorkSlot;              // the leader's record index, set by the leader at creation
constexpr int32_t kOrbitStep = 0; // added to the facing around the leader, +4 (param 0) or -4
constexpr int32_t kShotAngle = 1; // the next shot's angle, from 0
constexpr int32_t kShotStep = 2;  // added to kShotAngle after each shot, +30 (param 0) or -30
} // namespace satellite

// Slow spinner: sinks, firing every other frame round and round.
namespace spinner {
constexpr int32_t kShotAngle = 0; // the next shot's angle, from 90, -20 (param 0) or +20 a shot
} // namespace spinner

// Tracker: params 0, 1 fire twin strings and veer off; param 2 follows the ship and streams.
// Steps: param 2 drops until kStopped, slides under the ship and streams by kStreaming until
// t = 300, sinks away.
namespace tracker {
constexpr int32_t kSpare = 0;   // params 0, 1: cleared at the start, read by nothing
constexpr int32_t kStopped = 0; // param 2: 0 while dropping, 1 once below y = 80
// param 2: 1 once within 8 pixels of the ship; it streams until 16 off
constexpr int32_t kStreaming = 1;
} // namespace tracker

// Curving gunner: curves for ever, firing three aimed strings on every 5th frame from t = 2.
namespace curving_gunner {
constexpr int32_t kSpare = 0;       // 1 from the start, read by nothing
constexpr int32_t kColumnsLeft = 1; // strings still to fire, from 3
} // namespace curving_gunner

// U-turner: drops, then from t = 32 turns back up until near kLastFacing.
namespace u_turner {
constexpr int32_t kTurnAge = 0;    // 31, the last age before it turns; set, read by nothing
constexpr int32_t kTurnStep = 1;   // added to the facing, +2 (param 1) or -2
constexpr int32_t kLastFacing = 2; // 315 (param 1) or 225; it turns until within 10 of it
} // namespace u_turner

// Side runner: brakes in from a side facing the ship, fires a twin pair, runs back.
// Steps (kStage): 0 braking, 1 the frame of the pair, 2 running back.
namespace side_runner {
constexpr int32_t kStage = 1; // the step: 0, 1 or 2
} // namespace side_runner

// Side braker: brakes in from a side (params 0..2 from the left), fires a seeker 10 frames after
// the stop, drops at 25, then climbs away.
// Steps: braking until kStopped, then timed from kStoppedAt.
namespace side_braker {
constexpr int32_t kStopped = 0;   // 0 while braking, 1 once vx is 0
constexpr int32_t kStoppedAt = 1; // once stopped: the age it stopped
constexpr int32_t kSpare = 2;     // cleared at the start, read by nothing
} // namespace side_braker

// Tumbling drop: falls, stepping its picture round one way.
namespace tumbler {
constexpr int32_t kFrameStep = 0; // added to the frame every frame, -1 (param 0) or +1
} // namespace tumbler

// Rising hunter: rises from below, turns toward the ship from the middle of the screen, fires one
// fan when it first points at it, and flies on along that line.
// Steps: rising until kHunting, turning until kLockedOn, then speeding along its line.
namespace rising_hunter {
constexpr int32_t kHunting = 0;  // 0 while rising to the middle, 1 from then on
constexpr int32_t kSpare = 2;    // cleared at the start, read by nothing
constexpr int32_t kLockedOn = 3; // hunting: 1 once it pointed within 6 of the ship; turns no more
constexpr int32_t kFanFired = 4; // hunting: 1 once its fan is fired
constexpr int32_t kPicture =
    kSharedWorkSlot; // 1, in the picture slot of other craft; read by nothing
} // namespace rising_hunter

// Spinning seeker: brakes in from a side spinning, snaps toward the ship, then homes in on it,
// speeding up, until t = kChaseAge; after that its velocity stays.
// Steps: braking until kBraked, snapping until kLockedOn, homing.
namespace seeker {
constexpr int32_t kBraked = 0;    // 0 while braking and spinning, 1 once vx is 0
constexpr int32_t kBrakeStep = 1; // braking: added to vx, -1 (param 1) or +1
constexpr int32_t kSpinStep = 2;  // braking: added to the facing, +45 (param 1) or -45
constexpr int32_t kLockedOn = 3;  // 1 once it pointed within 30 of the ship: homing from then on
constexpr int32_t kChaseAge = 4;  // 120, the last age it homes and speeds up
} // namespace seeker
