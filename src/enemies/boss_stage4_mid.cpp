// The stage-4 mid-boss (149): a machine of six phases; its departure after the sixth cycle lets
// the stage go on.
#include "base/shell_flags.h"
#include "enemies/behaviours.h"
#include "enemies/enemy_shots.h"
#include "enemies/phase_enemy_slots.h"
#include "enemies/phase_machine.h"
#include "records/stage_state.h"

using kit::Aim;
using kit::R;

namespace {

using namespace midboss;

using phase_enemy::kPhase;

// Passes this enemy's phase slot, kPhase, to phase::Enter, so each call below only names the age,
// the next phase and the delay.
void Enter(Enemy& e, int32_t age, MidBossPhase next, int32_t delay) {
    phase::Enter(e, kPhase, age, next, delay);
}

enum class Side { kLeft, kRight };

// A beam turret in from just beyond one side's top corner, turning in toward the middle.
void BeamTurret(Side side) {
    // Param is 3 for the right-hand turret and 1 for the left; the turret starts 10 units outside
    // that side's edge and 40 above the top.
    const bool right = side == Side::kRight;
    SpawnEnemy({.Type = kEnemyBeamTurret,
                .Param = right ? 3 : 1,
                .X = right ? PlayfieldWidth + 10 : -10,
                .Y = -40,
                .HitPoints = 150,
                .ScoreValue = 600,
                .RemoveOffscreen = -1});
}

// Fires two rings of shells from points 51 units left and right of the centre and 26 below it;
// ways is 24 at the start of the lunge and 15 in the mortar phase.
void MortarRings(const Enemy& e, int32_t ways) {
    FireRing({.Kind = kShotShell, .X = e.X - 51, .Y = e.Y + 26, .Speed = 6, .Ways = ways});
    FireRing({.Kind = kShotShell, .X = e.X + 51, .Y = e.Y + 26, .Speed = 6, .Ways = ways});
}

// Phase 0: brake into station.
void MidBossBrakeIntoStation(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // From the 8.4 set at age 0, VY loses 0.2 a frame and reaches zero after about 42 frames; the
    // Y reached then is stored as the station that phase 5 climbs back to.
    if (e.VY > 0) {
        AddInDouble(e.VY, -0.2);
    } else {
        e.VY = 0;
        w[kStationY] = R(e.Y);
        Enter(e, t, MidBossPhase::kWingStreams, 20);
    }
}

// Phase 1: wing streams swing down, then aimed nose fans.
void MidBossWingStreamsSetUp(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // Both streams start 134 degrees from 90 and move 2 a frame: left down from 224, right up from
    // 316 through the wrap at 360, so both reach 90 on the 67th step. The left distance must stay
    // even, or it steps past 90 and kStreamsDown is never set.
    w[kLeftStream] = 224;
    w[kRightStream] = 316;
    w[kStreamsDown] = 0;
    w[kNoseRight] = 1;
    w[kStreamsFrom] = t;
}
void MidBossWingStreams(Enemy& e, int32_t t) {
    auto& w = e.Work;
    FireShot(
        {.Kind = kShotSmall, .X = e.X - 139, .Y = e.Y + 57, .Angle = w[kLeftStream], .Speed = 15});
    FireShot(
        {.Kind = kShotSmall, .X = e.X + 138, .Y = e.Y + 57, .Angle = w[kRightStream], .Speed = 15});
    if (w[kStreamsDown] == 0) {
        if (w[kLeftStream] > 90) w[kLeftStream] -= 2;
        if (w[kRightStream] != 90) {
            w[kRightStream] += 2;
            if (w[kRightStream] > 359) w[kRightStream] -= 360;
        }
        if (w[kLeftStream] == 90) w[kStreamsDown] = 1;
    }
    // Once the streams point down, every 15 frames of age a three-way fan aimed by Aim from one
    // nose gun fires, alternating guns and starting on the right.
    if (w[kStreamsDown] == 1 && t % 15 == 0) {
        const float nx = w[kNoseRight] != 0 ? e.X + 23 : e.X - 23;
        const float ny = e.Y + 66;
        FireFan({.Kind = kShotTrailing,
                 .X = nx,
                 .Y = ny,
                 .Angle = R(Aim(nx, ny)),
                 .Speed = 12,
                 .Ways = 3,
                 .Spread = 20});
        w[kNoseRight] = w[kNoseRight] != 0 ? 0 : 1;
    }
    // The 300 frames count from the set-up call that stored kStreamsFrom.
    if (t - w[kStreamsFrom] > 300) Enter(e, t, MidBossPhase::kNoseBeams, 30);
}

// Phase 2: nose beams, side pods, and a beam turret every 150 frames.
void MidBossNoseBeamsSetUp(Enemy& e, int32_t t) {
    e.Work[kSideFlip] = 0;
    e.Work[kPhaseFrom] = t;
}
void MidBossNoseBeams(Enemy& e, int32_t t) {
    auto& w = e.Work;
    FireShot({.Kind = kShotBeam, .X = e.X - 23, .Y = e.Y + 80, .Angle = 90, .Speed = 16});
    FireShot({.Kind = kShotBeam, .X = e.X + 23, .Y = e.Y + 80, .Angle = 90, .Speed = 16});
    // Every 15 frames one side pod fires a pair of re-aiming shots, alternating sides and starting
    // on the left because set-up cleared kSideFlip; the right pair flies at 10, the left at 12.
    if (t % 15 == 0) {
        if (w[kSideFlip] != 0) {
            FireShot(
                {.Kind = kShotReaiming, .X = e.X + 114, .Y = e.Y + 67, .Angle = 90, .Speed = 10});
            FireShot(
                {.Kind = kShotReaiming, .X = e.X + 93, .Y = e.Y + 71, .Angle = 90, .Speed = 10});
            w[kSideFlip] = 0;
        } else {
            FireShot(
                {.Kind = kShotReaiming, .X = e.X - 114, .Y = e.Y + 67, .Angle = 90, .Speed = 12});
            FireShot(
                {.Kind = kShotReaiming, .X = e.X - 93, .Y = e.Y + 71, .Angle = 90, .Speed = 12});
            w[kSideFlip] = 1;
        }
    }
    // Even cycle counts bring the turret in from the left, odd ones from the right; the test uses
    // age, not time in the phase, so how many turrets fall inside the phase depends on when it
    // began.
    if (t % 150 == 0) {
        if (w[kCyclesDone] % 2 != 0) {
            BeamTurret(Side::kRight);
        } else {
            BeamTurret(Side::kLeft);
        }
    }
    if (t - w[kPhaseFrom] > 300) Enter(e, t, MidBossPhase::kLunge, 20);
}

// Phase 3: lunge down.
void MidBossLungeSetUp(Enemy& e, int32_t) {
    // Set-up alone starts the drop: VY 10.2, losing 0.2 a frame in MidBossLunge, stops after about
    // 51 frames; the 24-way rings go off once at its start.
    e.VX = 0;
    e.VY = 10.2f;
    MortarRings(e, 24);
}
void MidBossLunge(Enemy& e, int32_t t) {
    if (e.VY > 0) {
        AddInDouble(e.VY, -0.2);
    } else {
        e.VY = 0;
        Enter(e, t, MidBossPhase::kMortars, 5);
    }
}

// Phase 4: mortars, upward seekers and both beam turrets.
void MidBossMortarsSetUp(Enemy& e, int32_t t) {
    // A kSideFlip of 1 makes the first pair of upward homing shots come from the left side.
    e.Work[kSideFlip] = 1;
    e.Work[kPhaseFrom] = t;
}
void MidBossMortars(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // Rings every 35 frames, homing pairs every 70 and one turret on each side every 100, all
    // timed by age.
    if (t % 35 == 0) MortarRings(e, 15);
    if (t % 70 == 0) {
        if (w[kSideFlip] != 0) {
            FireShot(
                {.Kind = kShotHoming, .X = e.X - 114, .Y = e.Y - 43, .Angle = 270, .Speed = 2});
            FireShot({.Kind = kShotHoming, .X = e.X - 93, .Y = e.Y - 61, .Angle = 270, .Speed = 2});
            w[kSideFlip] = 0;
        } else {
            FireShot(
                {.Kind = kShotHoming, .X = e.X + 114, .Y = e.Y - 43, .Angle = 270, .Speed = 2});
            FireShot({.Kind = kShotHoming, .X = e.X + 93, .Y = e.Y - 61, .Angle = 270, .Speed = 2});
            w[kSideFlip] = 1;
        }
    }
    if (t % 100 == 0) {
        BeamTurret(Side::kLeft);
        BeamTurret(Side::kRight);
    }
    // Once kCyclesDone exceeds 4, which is the sixth pass through this phase, it never leaves: the
    // boss keeps firing while VY becomes 0.1 a frame more negative, and while it is above the top
    // edge the frame number is written again each frame, by a kEnemyMidBoss only.
    if (t - w[kPhaseFrom] > 400) {
        if (w[kCyclesDone] > 4) {
            // Leaving over the top after the sixth cycle; the stage script waits for this.
            AddInDouble(e.VY, -0.1);
            if (e.Type == kEnemyMidBoss && e.Y < 0) StageScratch[kMidBossGoneFrame] = FrameCounter;
        } else {
            Enter(e, t, MidBossPhase::kBackToStation, 20);
        }
    }
}

// Phase 5: back up to station with aimed shots.
void MidBossBackToStationSetUp(Enemy& e, int32_t) {
    // Climbs at a steady 3 a frame; a kSideFlip of 0 puts the first aimed shot on the left pod.
    e.VY = -3;
    e.Work[kSideFlip] = 0;
}
void MidBossBackToStation(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // Reaching or passing the stored station ends a cycle; the raised count flips the turret side
    // in phase 2 and, once past 4, makes phase 4 the last.
    if (e.Y <= w[kStationY]) {
        e.VY = 0;
        w[kCyclesDone] += 1;
        Enter(e, t, MidBossPhase::kWingStreams, 20);
    } else if (t % 2 == 0) {
        const float mx = w[kSideFlip] != 0 ? e.X + 51 : e.X - 51;
        const float my = e.Y + 26;
        FireShot({.Kind = kShotLarge, .X = mx, .Y = my, .Angle = R(Aim(mx, my)), .Speed = 10});
        w[kSideFlip] = w[kSideFlip] != 0 ? 0 : 1;
    }
}

// One row per phase with its set-up and per-frame functions; braking has no set-up because
// UpdateMidBoss sets its velocity at age 0. The static_assert stops the build if phase::InOrder
// rejects the table.
constexpr phase::Row<MidBossPhase> kMidBossPhases[] = {
    {MidBossPhase::kBrakeIntoStation, nullptr, MidBossBrakeIntoStation},
    {MidBossPhase::kWingStreams, MidBossWingStreamsSetUp, MidBossWingStreams},
    {MidBossPhase::kNoseBeams, MidBossNoseBeamsSetUp, MidBossNoseBeams},
    {MidBossPhase::kLunge, MidBossLungeSetUp, MidBossLunge},
    {MidBossPhase::kMortars, MidBossMortarsSetUp, MidBossMortars},
    {MidBossPhase::kBackToStation, MidBossBackToStationSetUp, MidBossBackToStation},
};
static_assert(phase::InOrder(kMidBossPhases));

} // namespace

void UpdateMidBoss(int32_t index) {
    Enemy& e = Enemies[index];
    const int32_t t = kit::Age(e);
    // At age 0 the boss gets its descent speed of 8.4 and enters the braking phase; every call
    // then hands the enemy and the table to phase::Run.
    if (t == 0) {
        e.VX = 0;
        e.VY = 8.4f;
        Enter(e, 0, MidBossPhase::kBrakeIntoStation, 1);
    }
    phase::Run(e, kPhase, t, kMidBossPhases);
}
