#pragma once
// The work slots of the stage-3 and final bosses.
#include "enemies/enemy.h"
#include "enemies/phase_machine.h"
#include <cstdint>

// Work slots both bosses keep through their whole fight.
namespace late_boss {
constexpr int32_t kFullHitPoints = 14;           // the hit points at the first frame
constexpr int32_t kTurnedOver = kSharedWorkSlot; // 1: turned over; the sprite pass shows it so
} // namespace late_boss

// Work slots: w0 entered; w1..w3 run the form machine; w14 and w15 as above. In form 2, w4..w6
// run the turn-over's own steps. The others hold, by form (and turn-over step):
//   w4  form 1 kDriftLeft, form 3 kReturnStep
//   w5  form 1 kDriftFrom, form 3 kRoamLeft
//   w6  form 1 kDriftFor, form 3 kRoamUp
//   w7  form 1 kSpiralClockwise, form 2 kGunsSprouted, form 3 kInBarrage
//   w8  form 1 kSpiralAnticlockwise, form 2 kOnStation, form 3 kSpellFrom
//   w9  forms 1, 2 kSwayLeft, form 3 kSpellDelay
//   w10 form 1 kBodyHeight, form 2 kTurretsWoken, form 3 kSpellLeft
//   w11 form 3 kSpellLength
namespace stage3boss {
// Its forms, in the order it goes through them.
enum class Form : int32_t {
    kHeldByGuns = 0,      // four guns hold it still and shielded until they are gone
    kDriftAndSpirals = 1, // open, drifting, rings and then spirals down to 40%
    kTurnOver = 2,        // shielded: off the bottom, up turned over, new guns to knock out
    kLastStand = 3,       // back in from the top upright: moving spells and barrages to the end
};
// The turn-over form's own steps.
enum class TurnOverStep : int32_t {
    kSinkOffTheBottom = 0,
    kRiseTurnedOver = 1,
    kFightWithCannons = 2,
    kSwayWithTurrets = 3,
    kTurretsGone = 4,
};
// The last stand's steps (not a phase machine: each starts on the frame the last one ends).
enum class ReturnStep : int32_t {
    kClimbOffTheTop = 0,
    kDropBackIn = 1,
    kSpells = 2,
};
constexpr int32_t kEntered = 0; // all forms: braked to a stop after the drop in; forms run
// The form machine: the form, its start age and its delay.
constexpr int32_t kFormNumber = 1;
constexpr int32_t kFormStart = 2;
constexpr int32_t kFormDelay = 3;
constexpr phase::Slots kForm{kFormNumber, kFormStart, kFormDelay};
// 2: the turn-over's own steps: the step, its start age and its delay.
constexpr int32_t kTurnStepNumber = 4;
constexpr int32_t kTurnStepStart = 5;
constexpr int32_t kTurnStepDelay = 6;
constexpr phase::Slots kTurnStep{kTurnStepNumber, kTurnStepStart, kTurnStepDelay};
constexpr int32_t kDriftLeft = 4;           // 1: the drift heads left; flips at the edges
constexpr int32_t kDriftFrom = 5;           // 1: the age the drift last changed
constexpr int32_t kDriftFor = 6;            // 1: frames the drift holds before it may change again
constexpr int32_t kSpiralClockwise = 7;     // 1: the clockwise spiral's angle, below 70%
constexpr int32_t kSpiralAnticlockwise = 8; // 1: the anticlockwise spiral's angle, below 70%
// 1: cleared, not read in form 1; step 3 of form 2 reads it before its first Flip.
// 2, step 3: the sway heads left; flips at the edges.
constexpr int32_t kSwayLeft = 9;
constexpr int32_t kBodyHeight = 10;   // 1: the body's height, read by nothing
constexpr int32_t kGunsSprouted = 7;  // 2, step 1: the new guns are out
constexpr int32_t kOnStation = 8;     // 2, steps 2 and 3: at its height; the main gun fires
constexpr int32_t kTurretsWoken = 10; // 2, step 3: stopped at 128 and woke the turrets
constexpr int32_t kReturnStep = 4;    // 3: 0 climb off the top, 1 drop back in, 2 fight
constexpr int32_t kRoamLeft = 5;      // 3, step 2: the roam heads left
// 3, step 2: the roam heads up; the 1 set as each spell begins gives way to the spell's Flip.
constexpr int32_t kRoamUp = 6;
constexpr int32_t kInBarrage = 7;    // 3, step 2: a barrage is on, not a moving spell
constexpr int32_t kSpellFrom = 8;    // 3, step 2: the age the spell or barrage began
constexpr int32_t kSpellDelay = 9;   // 3, step 2: frames till it starts: 10 a spell, 5 a barrage
constexpr int32_t kSpellLeft = 10;   // 3, step 2: frames of the spell or barrage still to go
constexpr int32_t kSpellLength = 11; // 3: the next spell's length, 50 up by 20 to 270
} // namespace stage3boss

// Stage-3 boss part slots: two sweeping cannons and two twin turrets, made again when it turns
// over.
namespace stage3boss::part {
constexpr int32_t kLeftCannon = 0;
constexpr int32_t kRightCannon = 1;
constexpr int32_t kLeftTurret = 2;
constexpr int32_t kRightTurret = 3;
constexpr int32_t kCount = 4;
} // namespace stage3boss::part

// Work slots: w0 phase, w1 phase start, w2 delay; w14 and w15 as above. The others hold, by
// phase (phase 3 by strength h):
//   w3  2, 10, 13 kRightFiresNext; 3 kSweepOnRight; 5 kRainFrom; 9, 12 kVolleyFired
//   w4  1 kSinking; 3 kSweepAngle; 10, 13 kFightFrom
//   w5  3 kRightShellNext
//   w6  3 kRightFanNext (h 0.4..0.6), kRightEscortNext (h up to 0.4)
//   w7  3 kColumnAngle
//   w8  3 kColumnTurn
namespace finalboss {
// Its phases; from kSinkInWithVolley on it loops through the two mirrored halves.
enum class Phase : int32_t {
    kRise = 0,
    kSettleFromTop = 1,
    kArmRings = 2,
    kBarragesByStrength = 3,
    kSwingOffTop = 4,
    kRain = 5,
    kDiveTurnedOver = 6,
    kClimbUpright = 7,
    kStarsRunBackward = 8,
    kSinkInWithVolley = 9,
    kFightBelow = 10,
    kDiveFiringFans = 11,
    kRiseInWithVolley = 12,
    kFightAbove = 13,
    kClimbFiringFans = 14,
};
constexpr int32_t kPhaseNumber = 0;
constexpr int32_t kPhaseStart = 1;
constexpr int32_t kPhaseDelay = 2;
constexpr phase::Slots kPhase{kPhaseNumber, kPhaseStart, kPhaseDelay};
// 2: the right arm's ring goes next; 10: the right side ring; 13: set, read by nothing.
constexpr int32_t kRightFiresNext = 3;
// 3: the sweep is on the right arm, turning clockwise, else on the left turning anticlockwise;
// it changes arms each time the angle comes back to 90.
constexpr int32_t kSweepOnRight = 3;
constexpr int32_t kRainFrom = 3;        // 5: the age the rain began
constexpr int32_t kVolleyFired = 3;     // 9, 12: the volley on the way in has gone
constexpr int32_t kSinking = 4;         // 1: set as it sinks back in, read by nothing
constexpr int32_t kSweepAngle = 4;      // 3: the sweep's angle, 20 a shot
constexpr int32_t kFightFrom = 4;       // 10, 13: the age the fight at its station began
constexpr int32_t kRightShellNext = 5;  // 3: the right arm's shell goes next
constexpr int32_t kRightFanNext = 6;    // 3, h 0.4..0.6: the right arm's fan goes next
constexpr int32_t kRightEscortNext = 6; // 3, h up to 0.4: the next escort comes from the right
constexpr int32_t kColumnAngle = 7; // 3, h up to 0.4: the left arm's columns; the right's oppose
constexpr int32_t kColumnTurn = 8;  // 3, h up to 0.4: the columns' turn a volley, -20 or +20
} // namespace finalboss
