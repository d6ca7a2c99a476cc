// The final boss (stage 4): a machine of fifteen phases, one function each.
#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "enemies/behaviours.h"
#include "enemies/boss_slots_late.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "enemies/phase_machine.h"
#include "play/effects.h"
#include "play/stars.h"

#include <cmath>
#include <iterator>
#include <utility>

using kit::Aim;
using kit::R;
using kit::Rnd;
using kit::Rndf;
using kit::SoundTimes;
using kit::Wrap;
using phase::Step;

namespace {

using late_boss::kFullHitPoints;
using late_boss::kTurnedOver;

// Horizontal and vertical offsets of the two arms from the boss's centre: the arm shots in this
// file come from e.X ± 135, at e.Y + 144 or e.Y − 144 depending on which way up the boss is
// flying.
constexpr float kArmX = 135;
constexpr float kArmY = 144;

// Spawns one curving escort above the top edge (Y −32) on the right half of the field.
// EscortFromLeft differs only in its X range and in passing Param 1.
void EscortFromRight() {
    SpawnEnemy({.Type = kEnemyCurvingCraft,
                .X = static_cast<float>(Rnd(400, 540)),
                .Y = -32,
                .HitPoints = 12,
                .ScoreValue = 400,
                .RemoveOffscreen = -1});
}
void EscortFromLeft() {
    SpawnEnemy({.Type = kEnemyCurvingCraft,
                .Param = 1,
                .X = static_cast<float>(Rnd(100, 240)),
                .Y = -32,
                .HitPoints = 12,
                .ScoreValue = 400,
                .RemoveOffscreen = -1});
}

// Kind 0..1 bullets in random directions from both arms at the given height offset.
void RandomArmShots(const Enemy& e, float dy) {
    // Fires one shot from each arm, each with its own random kind, angle and speed.
    for (const float dx : {-kArmX, kArmX}) {
        const int32_t kind = Rnd(0, 2);
        const int32_t angle = Rnd(0, 359);
        const float speed = Rndf(4, 6);
        FireShot({.Kind = kind, .X = e.X + dx, .Y = e.Y + dy, .Angle = angle, .Speed = speed});
    }
}

// Turns the boss back gradually rather than bouncing it. Once its centre is within half its width
// plus 32 of an edge, VX is nudged by step each frame until it reaches limit. For example, with
// width 200 the margin is 132; at X 100 with VX −2 and step 0.1, VX goes −1.9, −1.8 and so on, so
// the boss slows, stops and heads back.
void SoftEdgeTurn(Enemy& e, double step, double limit) {
    const float margin = e.Width / 2.0f + 32;
    if (e.X < margin && e.VX < limit) e.VX += step;
    if (e.X > PlayfieldWidth - margin && e.VX > -limit) e.VX -= step;
}

// A pair of parallel bullets along the shot's angle, 8 pixels either side of its (X, Y).
void ParallelPair(const EnemyFire& shot) {
    // Offsets of 8 pixels at right angles to the shot's heading, one on each side, so the two
    // bullets fly side by side along the same angle.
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

// Every 20th frame one arm fires a shell, and the arms take turns. The right arm's angles
// (90..150) and the left arm's (30..90) mirror each other about straight down (90).
void FinalBossShellRule(Enemy& e, int32_t t, float lx, float rx, float ay) {
    auto& w = e.Work;
    if (t % 20 != 0) return;
    if (w[finalboss::kRightShellNext] != 0) {
        const int32_t angle = Rnd(90, 150);
        const float speed = Rndf(4, 6);
        FireShot(
            {.Kind = kShotShell, .X = rx, .Y = ay, .Angle = angle, .Speed = speed, .Burst = -1});
        w[finalboss::kRightShellNext] = 0;
    } else {
        const int32_t angle = Rnd(30, 90);
        const float speed = Rndf(4, 6);
        FireShot(
            {.Kind = kShotShell, .X = lx, .Y = ay, .Angle = angle, .Speed = speed, .Burst = -1});
        w[finalboss::kRightShellNext] = 1;
    }
}

// Every 2nd frame fires a parallel pair from the current arm and steps the angle by 20: clockwise
// on the right arm, anticlockwise on the left. Starting on the left at 90 (as set-up 3 leaves it),
// the angle runs 70, 50, …, 10, 350, …, 110 and then 90 again after 18 pairs (36 frames). The side
// flips only on an exact 90, so the angle must stay on 90 plus a multiple of 20, or the sweep
// never changes arm.
void FinalBossSweep(Enemy& e, int32_t t, int32_t kind, float lx, float rx, float ay) {
    auto& w = e.Work;
    if (t % 2 != 0) return;
    ParallelPair({.Kind = kind,
                  .X = w[finalboss::kSweepOnRight] != 0 ? rx : lx,
                  .Y = ay,
                  .Angle = w[finalboss::kSweepAngle],
                  .Speed = 6});
    int32_t c;
    if (w[finalboss::kSweepOnRight] != 0) {
        w[finalboss::kSweepAngle] += 20;
        if (w[finalboss::kSweepAngle] > 359) w[finalboss::kSweepAngle] -= 360;
        c = 0;
    } else {
        w[finalboss::kSweepAngle] -= 20;
        if (w[finalboss::kSweepAngle] < 0) w[finalboss::kSweepAngle] += 360;
        c = 1;
    }
    if (w[finalboss::kSweepAngle] == 90) w[finalboss::kSweepOnRight] = c;
}

// Phase 3 picks its pattern from the boss's remaining strength, measured against the hit points
// stored at spawn: above 0.8, 0.6 or 0.4, or the last band down to 0.2. At 0.2 or below it is
// shielded, stopped and sent to phase 4.
void FinalBossPhaseThree(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const double h = phase::Strength(e, kFullHitPoints);
    if (h <= 0.2) {
        e.State = kEnemyShielded;
        e.VX = 0;
        phase::Enter(e, finalboss::kPhase, t, 4, 1);
        return;
    }
    SoftEdgeTurn(e, 0.1, 2);
    const float lx = e.X - kArmX;
    const float rx = e.X + kArmX;
    const float ay = e.Y - kArmY;
    // Top band: the sweep with kind 0, plus a ring from each arm every 80 frames.
    if (h > 0.8) {
        FinalBossSweep(e, t, 0, lx, rx, ay);
        if (t % 80 == 0) {
            FireRing({.Kind = kShotLarge,
                      .X = lx,
                      .Y = ay,
                      .Speed = 8,
                      .Ways = 15,
                      .Count = 3,
                      .Step = 2});
            FireRing({.Kind = kShotLarge,
                      .X = rx,
                      .Y = ay,
                      .Speed = 8,
                      .Ways = 15,
                      .Count = 3,
                      .Step = 2});
        }
    } else if (h > 0.6) {
        // The same sweep with kind 1, now mixed with the alternating shells.
        FinalBossSweep(e, t, 1, lx, rx, ay);
        FinalBossShellRule(e, t, lx, rx, ay);
    } else if (h > 0.4) {
        // Shells, plus every 30 frames a 7-way trailing fan aimed from one arm, the arms taking
        // turns.
        FinalBossShellRule(e, t, lx, rx, ay);
        if (t % 30 == 0) {
            if (w[finalboss::kRightFanNext] != 0) {
                FireFan({.Kind = kShotTrailing,
                         .X = rx,
                         .Y = ay,
                         .Angle = R(Aim(rx, ay)),
                         .Speed = 8,
                         .Ways = 7,
                         .Spread = 20});
                w[finalboss::kRightFanNext] = 0;
            } else {
                FireFan({.Kind = kShotTrailing,
                         .X = lx,
                         .Y = ay,
                         .Angle = R(Aim(lx, ay)),
                         .Speed = 8,
                         .Ways = 7,
                         .Spread = 20});
                w[finalboss::kRightFanNext] = 1;
            }
        }
    } else {
        // Last band: an escort every 30 frames from alternating sides, and every 6 frames paired
        // columns from both arms.
        if (t % 30 == 0) {
            if (w[finalboss::kRightEscortNext] != 0) {
                EscortFromRight();
            } else {
                EscortFromLeft();
            }
            w[finalboss::kRightEscortNext] = w[finalboss::kRightEscortNext] != 0 ? 0 : 1;
        }
        if (t % 6 == 0) {
            // The right arm fires opposite the left, wrapped into 0..359. For example, left at 90
            // gives right at 270. After the next turn of +20 they are 110 and 290.
            int32_t m = w[finalboss::kColumnAngle] + 180;
            if (m > 359) m -= 360;
            for (const auto& [ax, angle] :
                 {std::pair{lx, w[finalboss::kColumnAngle]}, std::pair{rx, m}}) {
                const Offset a = PolarOffset(angle + 90, 8);
                const Offset b = PolarOffset(angle - 90, 8);
                FireColumn({.Kind = kShotLarge,
                            .X = ax + a.dx,
                            .Y = ay + a.dy,
                            .Angle = angle,
                            .Speed = 6,
                            .Count = 3,
                            .Step = 1});
                FireColumn({.Kind = kShotLarge,
                            .X = ax + b.dx,
                            .Y = ay + b.dy,
                            .Angle = angle,
                            .Speed = 6,
                            .Count = 3,
                            .Step = 1});
            }
            // kColumnTurn is +20 or −20, chosen once in set-up 3, so the columns spin in one
            // direction for the whole band.
            w[finalboss::kColumnAngle] =
                Wrap(w[finalboss::kColumnAngle] + w[finalboss::kColumnTurn]);
        }
    }
}

// X offsets from the centre of the four hull columns in the vertical volleys.
constexpr float kHullOffsets[4] = {-61, -77, 61, 77};

// One heavy burst downward at speed 12: shell columns from both arms, four large-bullet columns
// from the lower hull edge, and a 5-way shell fan from each arm.
void FinalBossDownwardVolley(const Enemy& e) {
    for (const float dx : {-kArmX, kArmX})
        FireColumn({.Kind = kShotShell,
                    .X = e.X + dx,
                    .Y = e.Y + kArmY,
                    .Angle = 90,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float o : kHullOffsets)
        FireColumn({.Kind = kShotLarge,
                    .X = e.X + o,
                    .Y = e.Y + e.Height / 2.0f,
                    .Angle = 90,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float dx : {-kArmX, kArmX})
        FireFan({.Kind = kShotShell,
                 .X = e.X + dx,
                 .Y = e.Y + kArmY,
                 .Angle = 90,
                 .Speed = 8,
                 .Ways = 5,
                 .Spread = 30,
                 .Burst = -1});
}

// The upward mirror of the downward volley, fired from the upper arm and hull positions at 270.
// Its arm fans are narrower, with 9 ways at spread 15 and repeated three times.
void FinalBossUpwardVolley(const Enemy& e) {
    for (const float dx : {-kArmX, kArmX})
        FireColumn({.Kind = kShotShell,
                    .X = e.X + dx,
                    .Y = e.Y - kArmY,
                    .Angle = 270,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float o : kHullOffsets)
        FireColumn({.Kind = kShotLarge,
                    .X = e.X + o,
                    .Y = e.Y - e.Height / 2.0f,
                    .Angle = 270,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float dx : {-kArmX, kArmX})
        FireFan({.Kind = kShotShell,
                 .X = e.X + dx,
                 .Y = e.Y - kArmY,
                 .Angle = 270,
                 .Speed = 8,
                 .Ways = 9,
                 .Spread = 15,
                 .Count = 3,
                 .Step = 1});
}

// The one-time set-up of the phase named in kPhaseNumber, run when phase::StepOf reports kSetUp.
// It sets the velocity, state, sounds and work slots that the phase's run function relies on.
void FinalBossSetUp(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    switch (w[finalboss::kPhaseNumber]) {
    case 1:
        // Sinks in at 8.5; phase 1 then removes 0.1 a frame, so it stops after about 85 frames.
        e.VY = 8.5f;
        w[finalboss::kSinking] = 1;
        break;
    case 2:
        w[finalboss::kRightFiresNext] = 1;
        e.State = kEnemyVulnerable;
        break;
    case 3:
        e.State = kEnemyVulnerable;
        w[finalboss::kSweepOnRight] = 0;
        w[finalboss::kSweepAngle] = 90;
        w[finalboss::kRightShellNext] = 1;
        w[finalboss::kRightFanNext] = 0;
        w[finalboss::kColumnAngle] = 90;
        // Random signs for the column spin and the initial drift. The threshold of 5 on Rnd(2, 12)
        // decides which sign comes up.
        w[finalboss::kColumnTurn] = Rnd(2, 12) > 5 ? -20 : 20;
        e.VX = Rnd(2, 12) > 5 ? -2.0f : 2.0f;
        break;
    case 4:
        // Starts downward at 12; phase 4 removes 0.2 a frame, so the boss travels down for about
        // 60 frames before reversing and leaving off the top.
        e.VY = 12;
        break;
    case 5:
        // Phase 5 measures its 300 frames of rain from this frame.
        w[finalboss::kRainFrom] = t;
        break;
    case 6:
        w[kTurnedOver] = 1;
        e.VY = 10;
        SoundTimes(kSoundEngineFlame, 2);
        break;
    case 7:
        w[kTurnedOver] = 0;
        e.VY = -10;
        SoundTimes(kSoundBlast, 2);
        SoundTimes(kSoundEngineFlame, 2);
        break;
    case 8:
        PlayerShip.EngineFlame = 0;
        break;
    case 9:
        w[finalboss::kVolleyFired] = 0;
        w[kTurnedOver] = 1;
        // Placed with its centre on the top edge and dropping at 18. Phase 9 brakes by 0.5 a frame
        // and comes to rest after 36 frames.
        e.Y = -halfH;
        e.VY = 18;
        break;
    case 10:
    case 13:
        // Phases 10 and 13 share this set-up: a random sideways drift of 3, and a start frame from
        // which both end after 300 frames. Only phase 10 makes the boss vulnerable again.
        if (w[finalboss::kPhaseNumber] == 10) e.State = kEnemyVulnerable;
        w[finalboss::kRightFiresNext] = w[finalboss::kPhaseNumber] == 10 ? 0 : 1;
        e.VX = Rnd(2, 12) > 5 ? -3.0f : 3.0f;
        w[finalboss::kFightFrom] = t;
        break;
    case 11:
        // Phase 10 left with VY −3. Here the boss is moved back to the top edge and dives at 10,
        // shielded.
        e.State = kEnemyShielded;
        e.Y = -halfH;
        e.VY = 10;
        SoundTimes(kSoundEngineFlame, 2);
        break;
    case 12:
        w[finalboss::kVolleyFired] = 0;
        w[kTurnedOver] = 0;
        // Starts just below the bottom edge, rising at 12; phase 12 brakes by 0.5 a frame and
        // stops after 24 frames.
        e.Y = PlayfieldHeight + halfH;
        e.VY = -12;
        break;
    case 14:
        // Overrides the VY 1.5 that phase 13 set on leaving: the boss reappears below the bottom
        // edge and climbs at 10.
        e.Y = PlayfieldHeight + halfH;
        e.VY = -10;
        SoundTimes(kSoundEngineFlame, 2);
        break;
    default:
        break;
    }
}

// The two nose fans of its dives and climbs: seven ways, one fanning from 180 and one from 0.
void NoseFans(const Enemy& e, float dy) {
    // The left nose fans out from 180 and the right from 0, each 39 pixels off the centre line.
    for (const auto& [dx, angle] : {std::pair{-39.0f, 180}, std::pair{39.0f, 0}})
        FireFan({.Kind = kShotLarge,
                 .X = e.X + dx,
                 .Y = e.Y + dy,
                 .Angle = angle,
                 .Speed = 8,
                 .Ways = 7,
                 .Spread = 20,
                 .Count = 3,
                 .Step = 1});
}

// Phase 0: rise through the screen from below.
void FinalBossRise(Enemy& e, int32_t t) {
    // Phase 0 starts with VY −16 from UpdateFinalBoss; it ends once the centre is half a height
    // above the top edge, that is, once the boss is fully out of sight.
    const float halfH = e.Height / 2.0f;
    if (e.Y <= -halfH) {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 1, 30);
    }
}

// Phase 1: sink back in from the top and settle.
void FinalBossSettleFromTop(Enemy& e, int32_t t) {
    if (e.VY > 0) {
        AddInDouble(e.VY, -0.1);
    } else {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 2, 10);
    }
}

// Phase 2: fight with rings from the arms and escorts, down to 90% of its strength.
void FinalBossArmRings(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float lx = e.X - kArmX;
    const float rx = e.X + kArmX;
    // Phase 2 ends at 90% strength, shielded, into phase 3.
    if (phase::Strength(e, kFullHitPoints) <= 0.9) {
        e.State = kEnemyShielded;
        phase::Enter(e, finalboss::kPhase, t, 3, 100);
        return;
    }
    // Every 10 frames a ring of 12 to 18 ways from one arm, alternating; every 50 frames an escort
    // from each side.
    if (t % 10 == 0) {
        const float ax = w[finalboss::kRightFiresNext] != 0 ? rx : lx;
        const float speed = static_cast<float>(Rnd(4, 6));
        const int32_t ways = Rnd(12, 18);
        FireRing({.Kind = kShotShell, .X = ax, .Y = e.Y - kArmY, .Speed = speed, .Ways = ways});
        w[finalboss::kRightFiresNext] = w[finalboss::kRightFiresNext] != 0 ? 0 : 1;
    }
    if (t % 50 == 0) {
        EscortFromLeft();
        EscortFromRight();
    }
}

// Phase 4: swing down a little, then up off the top.
void FinalBossSwingOffTop(Enemy& e, int32_t t) {
    const float halfH = e.Height / 2.0f;
    if (e.Y > -halfH) {
        AddInDouble(e.VY, -0.2);
    } else {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 5, 10);
    }
}

// Phase 5: rain from the top edge, denser every 100 frames.
void FinalBossRain(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // d is the number of frames since set-up 5. Rain falls every 6 frames up to d 99, every 4 up
    // to 199 and every 2 up to 299. Since the test is on t, not d, the exact frames depend on when
    // the phase began.
    const int32_t d = t - w[finalboss::kRainFrom];
    if (d >= 300) {
        phase::Enter(e, finalboss::kPhase, t, 6, 10);
        return;
    }
    const int32_t every = d <= 99 ? 6 : d <= 199 ? 4 : 2;
    if (t % every == 0)
        FireShot({.Kind = kShotTrailing, .X = Rndf(40, 600), .Y = 0, .Angle = 90, .Speed = 12});
}

// Phase 6: dive through the screen turned over.
void FinalBossDiveTurnedOver(Enemy& e, int32_t t) {
    const float halfH = e.Height / 2.0f;
    // Shots come from the lower arm positions while turned over; phase 7 uses the upper ones.
    RandomArmShots(e, kArmY);
    // Leaves once the boss is fully below the bottom edge plus another 48 pixels.
    if (e.Y > PlayfieldHeight + halfH + 48) {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 7, 1);
    }
}

// Phase 7: climb back up through it upright.
void FinalBossClimbUpright(Enemy& e, int32_t t) {
    const float halfH = e.Height / 2.0f;
    RandomArmShots(e, -kArmY);
    if (e.Y < -halfH) {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 8, 70);
    }
}

// Phase 8: the stars slow, stop and run backward.
void FinalBossStarsRunBackward(Enemy& e, int32_t t) {
    // Lowers the star speed by 0.5 every 6th frame until it is −4 or less, so the starfield ends
    // up scrolling backward.
    if (StarSpeed > -4) {
        if (t % 6 == 0) StarSpeed -= 0.5;
    } else {
        phase::Enter(e, finalboss::kPhase, t, 9, 10);
    }
}

// Phase 9: sink back in, firing one volley down on the way.
void FinalBossSinkInWithVolley(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    // The volley fires once, on the first frame the boss's lower edge is more than 32 pixels into
    // the field; kVolleyFired is cleared in set-ups 9 and 12.
    if (w[finalboss::kVolleyFired] == 0 && e.Y + halfH - 32 > 0) {
        FinalBossDownwardVolley(e);
        w[finalboss::kVolleyFired] = 1;
    }
    if (e.VY > 0) {
        e.VY -= 0.5;
    } else {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 10, 100);
    }
}

// Phase 10: at its station, columns down from the arms and rings from the sides.
void FinalBossFightBelow(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float lx = e.X - kArmX;
    const float rx = e.X + kArmX;
    SoftEdgeTurn(e, 0.5, 3);
    // Every 40 frames shell columns fall from both arms. Every 20 frames a 10-way re-aiming ring
    // comes from a side point 148 pixels out, the sides taking turns.
    if (t % 40 == 0) {
        FireColumn({.Kind = kShotShell,
                    .X = lx,
                    .Y = e.Y + kArmY,
                    .Angle = 90,
                    .Speed = 8,
                    .Count = 5,
                    .Step = 1});
        FireColumn({.Kind = kShotShell,
                    .X = rx,
                    .Y = e.Y + kArmY,
                    .Angle = 90,
                    .Speed = 8,
                    .Count = 5,
                    .Step = 1});
    }
    if (t % 20 == 0) {
        if (w[finalboss::kRightFiresNext] != 0) {
            FireRing({.Kind = kShotReaiming, .X = e.X + 148, .Y = e.Y, .Speed = 6, .Ways = 10});
            w[finalboss::kRightFiresNext] = 0;
        } else {
            FireRing({.Kind = kShotReaiming, .X = e.X - 148, .Y = e.Y, .Speed = 6, .Ways = 10});
            w[finalboss::kRightFiresNext] = 1;
        }
    }
    // The fight lasts 300 frames from kFightFrom. It leaves with VY −3, but set-up 11 then
    // replaces the position and speed.
    if (t - w[finalboss::kFightFrom] > 299) {
        e.VX = 0;
        e.VY = -3;
        phase::Enter(e, finalboss::kPhase, t, 11, 100);
    }
}

// Phase 11: dive out through the bottom firing fans.
void FinalBossDiveFiringFans(Enemy& e, int32_t t) {
    const float halfH = e.Height / 2.0f;
    // Fans every 6th frame from the nose positions 158 below the centre.
    if (t % 6 == 0) NoseFans(e, 158);
    if (e.Y > PlayfieldHeight + halfH + 48) {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 12, 80);
    }
}

// Phase 12: rise back in from below, firing one volley up on the way.
void FinalBossRiseInWithVolley(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    // The volley fires once, when the boss's upper edge is more than 32 pixels above the bottom
    // edge.
    if (w[finalboss::kVolleyFired] == 0 && PlayfieldHeight > e.Y - halfH + 32) {
        FinalBossUpwardVolley(e);
        w[finalboss::kVolleyFired] = 1;
    }
    if (e.VY < 0) {
        e.VY += 0.5;
    } else {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 13, 80);
    }
}

// Phase 13: turned over at its station, shells and rings upward.
void FinalBossFightAbove(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float lx = e.X - kArmX;
    const float rx = e.X + kArmX;
    SoftEdgeTurn(e, 0.5, 3);
    // Two homing shots every 80 frames and two 15-way shell rings every 40, all from the upper arm
    // positions.
    if (t % 80 == 0) {
        FireShot({.Kind = kShotHoming, .X = lx, .Y = e.Y - kArmY, .Angle = 270, .Speed = 2});
        FireShot({.Kind = kShotHoming, .X = rx, .Y = e.Y - kArmY, .Angle = 270, .Speed = 2});
    }
    if (t % 40 == 0) {
        FireRing({.Kind = kShotShell, .X = lx, .Y = e.Y - kArmY, .Speed = 6, .Ways = 15});
        FireRing({.Kind = kShotShell, .X = rx, .Y = e.Y - kArmY, .Speed = 6, .Ways = 15});
    }
    if (t - w[finalboss::kFightFrom] > 299) {
        e.VX = 0;
        e.VY = 1.5f;
        phase::Enter(e, finalboss::kPhase, t, 14, 100);
    }
}

// Phase 14: climb out over the top firing fans.
void FinalBossClimbFiringFans(Enemy& e, int32_t t) {
    const float halfH = e.Height / 2.0f;
    // Fans every 6th frame from 158 above the centre; once off the top, the boss goes back to
    // phase 9. Phases 9 to 14 therefore repeat as a cycle, and nothing in this file leaves it.
    if (t % 6 == 0) NoseFans(e, -158);
    if (e.Y < -halfH) {
        e.VY = 0;
        phase::Enter(e, finalboss::kPhase, t, 9, 80);
    }
}

using Phase = void (*)(Enemy& e, int32_t t);

// The phases in their numbers' order.
constexpr Phase kFinalBossPhases[] = {
    FinalBossRise,
    FinalBossSettleFromTop,
    FinalBossArmRings,
    FinalBossPhaseThree,
    FinalBossSwingOffTop,
    FinalBossRain,
    FinalBossDiveTurnedOver,
    FinalBossClimbUpright,
    FinalBossStarsRunBackward,
    FinalBossSinkInWithVolley,
    FinalBossFightBelow,
    FinalBossDiveFiringFans,
    FinalBossRiseInWithVolley,
    FinalBossFightAbove,
    FinalBossClimbFiringFans,
};

// The table's index is the phase number, so the order of kFinalBossPhases must match the numbers
// passed to phase::Enter. A phase number outside the table does nothing.
void FinalBossRun(Enemy& e, int32_t t) {
    const int32_t n = e.Work[finalboss::kPhaseNumber];
    if (n >= 0 && n < static_cast<int32_t>(std::size(kFinalBossPhases))) kFinalBossPhases[n](e, t);
}

} // namespace

// Only param 0 is driven here; any other value returns at once.
void UpdateFinalBoss(int32_t index, int32_t param) {
    if (param != 0) return;
    Enemy& e = Enemies[index];
    const int32_t t = kit::Age(e);
    // On the first frame the boss is given its rising speed and entered into phase 0. Its hit
    // points are also recorded before any damage, which fixes the base that every strength
    // threshold is measured against.
    if (t == 0) {
        e.VX = 0;
        e.VY = -16;
        phase::Enter(e, finalboss::kPhase, 0, 0, 1);
        e.Work[kFullHitPoints] = e.HitPoints;
    }
    // phase::StepOf decides each frame whether the current phase runs its set-up, runs its body or
    // waits. On kWait nothing moves the boss's logic.
    switch (phase::StepOf(e, finalboss::kPhase, t)) {
    case Step::kSetUp:
        FinalBossSetUp(e, t);
        break;
    case Step::kRun:
        FinalBossRun(e, t);
        break;
    case Step::kWait:
        break;
    }
}
