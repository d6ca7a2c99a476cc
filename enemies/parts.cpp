/*
 * Keeps the pool of up to 32 enemy parts: guns that ride on a multi-part enemy, and hit zones that
 * only mark a hit box. CreateEnemyPart takes a free slot, sizes it from its kind (or from the
 * given hit box for a hit zone) and stamps the frame it was made. ActivatePart releases a held
 * part and restarts its age. Each frame UpdateEnemyParts moves every live part by its owner's
 * velocity and runs the behaviour chosen by Kind, keyed by the part's age since SpawnFrame and
 * keeping its state in the part's Work values. RemoveEnemyPart frees the slot and keeps the pool's
 * live count and the owner's PartCount in step.
 */
#include "enemies/parts.h"

#include "audio/sound_service.h"
#include "enemies/behaviour_kit.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "persist/config.h"
#include "play/effects.h"
#include "play/math.h"
#include "play/play_state.h"
#include "play/ship_record.h"

// Slots are reused once InUse is cleared; live counts the slots in use and lets UpdateEnemyParts
// skip the scan when it is zero.
Pool<EnemyPart, 32> EnemyParts;

namespace {

// Drawn size, hit box and last animation frame of one part kind.
struct PartShape {
    int32_t width, height, hitWidth, hitHeight, maxFrame;
};

// Kinds missing from this table get all zeros: no sprite size, no hit box and a single frame. Kind
// 9 has five animation frames but a zero hit box.
PartShape ShapeOfKind(int32_t kind) {
    switch (kind) {
    case 0:
        return {48, 48, 24, 24, 0};
    case 1:
        return {32, 32, 16, 16, 0};
    case 2:
        return {48, 48, 44, 44, 5};
    case 3:
        return {56, 88, 32, 88, 0};
    case 4:
        return {72, 64, 48, 42, 0};
    case 5:
    case 6:
        return {56, 56, 48, 48, 0};
    case 7:
    case 8:
        return {56, 128, 44, 96, 0};
    case 9:
        return {64, 64, 0, 0, 5};
    case 50:
        return {90, 90, 40, 40, 0};
    case 51:
    case 52:
    case 53:
        return {96, 96, 48, 48, 0};
    case 54:
        return {80, 80, 64, 64, 5};
    default:
        return {0, 0, 0, 0, 0};
    }
}

// Rejects -1, the index CreateEnemyPart hands back when the pool is full, along with anything past
// the pool's end.
bool ValidIndex(int32_t index) {
    return index >= 0 && index < EnemyParts.kCapacity;
}

// Direction from the part to the ship's centre, rounded to a whole angle.
int32_t AimWhole(const EnemyPart& p) {
    return kit::AimWhole(p.X, p.Y);
}

// Narrows both angles to int16 for TurnDirection; callers multiply the result by a turn rate in
// degrees a frame.
int32_t Turn(int32_t current, int32_t target) {
    return TurnDirection(static_cast<int16_t>(current), static_cast<int16_t>(target));
}

// A shot leaving from the part's centre shifted by polar(offsetAngle, distance).
void FireFrom(const EnemyPart& p, int32_t offsetAngle, float distance, int32_t kind, int32_t angle,
              float speed) {
    const Offset o = PolarOffset(offsetAngle, distance);
    FireShot(kind, p.X + o.dx, p.Y + o.dy, angle, speed, 0);
}

void Cannon(EnemyPart& p, int32_t pt) {
    auto& w = p.Work;
    switch (p.Variant) {
    // Tracks the ship every frame. The random draw is taken only on frames divisible by 3, because
    // && skips it on all other frames; then three of ten values fire.
    case 0:
        p.Facing = AimWhole(p);
        if (FrameCounter % 3 == 0 && RandomInt(1, 10) <= 3)
            FireShot(0, p.X, p.Y, AimWhole(p), RandomFloat(3, 6), 0);
        break;
    // At age 0 the spin step w0 is drawn as 12..24 degrees with a random sign, and the firing
    // interval w1 as 8..24 frames. w3 keeps the age of the last shot, so with w1 = 10 the gun
    // fires at ages 10, 20, 30 and so on.
    case 1:
        if (pt == 0) {
            p.Facing = 90;
            w[0] = RandomInt(12, 24);
            if (RandomInt(1, 10) <= 5) w[0] = -w[0];
            w[1] = RandomInt(8, 24);
            w[3] = 0;
        }
        if (pt - w[3] == w[1]) {
            FireShot(0, p.X, p.Y, p.Facing, RandomFloat(3, 6), 0);
            w[3] = pt;
        }
        p.Facing = kit::Wrap(p.Facing + w[0]);
        break;
    // Aims like variant 0 but fires only while the ship is to the left of the owner enemy (variant
    // 2) or to its right (variant 3).
    case 2:
    case 3: {
        p.Facing = AimWhole(p);
        if (FrameCounter % 10 == 0 && RandomInt(1, 10) <= 3) {
            const float ownerX = Enemies[static_cast<size_t>(p.Owner)].X;
            const bool fires = p.Variant == 2 ? PlayerShip.X < ownerX : PlayerShip.X > ownerX;
            if (fires) FireShot(0, p.X, p.Y, AimWhole(p), RandomFloat(3, 6), 0);
        }
        break;
    }
    // Sweeps between 0 and 180 degrees in 5-degree steps and fires every fourth frame. w1 holds
    // the direction, 0 rising and 1 falling, and flips at either end; variant 4 starts out rising
    // and variant 5 falling.
    case 4:
    case 5:
        if (pt == 0) {
            w[0] = p.Variant == 4 ? 5 : -5;
            w[1] = p.Variant == 4 ? 0 : 1;
        }
        if (FrameCounter % 4 == 0) FireShot(0, p.X, p.Y, p.Facing, RandomFloat(3, 5), 0);
        p.Facing = kit::Wrap(p.Facing + w[0]);
        if (w[1] != 0 && p.Facing <= 0) {
            w[0] = 5;
            w[1] = 0;
        } else if (w[1] == 0 && p.Facing >= 180) {
            w[0] = -5;
            w[1] = 1;
        }
        break;
    default:
        break;
    }
}

// Spins 5 degrees a frame, clockwise for variant 0 and the other way for variant 1. On every
// fourth frame it fires two parallel shots 4 pixels to either side of its facing at one shared
// random speed; other variants do nothing.
void TwinTurret(EnemyPart& p, int32_t pt) {
    if (p.Variant != 0 && p.Variant != 1) return;
    auto& w = p.Work;
    if (pt == 0) w[0] = p.Variant == 0 ? 5 : -5;
    p.Facing = kit::Wrap(p.Facing + w[0]);
    if (FrameCounter % 4 == 0) {
        const float s = RandomFloat(4, 6);
        FireFrom(p, p.Facing - 90, 4, 0, p.Facing, s);
        FireFrom(p, p.Facing + 90, 4, 0, p.Facing, s);
    }
}

// Three speed-6 bullets, the outer two 14 pixels out to the sides and 10 degrees apart.
void Spread(const EnemyPart& p) {
    FireFrom(p, p.Facing + 100, 14, 0, p.Facing + 10, 6);
    FireShot(0, p.X, p.Y, p.Facing, 6, 0);
    FireFrom(p, p.Facing - 100, 14, 0, p.Facing - 10, 6);
}

void SpreadGun(EnemyPart& p, int32_t pt) {
    auto& w = p.Work;
    // Fires bursts: w1 counts down 75 frames to the first burst. w0 then allows three spreads,
    // each on a frame divisible by 15, after which w1 is redrawn as a pause of 50..100 frames.
    // Meanwhile the gun turns toward the ship 2 degrees a frame.
    if (p.Variant == 0) {
        if (pt == 0) {
            w[0] = 3;
            w[1] = 75;
        }
        w[1] -= 1;
        if (w[1] <= 0 && FrameCounter % 15 == 0) {
            Spread(p);
            w[0] -= 1;
            if (w[0] <= 0) {
                w[0] = 3;
                w[1] = RandomInt(50, 100);
            }
        }
        p.Facing = kit::Wrap(p.Facing + 2 * Turn(p.Facing, AimWhole(p)));
    } else if (p.Variant == 1 || p.Variant == 2) {
        if (pt == 0) w[0] = p.Variant == 1 ? -1 : 1;
        if (FrameCounter % 10 == 0) Spread(p);
        if (p.Facing <= 0) w[0] = 1;
        if (p.Facing >= 180) w[0] = -1;
        p.Facing += w[0];
    }
}

void FourGun(EnemyPart& p, int32_t pt) {
    if (p.Variant < 0 || p.Variant > 3) return;
    auto& w = p.Work;
    static constexpr int32_t kStep[4] = {6, -6, 12, -12};
    const int32_t interval = p.Variant < 2 ? 10 : 5;
    // Set-up runs at both age 0 and age 1. Variants 0 and 1 spin 6 degrees a frame and fire every
    // 10 frames; variants 2 and 3 spin 12 degrees a frame and fire every 5.
    if (pt <= 1) {
        w[0] = kStep[p.Variant];
        w[1] = interval;
    }
    w[1] -= 1;
    if (w[1] <= 0) {
        // Four shots: an inner pair parallel to the facing, 8 pixels out, and an outer pair 16
        // pixels out, angled 20 degrees away from it.
        FireFrom(p, p.Facing + 90, 8, 0, p.Facing, 5);
        FireFrom(p, p.Facing + 110, 16, 0, p.Facing + 20, 5);
        FireFrom(p, p.Facing - 90, 8, 0, p.Facing, 5);
        FireFrom(p, p.Facing - 110, 16, 0, p.Facing - 20, 5);
        w[1] = interval;
    }
    p.Facing = kit::Wrap(p.Facing + w[0]);
}

// pw0 phase, pw1 phase delay, pw2 phase start, pw3 direction, pw4 turn step, pw5 phase length,
// pw6 phase run start, pw7 second angle.
void ThreePhaseGun(EnemyPart& p, int32_t pt) {
    if (p.Variant != 0 && p.Variant != 1) return;
    auto& w = p.Work;
    // Set-up runs at ages 0 and 1, so w2 ends at 1. With delay 1, the first phase's set-up frame
    // falls at age 2 and its run starts at age 3.
    if (pt <= 1) {
        p.Facing = 270;
        w[0] = 0;
        w[1] = 1;
        w[2] = pt;
        w[3] = p.Variant == 0 ? 1 : -1;
        w[15] = 1;
    }
    // Same timing as the phase machines: set-up only on the frame where age minus the phase start
    // equals the delay, and the run step on every frame after it.
    const bool setUp = pt - w[2] == w[1];
    const bool running = pt - w[2] > w[1];
    // Shots along the facing leave one sprite height from the centre, 90 pixels for kind 50.
    const float muzzle = static_cast<float>(p.Height);
    switch (w[0]) {
    // Phases 0 and 1 share their set-up. Each spins 5 degrees a frame in direction w3 for 150..250
    // frames. Phase 0 fires kind 1 shots every third age and a ring every 30; phase 1 fires kind 6
    // shots every sixth age and a ring every 20.
    case 0:
    case 1:
        if (setUp) {
            w[4] = 5 * w[3];
            w[5] = RandomInt(150, 250);
            w[6] = pt;
        } else if (running) {
            if (pt - w[6] < w[5]) {
                p.Facing = kit::Wrap(p.Facing + w[4]);
                if (w[0] == 0) {
                    if (pt % 3 == 0) FireFrom(p, p.Facing, muzzle, 1, p.Facing, 6);
                    if (pt % 30 == 0) FireRing(6, p.X, p.Y, 6, RandomInt(6, 8), 1, 0, 1, 1);
                } else {
                    if (pt % 6 == 0) FireFrom(p, p.Facing, muzzle, 6, p.Facing, 6);
                    if (pt % 20 == 0) FireRing(2, p.X, p.Y, 6, 15, 1, 0, 1, 1);
                }
            } else if (w[0] == 0) {
                // Enters phase 1 with delay 1 from this age, so its set-up runs on the next frame.
                w[0] = 1;
                w[1] = 1;
                w[2] = pt;
            } else {
                // Only the phase moves on: the next phase's set-up frame has passed.
                w[0] = 2;
            }
        }
        break;
    case 2:
        // Phase 2 turns toward the ship, with occasional aimed shots every twentieth age.
        // Meanwhile a second angle w7 sweeps 12 degrees a frame in direction w3 and fires a
        // parallel pair along it on even ages.
        if (setUp) {
            w[4] = 12 * w[3];
            w[5] = RandomInt(200, 300);
            w[6] = pt;
            w[7] = 90;
        } else if (running) {
            if (pt - w[6] < w[5]) {
                p.Facing = kit::Wrap(p.Facing + 2 * Turn(p.Facing, AimWhole(p)));
                if (pt % 20 == 0 && RandomInt(2, 12) <= 6)
                    FireFrom(p, p.Facing, muzzle, 6, p.Facing, 6);
                w[7] = kit::Wrap(w[7] + w[4]);
                if (pt % 2 == 0) {
                    FireFrom(p, w[7] - 90, 6, 0, w[7], 6);
                    FireFrom(p, w[7] + 90, 6, 0, w[7], 6);
                }
            } else {
                w[0] = 3;
            }
        }
        break;
    default:
        break;
    }
}

// A single correction, so only inputs within one turn come out in range: -20 gives 340 and 380
// gives 20, while 360 itself is kept.
int32_t WrapColumnAngle(int32_t a) {
    if (a < 0) a += 360;
    if (a > 360) a -= 360;
    return a;
}

// From age 1 on it fires three columns 25 degrees apart, centred on w0, every frame. It then turns
// w0 by 20 degrees, negative for variant 0 and positive for variant 1.
void ColumnSpinner(EnemyPart& p, int32_t pt) {
    if (p.Variant != 0 && p.Variant != 1) return;
    auto& w = p.Work;
    if (pt == 0) {
        w[0] = 0;
        w[1] = p.Variant == 0 ? -20 : 20;
    }
    if (pt > 0) {
        for (int32_t offset : {-25, 0, 25})
            FireColumn(0, p.X, p.Y, WrapColumnAngle(w[0] + offset), 14, 10, 1, 0);
        w[0] = WrapColumnAngle(w[0] + w[1]);
    }
}

void RunBehaviour(EnemyPart& p) {
    // Age since creation or the last activation; every behaviour keys its set-up and timing off
    // it. Kinds with no case here do nothing of their own.
    const int32_t pt = FrameCounter - p.SpawnFrame;
    switch (p.Kind) {
    case 0:
        Cannon(p, pt);
        break;
    case 1:
        TwinTurret(p, pt);
        break;
    case 5:
        SpreadGun(p, pt);
        break;
    case 6:
        FourGun(p, pt);
        break;
    case 50:
        ThreePhaseGun(p, pt);
        break;
    case 54:
        ColumnSpinner(p, pt);
        break;
    default:
        break;
    }
}

} // namespace

int32_t CreateEnemyPart(int32_t hitZone, int32_t kind, int32_t variant, float x, float y,
                        int32_t owner, int32_t hitPoints, int32_t scoreValue, float hitWidth,
                        float hitHeight, int32_t held, int32_t workValue, int32_t workIndex) {
    // The live count stops a full pool without a scan; FirstFree can still fail, so both checks
    // return -1.
    if (EnemyParts.live >= EnemyParts.kCapacity) return -1;
    const int32_t i = EnemyParts.FirstFree();
    if (i < 0) return -1;
    EnemyPart& p = EnemyParts[static_cast<size_t>(i)];

    // A hit zone has no sprite; its hit box comes from the arguments rather than the kind table.
    if (hitZone != 0) {
        p.Width = 0;
        p.Height = 0;
        p.MaxFrame = 0;
        p.HitWidth = RoundEven(hitWidth);
        p.HitHeight = RoundEven(hitHeight);
    } else {
        const PartShape shape = ShapeOfKind(kind);
        p.Width = shape.width;
        p.Height = shape.height;
        p.HitWidth = shape.hitWidth;
        p.HitHeight = shape.hitHeight;
        p.MaxFrame = shape.maxFrame;
        // The double-size wall turrets (drawn stretched) get a doubled hit box.
        if (kind >= 50 && kind < 100 && workIndex == 15 && workValue > 0) {
            p.HitWidth *= 2;
            p.HitHeight *= 2;
        }
    }

    // -1 serves as true, the value the code uses for a set flag.
    p.InUse = -1;
    p.HitZone = hitZone;
    p.Kind = kind;
    p.Variant = variant;
    p.Held = held;
    // On difficulty 2, hit points are raised by a quarter, so 40 becomes 50.
    p.HitPoints = Difficulty == 2 ? RoundEven(hitPoints * 1.25) : hitPoints;
    p.ScoreValue = scoreValue;
    p.Owner = owner;
    p.X = x;
    p.Y = y;
    // Starts the behaviour age at 0, so the part's set-up runs on its first update.
    p.SpawnFrame = FrameCounter;
    p.Facing = 90;
    p.Frame = 0;
    // All work values are cleared, then at most one is seeded. Work index 15 with a positive value
    // is what marks the double-size turrets above.
    p.Work.fill(0);
    // An index past the last work value would write outside the record.
    if (workIndex >= 0 && workIndex < static_cast<int32_t>(p.Work.size()))
        p.Work[static_cast<size_t>(workIndex)] = workValue;

    EnemyParts.live += 1;
    return i;
}

void ActivatePart(int32_t index) {
    // Owners pass their slot values, which hold -1 when the pool was full at creation.
    if (!ValidIndex(index)) return;
    EnemyPart& p = EnemyParts[static_cast<size_t>(index)];
    // Clearing Held lets UpdateEnemyParts run the behaviour. Resetting SpawnFrame restarts the
    // age, so the age-0 set-up runs again.
    p.Held = 0;
    p.SpawnFrame = FrameCounter;
}

void UpdateEnemyParts() {
    // Nothing to scan while the pool is empty.
    if (EnemyParts.live <= 0) return;
    for (EnemyPart& p : EnemyParts.items) {
        if (!p.InUse) continue;
        // The owner's record is read whatever its state; wall-bound owners place their parts.
        const Enemy& owner = Enemies[static_cast<size_t>(p.Owner)];
        // Parts ride along with their owner by taking on its velocity each frame.
        p.X += owner.VX;
        p.Y += owner.VY;
        // Held parts and hit zones are only carried along; they never run a behaviour.
        if (p.Held == 0 && p.HitZone == 0) RunBehaviour(p);
    }
}

void RemoveEnemyPart(int32_t index, int16_t withEffects) {
    if (!ValidIndex(index)) return;
    EnemyPart& p = EnemyParts[static_cast<size_t>(index)];
    // Already free: returning here keeps live and the owner's PartCount from being lowered twice.
    if (!p.InUse) return;
    p.InUse = 0;
    EnemyParts.live -= 1;
    // Hit zones are not counted in the owner's PartCount and never explode.
    if (p.HitZone != 0) return;
    Enemies[static_cast<size_t>(p.Owner)].PartCount -= 1;
    if (withEffects) {
        SpawnEffect(1, p.X, p.Y, 0, 0);
        SpawnEffectRing(0, p.X, p.Y, 10, 8, 3);
        // The burst's kind is drawn before its count, so the random draws stay in a fixed order.
        const int32_t kind = RandomInt(0, 2);
        const int32_t count = RandomInt(8, 12);
        SpawnExplosionBurst(static_cast<float>(kind), p.X, p.Y, count);
        PlaySoundEffect(1);
    }
}
