#pragma once
// The work slots of the stage-4 phase enemies.
#include "enemies/phase_machine.h"

#include <cstdint>

// Both run the phase machine in w0..w2.
namespace phase_enemy {
constexpr int32_t kPhaseNumber = 0;
constexpr int32_t kPhaseStart = 1;
constexpr int32_t kPhaseDelay = 2;
constexpr phase::Slots kPhase{kPhaseNumber, kPhaseStart, kPhaseDelay};
} // namespace phase_enemy

// Mid-boss (149). Work slots: w0..w2 run the phase machine; w13 counts the cycles done; w14 is the
// station's y. The others hold, by phase:
namespace midboss {
// Its phases: after the first it cycles through the others six times, then leaves.
enum class MidBossPhase : int32_t {
    kBrakeIntoStation = 0,
    kWingStreams = 1,
    kNoseBeams = 2,
    kLunge = 3,
    kMortars = 4,
    kBackToStation = 5,
};
constexpr int32_t kLeftStream = 3;  // 1: the left wing stream's angle
constexpr int32_t kRightStream = 4; // 1: the right wing stream's angle
constexpr int32_t kStreamsDown = 5; // 1: the streams have swung down; the nose fans fire
constexpr int32_t kNoseRight = 6;   // 1: the right nose fires the next fan
constexpr int32_t kStreamsFrom = 7; // 1: the age the streams began
constexpr int32_t kSideFlip = 3;    // 2, 4, 5: which side fires the next volley; flips after each
constexpr int32_t kPhaseFrom = 4;   // 2, 4: the age the phase began
constexpr int32_t kCyclesDone = 13;
constexpr int32_t kStationY = 14;
} // namespace midboss

// Harasser (205). Work slots: w0..w2 run the phase machine. The others hold, by phase:
namespace harasser {
enum class HarasserPhase : int32_t {
    kRise = 0,
    kDropIn = 1,
    kStreams = 2,
    kSideShells = 3,
    kSlidingShells = 4,
    kTurningFans = 5,
    kBoxWeave = 6,
    kDiveAndLeave = 7,
};
constexpr int32_t kStreamDown = 3; // 2: the stream turning anticlockwise, from 260
constexpr int32_t kStreamUp = 4;   // 2: the stream turning clockwise, from 280
constexpr int32_t kStreamsOff = 5; // 2: the streams have stopped (cleared, and never set)
constexpr int32_t kSpare = 6;      // 2: cleared, read by nothing
constexpr int32_t kSince = 3;      // 3, 4, 5: the age the phase began
constexpr int32_t kAlternate = 4;  // 3, 4: the next shell goes right; 5: the fans' half step
constexpr int32_t kWeaveFrom = 5;  // 6: the age the weave began
constexpr int32_t kTurnedBack = 3; // 7: the dive has turned back up
constexpr int32_t kShellFired = 4; // 7: the heavy shell has gone
} // namespace harasser
