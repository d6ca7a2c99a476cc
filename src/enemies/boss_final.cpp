// The final boss (stage 4): a machine of fifteen phases, one row each. It crosses the screen in
// two mirrored ways, down from the top and up from below; from its ninth phase on it loops
// through two mirrored halves, in from the top firing down and in from below firing up.
#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "enemies/behaviours.h"
#include "enemies/boss_slots_late.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "enemies/phase_machine.h"
#include "records/effects.h"
#include "records/stars.h"

#include <cmath>
#include <utility>

using kit::Aim;
using kit::R;
using kit::Rnd;
using kit::Rndf;
using kit::SoundTimes;
using kit::Wrap;

namespace {

using finalboss::Phase;
using late_boss::kFullHitPoints;
using late_boss::kTurnedOver;

constexpr float kArmX = 135;
constexpr float kArmY = 144;

void Enter(Enemy& e, int32_t age, Phase next, int32_t delay) {
    phase::Enter(e, finalboss::kPhase, age, next, delay);
}

// ---- Its two arms ------------------------------------------------------------------------

enum class Arm { kLeft, kRight };

// The arm whose turn a work flag says it is (set: the right arm), and the flag naming an arm.
Arm ArmOf(int32_t rightNext) {
    return rightNext != 0 ? Arm::kRight : Arm::kLeft;
}
int32_t FlagOf(Arm a) {
    return a == Arm::kRight ? 1 : 0;
}
Arm Other(Arm a) {
    return a == Arm::kRight ? Arm::kLeft : Arm::kRight;
}
float ArmX(const Enemy& e, Arm a) {
    return a == Arm::kRight ? e.X + kArmX : e.X - kArmX;
}

// A curving escort from above one arm's side of the screen.
void Escort(Arm side) {
    const bool right = side == Arm::kRight;
    SpawnEnemy({.Type = kEnemyCurvingCraft,
                .Param = right ? 0 : 1,
                .X = static_cast<float>(right ? Rnd(400, 540) : Rnd(100, 240)),
                .Y = -32,
                .HitPoints = 12,
                .ScoreValue = 400,
                .RemoveOffscreen = -1});
}

// Kind 0..1 bullets in random directions from both arms at the given height offset.
void RandomArmShots(const Enemy& e, float dy) {
    for (const float dx : {-kArmX, kArmX}) {
        const int32_t kind = Rnd(0, 2);
        const int32_t angle = Rnd(0, 359);
        const float speed = Rndf(4, 6);
        FireShot({.Kind = kind, .X = e.X + dx, .Y = e.Y + dy, .Angle = angle, .Speed = speed});
    }
}

void SoftEdgeTurn(Enemy& e, double step, double limit) {
    const float margin = e.Width / 2.0f + 32;
    if (e.X < margin && e.VX < limit) e.VX += step;
    if (e.X > PlayfieldWidth - margin && e.VX > -limit) e.VX -= step;
}

// A pair of parallel bullets along the shot's angle, 8 pixels either side of its (X, Y).
void ParallelPair(const EnemyFire& shot) {
    const Offset a = PolarOffset(shot.Angle + 90, 8);
    const Offset b = PolarOffset(shot.Angle - 90, 8);
    EnemyFire left = shot;
    left.X = shot.X + a.dx;
    left.Y = shot.Y + a.dy;
    FireShot(left);
    EnemyFire right = shot;
    right.X = shot.X + b.dx;
    right.Y = shot.Y + b.dy;
    FireShot(right);
}

// ---- Its barrages by strength --------------------------------------------------------------

// A shell every 20 frames, from each arm in turn, thrown outward and down.
void AlternateShells(Enemy& e, int32_t t, float ay) {
    auto& w = e.Work;
    if (t % 20 != 0) return;
    const Arm arm = ArmOf(w[finalboss::kRightShellNext]);
    const int32_t angle = arm == Arm::kRight ? Rnd(90, 150) : Rnd(30, 90);
    const float speed = Rndf(4, 6);
    FireShot({.Kind = kShotShell,
              .X = ArmX(e, arm),
              .Y = ay,
              .Angle = angle,
              .Speed = speed,
              .Burst = -1});
    w[finalboss::kRightShellNext] = FlagOf(Other(arm));
}

// Parallel pairs from one arm every other frame, sweeping round: clockwise on the right arm,
// anticlockwise on the left; it changes arms each time the angle comes back to 90.
void Sweep(Enemy& e, int32_t t, int32_t kind, float ay) {
    auto& w = e.Work;
    if (t % 2 != 0) return;
    const Arm arm = ArmOf(w[finalboss::kSweepOnRight]);
    ParallelPair(
        {.Kind = kind, .X = ArmX(e, arm), .Y = ay, .Angle = w[finalboss::kSweepAngle], .Speed = 6});
    if (arm == Arm::kRight) {
        w[finalboss::kSweepAngle] += 20;
        if (w[finalboss::kSweepAngle] > 359) w[finalboss::kSweepAngle] -= 360;
    } else {
        w[finalboss::kSweepAngle] -= 20;
        if (w[finalboss::kSweepAngle] < 0) w[finalboss::kSweepAngle] += 360;
    }
    if (w[finalboss::kSweepAngle] == 90) w[finalboss::kSweepOnRight] = FlagOf(Other(arm));
}

// Phase 3: open, drifting between soft edges, with barrages that change as its strength falls.
void BarragesByStrength(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const double h = phase::Strength(e, kFullHitPoints);
    if (h <= 0.2) {
        e.State = kEnemyShielded;
        e.VX = 0;
        Enter(e, t, Phase::kSwingOffTop, 1);
        return;
    }
    SoftEdgeTurn(e, 0.1, 2);
    const float lx = e.X - kArmX;
    const float rx = e.X + kArmX;
    const float ay = e.Y - kArmY;
    if (h > 0.8) {
        Sweep(e, t, 0, ay);
        if (t % 80 == 0)
            for (const float ax : {lx, rx})
                FireRing({.Kind = kShotLarge,
                          .X = ax,
                          .Y = ay,
                          .Speed = 8,
                          .Ways = 15,
                          .Count = 3,
                          .Step = 2});
    } else if (h > 0.6) {
        Sweep(e, t, 1, ay);
        AlternateShells(e, t, ay);
    } else if (h > 0.4) {
        AlternateShells(e, t, ay);
        if (t % 30 == 0) {
            const Arm arm = ArmOf(w[finalboss::kRightFanNext]);
            const float ax = ArmX(e, arm);
            FireFan({.Kind = kShotTrailing,
                     .X = ax,
                     .Y = ay,
                     .Angle = R(Aim(ax, ay)),
                     .Speed = 8,
                     .Ways = 7,
                     .Spread = 20});
            w[finalboss::kRightFanNext] = FlagOf(Other(arm));
        }
    } else {
        if (t % 30 == 0) {
            const Arm side = ArmOf(w[finalboss::kRightEscortNext]);
            Escort(side);
            w[finalboss::kRightEscortNext] = FlagOf(Other(side));
        }
        if (t % 6 == 0) {
            int32_t m = w[finalboss::kColumnAngle] + 180;
            if (m > 359) m -= 360;
            for (const auto& [ax, angle] :
                 {std::pair{lx, w[finalboss::kColumnAngle]}, std::pair{rx, m}}) {
                const Offset a = PolarOffset(angle + 90, 8);
                const Offset b = PolarOffset(angle - 90, 8);
                for (const Offset& o : {a, b})
                    FireColumn({.Kind = kShotLarge,
                                .X = ax + o.dx,
                                .Y = ay + o.dy,
                                .Angle = angle,
                                .Speed = 6,
                                .Count = 3,
                                .Step = 1});
            }
            w[finalboss::kColumnAngle] =
                Wrap(w[finalboss::kColumnAngle] + w[finalboss::kColumnTurn]);
        }
    }
}

// ---- The opening phases ------------------------------------------------------------------

// Phase 0: rise through the screen from below.
void Rise(Enemy& e, int32_t t) {
    const float halfH = e.Height / 2.0f;
    if (e.Y <= -halfH) {
        e.VY = 0;
        Enter(e, t, Phase::kSettleFromTop, 30);
    }
}

// Phase 1: sink back in from the top and settle.
void SettleFromTopSetUp(Enemy& e, int32_t) {
    e.VY = 8.5f;
    e.Work[finalboss::kSinking] = 1;
}
void SettleFromTop(Enemy& e, int32_t t) {
    if (e.VY > 0) {
        AddInDouble(e.VY, -0.1);
    } else {
        e.VY = 0;
        Enter(e, t, Phase::kArmRings, 10);
    }
}

// Phase 2: fight with rings from the arms and escorts, down to 90% of its strength.
void ArmRingsSetUp(Enemy& e, int32_t) {
    e.Work[finalboss::kRightFiresNext] = 1;
    e.State = kEnemyVulnerable;
}
void ArmRings(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (phase::Strength(e, kFullHitPoints) <= 0.9) {
        e.State = kEnemyShielded;
        Enter(e, t, Phase::kBarragesByStrength, 100);
        return;
    }
    if (t % 10 == 0) {
        const Arm arm = ArmOf(w[finalboss::kRightFiresNext]);
        const float speed = static_cast<float>(Rnd(4, 6));
        const int32_t ways = Rnd(12, 18);
        FireRing({.Kind = kShotShell,
                  .X = ArmX(e, arm),
                  .Y = e.Y - kArmY,
                  .Speed = speed,
                  .Ways = ways});
        w[finalboss::kRightFiresNext] = FlagOf(Other(arm));
    }
    if (t % 50 == 0) {
        Escort(Arm::kLeft);
        Escort(Arm::kRight);
    }
}

// Phase 3's set-up: the sweep starts on the left arm pointing down.
void BarragesByStrengthSetUp(Enemy& e, int32_t) {
    auto& w = e.Work;
    e.State = kEnemyVulnerable;
    w[finalboss::kSweepOnRight] = 0;
    w[finalboss::kSweepAngle] = 90;
    w[finalboss::kRightShellNext] = 1;
    w[finalboss::kRightFanNext] = 0;
    w[finalboss::kColumnAngle] = 90;
    w[finalboss::kColumnTurn] = Rnd(2, 12) > 5 ? -20 : 20;
    e.VX = Rnd(2, 12) > 5 ? -2.0f : 2.0f;
}

// Phase 4: swing down a little, then up off the top.
void SwingOffTopSetUp(Enemy& e, int32_t) {
    e.VY = 12;
}
void SwingOffTop(Enemy& e, int32_t t) {
    const float halfH = e.Height / 2.0f;
    if (e.Y > -halfH) {
        AddInDouble(e.VY, -0.2);
    } else {
        e.VY = 0;
        Enter(e, t, Phase::kRain, 10);
    }
}

// Phase 5: rain from the top edge, denser every 100 frames.
void RainSetUp(Enemy& e, int32_t t) {
    e.Work[finalboss::kRainFrom] = t;
}
void Rain(Enemy& e, int32_t t) {
    const int32_t d = t - e.Work[finalboss::kRainFrom];
    if (d >= 300) {
        Enter(e, t, Phase::kDiveTurnedOver, 10);
        return;
    }
    const int32_t every = d <= 99 ? 6 : d <= 199 ? 4 : 2;
    if (t % every == 0)
        FireShot({.Kind = kShotTrailing, .X = Rndf(40, 600), .Y = 0, .Angle = 90, .Speed = 12});
}

// Which way it crosses the screen: in from the top turned over, heading down and firing down
// (phases 6 and 9 to 11), or in from below upright, heading up and firing up (7 and 12 to 14).
enum class Side { kFromTop, kFromBelow };

// Down the screen for the pass from the top, up it for the other.
constexpr float Down(Side s) {
    return s == Side::kFromTop ? 1.0f : -1.0f;
}

// Wholly past the edge it heads for: the bottom (with a margin), or the top.
bool PastFarEdge(const Enemy& e, Side side) {
    const float halfH = e.Height / 2.0f;
    if (side == Side::kFromTop) return e.Y > PlayfieldHeight + halfH + 48;
    return e.Y < -halfH;
}

// Phases 6 and 7: through the screen, diving turned over and climbing back upright, spraying
// from the arms.
template <Side side> void CrossSprayingSetUp(Enemy& e, int32_t) {
    if constexpr (side == Side::kFromTop) {
        e.Work[kTurnedOver] = 1;
        e.VY = 10;
    } else {
        e.Work[kTurnedOver] = 0;
        e.VY = -10;
        SoundTimes(kSoundBlast, 2);
    }
    SoundTimes(kSoundEngineFlame, 2);
}
template <Side side> void CrossSpraying(Enemy& e, int32_t t) {
    RandomArmShots(e, Down(side) * kArmY);
    if (PastFarEdge(e, side)) {
        e.VY = 0;
        if constexpr (side == Side::kFromTop)
            Enter(e, t, Phase::kClimbUpright, 1);
        else
            Enter(e, t, Phase::kStarsRunBackward, 70);
    }
}

// Phase 8: the stars slow, stop and run backward.
void StarsRunBackwardSetUp(Enemy&, int32_t) {
    PlayerShip.EngineFlame = 0;
}
void StarsRunBackward(Enemy& e, int32_t t) {
    if (StarSpeed > -4) {
        if (t % 6 == 0) StarSpeed -= 0.5;
    } else {
        Enter(e, t, Phase::kSinkInWithVolley, 10);
    }
}

// ---- The loop: two mirrored halves -------------------------------------------------------

constexpr float kHullOffsets[4] = {-61, -77, 61, 77};

// The volley on the way in: columns of shells from the arms and of large bullets from the hull,
// then a fan of shells from each arm, all away from the edge it came in by.
void VolleyOnTheWayIn(const Enemy& e, Side side) {
    const float down = Down(side);
    const int32_t angle = side == Side::kFromTop ? 90 : 270;
    const float armY = e.Y + down * kArmY;
    for (const float dx : {-kArmX, kArmX})
        FireColumn({.Kind = kShotShell,
                    .X = e.X + dx,
                    .Y = armY,
                    .Angle = angle,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float o : kHullOffsets)
        FireColumn({.Kind = kShotLarge,
                    .X = e.X + o,
                    .Y = e.Y + down * (e.Height / 2.0f),
                    .Angle = angle,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float dx : {-kArmX, kArmX}) {
        EnemyFire fan{.Kind = kShotShell, .X = e.X + dx, .Y = armY, .Angle = angle, .Speed = 8};
        if (side == Side::kFromTop) {
            fan.Ways = 5;
            fan.Spread = 30;
            fan.Burst = -1;
        } else {
            fan.Ways = 9;
            fan.Spread = 15;
            fan.Count = 3;
            fan.Step = 1;
        }
        FireFan(fan);
    }
}

// Phases 9 and 12: in from beyond one edge, firing one volley on the way, braking to a stop.
template <Side side> void ComeInWithVolleySetUp(Enemy& e, int32_t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    w[finalboss::kVolleyFired] = 0;
    if constexpr (side == Side::kFromTop) {
        w[kTurnedOver] = 1;
        e.Y = -halfH;
        e.VY = 18;
    } else {
        w[kTurnedOver] = 0;
        e.Y = PlayfieldHeight + halfH;
        e.VY = -12;
    }
}
template <Side side> void ComeInWithVolley(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    const bool fromTop = side == Side::kFromTop;
    const bool inView = fromTop ? e.Y + halfH - 32 > 0 : PlayfieldHeight > e.Y - halfH + 32;
    if (w[finalboss::kVolleyFired] == 0 && inView) {
        VolleyOnTheWayIn(e, side);
        w[finalboss::kVolleyFired] = 1;
    }
    if (fromTop ? e.VY > 0 : e.VY < 0) {
        e.VY -= Down(side) * 0.5;
    } else {
        e.VY = 0;
        if (fromTop)
            Enter(e, t, Phase::kFightBelow, 100);
        else
            Enter(e, t, Phase::kFightAbove, 80);
    }
}

// Phase 10's attacks: columns down from the arms, re-aiming rings from each side in turn.
void FightBelowAttacks(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (t % 40 == 0)
        for (const Arm arm : {Arm::kLeft, Arm::kRight})
            FireColumn({.Kind = kShotShell,
                        .X = ArmX(e, arm),
                        .Y = e.Y + kArmY,
                        .Angle = 90,
                        .Speed = 8,
                        .Count = 5,
                        .Step = 1});
    if (t % 20 == 0) {
        const Arm side = ArmOf(w[finalboss::kRightFiresNext]);
        const float sx = side == Arm::kRight ? e.X + 148 : e.X - 148;
        FireRing({.Kind = kShotReaiming, .X = sx, .Y = e.Y, .Speed = 6, .Ways = 10});
        w[finalboss::kRightFiresNext] = FlagOf(Other(side));
    }
}

// Phase 13's attacks: seekers and rings of shells up from both arms.
void FightAboveAttacks(Enemy& e, int32_t t) {
    const float ay = e.Y - kArmY;
    if (t % 80 == 0)
        for (const Arm arm : {Arm::kLeft, Arm::kRight})
            FireShot({.Kind = kShotHoming, .X = ArmX(e, arm), .Y = ay, .Angle = 270, .Speed = 2});
    if (t % 40 == 0)
        for (const Arm arm : {Arm::kLeft, Arm::kRight})
            FireRing({.Kind = kShotShell, .X = ArmX(e, arm), .Y = ay, .Speed = 6, .Ways = 15});
}

// Phases 10 and 13: at its station for 300 frames, sliding between soft edges; open only in 10.
template <Side side> void FightAtStationSetUp(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if constexpr (side == Side::kFromTop) e.State = kEnemyVulnerable;
    w[finalboss::kRightFiresNext] = side == Side::kFromTop ? 0 : 1;
    e.VX = Rnd(2, 12) > 5 ? -3.0f : 3.0f;
    w[finalboss::kFightFrom] = t;
}
template <Side side> void FightAtStation(Enemy& e, int32_t t) {
    SoftEdgeTurn(e, 0.5, 3);
    if constexpr (side == Side::kFromTop)
        FightBelowAttacks(e, t);
    else
        FightAboveAttacks(e, t);
    if (t - e.Work[finalboss::kFightFrom] > 299) {
        e.VX = 0;
        if constexpr (side == Side::kFromTop) {
            e.VY = -3;
            Enter(e, t, Phase::kDiveFiringFans, 100);
        } else {
            e.VY = 1.5f;
            Enter(e, t, Phase::kClimbFiringFans, 100);
        }
    }
}

// Phases 11 and 14: out past the far edge firing nose fans, seven ways, one fanning from 180
// and one from 0; the half from the top shuts it on the way.
template <Side side> void LeaveFiringFansSetUp(Enemy& e, int32_t) {
    const float halfH = e.Height / 2.0f;
    if constexpr (side == Side::kFromTop) {
        e.State = kEnemyShielded;
        e.Y = -halfH;
        e.VY = 10;
    } else {
        e.Y = PlayfieldHeight + halfH;
        e.VY = -10;
    }
    SoundTimes(kSoundEngineFlame, 2);
}
template <Side side> void LeaveFiringFans(Enemy& e, int32_t t) {
    if (t % 6 == 0)
        for (const auto& [dx, angle] : {std::pair{-39.0f, 180}, std::pair{39.0f, 0}})
            FireFan({.Kind = kShotLarge,
                     .X = e.X + dx,
                     .Y = e.Y + Down(side) * 158,
                     .Angle = angle,
                     .Speed = 8,
                     .Ways = 7,
                     .Spread = 20,
                     .Count = 3,
                     .Step = 1});
    if (PastFarEdge(e, side)) {
        e.VY = 0;
        if constexpr (side == Side::kFromTop)
            Enter(e, t, Phase::kRiseInWithVolley, 80);
        else
            Enter(e, t, Phase::kSinkInWithVolley, 80);
    }
}

constexpr phase::Row<Phase> kPhases[] = {
    {Phase::kRise, nullptr, Rise},
    {Phase::kSettleFromTop, SettleFromTopSetUp, SettleFromTop},
    {Phase::kArmRings, ArmRingsSetUp, ArmRings},
    {Phase::kBarragesByStrength, BarragesByStrengthSetUp, BarragesByStrength},
    {Phase::kSwingOffTop, SwingOffTopSetUp, SwingOffTop},
    {Phase::kRain, RainSetUp, Rain},
    {Phase::kDiveTurnedOver, CrossSprayingSetUp<Side::kFromTop>, CrossSpraying<Side::kFromTop>},
    {Phase::kClimbUpright, CrossSprayingSetUp<Side::kFromBelow>, CrossSpraying<Side::kFromBelow>},
    {Phase::kStarsRunBackward, StarsRunBackwardSetUp, StarsRunBackward},
    {Phase::kSinkInWithVolley, ComeInWithVolleySetUp<Side::kFromTop>,
     ComeInWithVolley<Side::kFromTop>},
    {Phase::kFightBelow, FightAtStationSetUp<Side::kFromTop>, FightAtStation<Side::kFromTop>},
    {Phase::kDiveFiringFans, LeaveFiringFansSetUp<Side::kFromTop>, LeaveFiringFans<Side::kFromTop>},
    {Phase::kRiseInWithVolley, ComeInWithVolleySetUp<Side::kFromBelow>,
     ComeInWithVolley<Side::kFromBelow>},
    {Phase::kFightAbove, FightAtStationSetUp<Side::kFromBelow>, FightAtStation<Side::kFromBelow>},
    {Phase::kClimbFiringFans, LeaveFiringFansSetUp<Side::kFromBelow>,
     LeaveFiringFans<Side::kFromBelow>},
};
static_assert(phase::InOrder(kPhases));

} // namespace

void UpdateFinalBoss(int32_t index, int32_t param) {
    if (param != 0) return;
    Enemy& e = Enemies[index];
    const int32_t t = kit::Age(e);
    if (t == 0) {
        e.VX = 0;
        e.VY = -16;
        Enter(e, 0, Phase::kRise, 1);
        e.Work[kFullHitPoints] = e.HitPoints;
    }
    phase::Run(e, finalboss::kPhase, t, kPhases);
}
