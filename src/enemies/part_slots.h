#pragma once
// The work slots of the enemy parts' own Work, part kind by part kind.
#include <cstdint>

// Work slot 15 of a part is read by the sprite pass too. Wall turrets (kinds 50..99): nonzero
// draws the turret at double size; made with a value above 0, it also gets a doubled hit box. The
// three-phase gun sets it to 1 itself.
constexpr int32_t kDoubleSize = 15;
// Kind 2: the frame step the sprite pass turns it by every other frame.
constexpr int32_t kFrameStep = 15;

// Variant 0 aims and fires at random, variants 2 and 3 (the stage-1 boss's) fire only on their
// own side of the owner: none keeps work slots. Variant 1 spins and fires at a fixed gap; variants
// 4 and 5 (the stage-3 boss's) sweep the lower half firing.
namespace cannon {
constexpr int32_t kSpinStep = 0;     // variant 1: added to the facing each frame, +-12..24
constexpr int32_t kShotGap = 1;      // variant 1: frames between shots, 8..24
constexpr int32_t kLastShotAt = 3;   // variant 1: the age of the last shot, 0 at the start
constexpr int32_t kSweepStep = 0;    // variants 4, 5: added to the facing, +5 or -5
constexpr int32_t kSweepingBack = 1; // variants 4, 5: 1 while sweeping from 180 back toward 0
} // namespace cannon

// Twin-barrel turret: spins 5 degrees a frame, two parallel bullets every 4 frames.
namespace twin_turret {
constexpr int32_t kSpinStep = 0; // added to the facing each frame, +5 (variant 0) or -5
} // namespace twin_turret

// Spread gun: variant 0 turns after the ship and fires bursts of three spreads with random
// pauses between; variants 1 and 2 sweep the lower half, a spread every 10 frames.
namespace spread_gun {
constexpr int32_t kSpreadsLeft = 0; // variant 0: spreads left in the burst, from 3
constexpr int32_t kPauseLeft = 1;   // variant 0: frames before the burst, 75 first, then 50..100
constexpr int32_t kSweepStep = 0;   // variants 1, 2: added to the facing, +-1; turns at 0 and 180
} // namespace spread_gun

// Rotating four-gun: spins and fires four bullets every 10 frames (variants 0, 1) or 5 (2, 3).
namespace four_gun {
constexpr int32_t kSpinStep = 0;   // added to the facing each frame: 6, -6, 12, -12 by variant
constexpr int32_t kVolleyLeft = 1; // frames to the next volley, from 10 or 5
} // namespace four_gun

// Three-phase gun, variants 0 and 1 (the fortress's variant 99 is steered by its owner): a phase
// keeps its number, start age and delay as the phase machines of the big enemies do; its set-up
// runs on the frame age - start = delay, its run on every later frame.
// Phases: 0 spinning stream and rings, 1 the same heavier, 2 aimed shots and a spinning twin
// stream, 3 silent. Phase 1 ends without a new start or delay, so phase 2 finds its set-up passed
// and the run length of phase 1 spent, and gives way to phase 3 at once.
namespace three_phase_gun {
constexpr int32_t kPhase = 0;       // all phases: the phase number
constexpr int32_t kPhaseDelay = 1;  // all phases: frames from the start to the set-up, 1
constexpr int32_t kPhaseStart = 2;  // all phases: the age the phase was entered
constexpr int32_t kDirection = 3;   // all phases: +1 (variant 0) or -1, the way it spins
constexpr int32_t kTurnStep = 4;    // 0, 1: added to the facing each frame, 5 x kDirection
constexpr int32_t kStreamStep = 4;  // 2: added to kStreamAngle each frame, 12 x kDirection
constexpr int32_t kRunLength = 5;   // 0..2: frames the run lasts from kRunFrom
constexpr int32_t kRunFrom = 6;     // 0..2: the age of the set-up
constexpr int32_t kStreamAngle = 7; // 2: the twin stream's heading, from 90
} // namespace three_phase_gun

// Triple-column spinner: three columns every frame around a heading that turns 20 degrees a frame.
namespace column_spinner {
constexpr int32_t kHeading = 0;  // the middle column's heading, from 0, kept in 0..360
constexpr int32_t kSpinStep = 1; // added to kHeading each frame, -20 (variant 0) or +20
} // namespace column_spinner
