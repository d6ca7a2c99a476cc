/*
 * Keeps a pool of 32 enemy parts (guns, turrets, arms and hit zones) that ride on an owner enemy
 * from the Enemies array. CreateEnemyPart takes a pool slot, sizes it from its kind or from the
 * given hit box for a hit zone, scales its hit points, stamps its spawn frame and seeds one work
 * slot. Each frame UpdateEnemyParts moves every live part by its owner's velocity. For parts that
 * are neither held nor hit zones it also runs the kind's behaviour with the part's age, and each
 * behaviour sets itself up on its first frames and keeps its state in Work. ActivatePart frees a
 * held part and restarts its age, and RemoveEnemyPart frees a part and, for armed parts, lowers
 * the owner's PartCount.
 */
#include "enemies/parts.h"
#include "enemies/part_kinds.h"
#include "enemies/part_slots.h"

#include "audio/sound_service.h"
#include "enemies/behaviour_basics.h"
#include "enemies/enemy_pool.h"
#include "enemies/enemy_shots.h"
#include "persist/config.h"
#include "records/effects.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/ship_record.h"

using kit::Rnd;
using kit::Rndf;

// The indices CreateEnemyPart returns into this pool are what owners keep in their PartSlots and
// pass back to ActivatePart and RemoveEnemyPart.
Pool<EnemyPart, 32> EnemyParts;

namespace {

// Each part kind names the slots of the part's own Work in a small namespace of its own, with what
// each slot holds in which variant or phase; a slot a kind does not name, it never touches.

struct PartShape {
    // width and height are the drawn size, hitWidth and hitHeight the hit box, and maxFrame is
    // copied to MaxFrame; only kinds 2, 9 and 54 give maxFrame a nonzero value.
    int32_t width, height, hitWidth, hitHeight, maxFrame;
};

// Any kind without a case, for example 60, falls to the default and becomes a 0 x 0 part with no
// hit box and no animation.
PartShape ShapeOfKind(int32_t kind) {
    switch (kind) {
    case kPartCannon:
        return {48, 48, 24, 24, 0};
    case kPartTwinTurret:
        return {32, 32, 16, 16, 0};
    case kPartSpinningRing:
        return {48, 48, 44, 44, 5};
    case kPartRoverHolder:
        return {56, 88, 32, 88, 0};
    case kPartUnpictured:
        return {72, 64, 48, 42, 0};
    case kPartSpreadGun:
    case kPartFourGun:
        return {56, 56, 48, 48, 0};
    case kPartLeftArm:
    case kPartRightArm:
        return {56, 128, 44, 96, 0};
    case kPartMine:
        return {64, 64, 0, 0, 5};
    case kPartThreePhaseGun:
        return {90, 90, 40, 40, 0};
    case kPartShellBaseTurret:
    case kPartQuadBaseTurret:
    case kPartTwinColumnTurret:
        return {96, 96, 48, 48, 0};
    case kPartColumnSpinner:
        return {80, 80, 64, 64, 5};
    default:
        return {0, 0, 0, 0, 0};
    }
}

// Rejects the -1 an owner keeps when the pool was full, and any other value outside the pool.
bool ValidIndex(int32_t index) {
    return index >= 0 && index < EnemyParts.kCapacity;
}

// Direction from the part to the ship's centre, rounded to a whole angle.
int32_t AimWhole(const EnemyPart& p) {
    return kit::AimWhole(p.X, p.Y);
}

// One bullet from a muzzle away from the part's centre.
struct MuzzleShot {
    int32_t Kind = kShotSmall;
    int32_t MuzzleAngle = 0; // from the part's centre to the muzzle, degrees
    float MuzzleDistance = 0;
    int32_t Angle = 0; // the bullet's heading
    float Speed = 0;
};

// The muzzle point is the centre plus a polar offset, and the heading is set on its own. So
// MuzzleAngle = Facing +- 90 at distance 4 gives two bullets 8 pixels apart flying side by side.
void FireFrom(const EnemyPart& p, const MuzzleShot& shot) {
    const Offset o = PolarOffset(shot.MuzzleAngle, shot.MuzzleDistance);
    FireShot({.Kind = shot.Kind,
              .X = p.X + o.dx,
              .Y = p.Y + o.dy,
              .Angle = shot.Angle,
              .Speed = shot.Speed});
}

// A speed-6 bullet along the part's facing from a muzzle `distance` out along it.
void FireAhead(const EnemyPart& p, int32_t kind, float distance) {
    FireFrom(p, {.Kind = kind,
                 .MuzzleAngle = p.Facing,
                 .MuzzleDistance = distance,
                 .Angle = p.Facing,
                 .Speed = 6});
}

// ---- Cannon (kind 0) -----------------------------------------------------------------------

void Cannon(EnemyPart& p, int32_t pt) {
    // Every variant reads the age pt, so its set-up runs on pt == 0, which is the first update
    // after spawn or after ActivatePart.
    auto& w = p.Work;
    switch (p.Variant) {
    case 0:
        p.Facing = AimWhole(p);
        // One chance in three frames at 3 in 10 gives on average one shot every 10 frames.
        if (FrameCounter % 3 == 0 && Rnd(1, 10) <= 3)
            FireShot({.Kind = kShotSmall,
                      .X = p.X,
                      .Y = p.Y,
                      .Angle = AimWhole(p),
                      .Speed = Rndf(3, 6)});
        break;
    case 1:
        if (pt == 0) {
            p.Facing = 90;
            w[cannon::kSpinStep] = Rnd(12, 24);
            // Half the time the spin step is negated, so the cannon spins either way.
            if (Rnd(1, 10) <= 5) w[cannon::kSpinStep] = -w[cannon::kSpinStep];
            w[cannon::kShotGap] = Rnd(8, 24);
            w[cannon::kLastShotAt] = 0;
        }
        // With kLastShotAt starting at 0 and a gap of 12, shots fall at pt 12, 24, 36 and so on,
        // each along the facing of that frame.
        if (pt - w[cannon::kLastShotAt] == w[cannon::kShotGap]) {
            FireShot(
                {.Kind = kShotSmall, .X = p.X, .Y = p.Y, .Angle = p.Facing, .Speed = Rndf(3, 6)});
            w[cannon::kLastShotAt] = pt;
        }
        p.Facing = kit::Wrap(p.Facing + w[cannon::kSpinStep]);
        break;
    case 2:
    case 3: {
        p.Facing = AimWhole(p);
        if (FrameCounter % 10 == 0 && Rnd(1, 10) <= 3) {
            // Owner is used as an index into Enemies with no range check.
            const float ownerX = Enemies[static_cast<size_t>(p.Owner)].X;
            // Variant 2 fires only while the ship is left of the owner, variant 3 only while it is
            // right of it.
            const bool fires = p.Variant == 2 ? PlayerShip.X < ownerX : PlayerShip.X > ownerX;
            if (fires)
                FireShot({.Kind = kShotSmall,
                          .X = p.X,
                          .Y = p.Y,
                          .Angle = AimWhole(p),
                          .Speed = Rndf(3, 6)});
        }
        break;
    }
    case 4:
    case 5:
        if (pt == 0) {
            // Both variants start from the facing of 90 given at creation: variant 4 climbs by 5,
            // variant 5 falls by 5.
            w[cannon::kSweepStep] = p.Variant == 4 ? 5 : -5;
            w[cannon::kSweepingBack] = p.Variant == 4 ? 0 : 1;
        }
        if (FrameCounter % 4 == 0)
            FireShot(
                {.Kind = kShotSmall, .X = p.X, .Y = p.Y, .Angle = p.Facing, .Speed = Rndf(3, 5)});
        p.Facing = kit::Wrap(p.Facing + w[cannon::kSweepStep]);
        // Example for variant 5: the facing steps 85, 80 ... 0, turns and climbs to 180, then
        // turns back, so it sweeps 0..180 and fires every 4th frame.
        if (w[cannon::kSweepingBack] != 0 && p.Facing <= 0) {
            w[cannon::kSweepStep] = 5;
            w[cannon::kSweepingBack] = 0;
        } else if (w[cannon::kSweepingBack] == 0 && p.Facing >= 180) {
            w[cannon::kSweepStep] = -5;
            w[cannon::kSweepingBack] = 1;
        }
        break;
    default:
        break;
    }
}

// ---- Twin-barrel turret (kind 1) -----------------------------------------------------------

void TwinTurret(EnemyPart& p, int32_t pt) {
    if (p.Variant != 0 && p.Variant != 1) return;
    auto& w = p.Work;
    // Set only on pt 0, so a part activated again picks its spin afresh.
    if (pt == 0) w[twin_turret::kSpinStep] = p.Variant == 0 ? 5 : -5;
    p.Facing = kit::Wrap(p.Facing + w[twin_turret::kSpinStep]);
    // Both bullets share one random speed s so the pair stays abreast.
    if (FrameCounter % 4 == 0) {
        const float s = Rndf(4, 6);
        FireFrom(p, {.Kind = kShotSmall,
                     .MuzzleAngle = p.Facing - 90,
                     .MuzzleDistance = 4,
                     .Angle = p.Facing,
                     .Speed = s});
        FireFrom(p, {.Kind = kShotSmall,
                     .MuzzleAngle = p.Facing + 90,
                     .MuzzleDistance = 4,
                     .Angle = p.Facing,
                     .Speed = s});
    }
}

// ---- Spread gun (kind 5) -------------------------------------------------------------------
// Three speed-6 bullets, the outer two 14 pixels out to the sides and 10 degrees apart.
void Spread(const EnemyPart& p) {
    FireFrom(p, {.Kind = kShotSmall,
                 .MuzzleAngle = p.Facing + 100,
                 .MuzzleDistance = 14,
                 .Angle = p.Facing + 10,
                 .Speed = 6});
    FireShot({.Kind = kShotSmall, .X = p.X, .Y = p.Y, .Angle = p.Facing, .Speed = 6});
    FireFrom(p, {.Kind = kShotSmall,
                 .MuzzleAngle = p.Facing - 100,
                 .MuzzleDistance = 14,
                 .Angle = p.Facing - 10,
                 .Speed = 6});
}

void SpreadGun(EnemyPart& p, int32_t pt) {
    auto& w = p.Work;
    if (p.Variant == 0) {
        if (pt == 0) {
            w[spread_gun::kSpreadsLeft] = 3;
            w[spread_gun::kPauseLeft] = 75;
        }
        // The pause counts down every frame, and spreads only fire once it is spent.
        w[spread_gun::kPauseLeft] -= 1;
        // A spread can only fall on frames divisible by 15, so a burst of three covers 30 frames
        // before the new pause of 50..100.
        if (w[spread_gun::kPauseLeft] <= 0 && FrameCounter % 15 == 0) {
            Spread(p);
            w[spread_gun::kSpreadsLeft] -= 1;
            if (w[spread_gun::kSpreadsLeft] <= 0) {
                w[spread_gun::kSpreadsLeft] = 3;
                w[spread_gun::kPauseLeft] = Rnd(50, 100);
            }
        }
        // Turns toward the ship by a step of 2 each frame, both during bursts and pauses.
        p.Facing = kit::TurnToward(p.Facing, AimWhole(p), 2);
    } else if (p.Variant == 1 || p.Variant == 2) {
        if (pt == 0) w[spread_gun::kSweepStep] = p.Variant == 1 ? -1 : 1;
        if (FrameCounter % 10 == 0) Spread(p);
        // The facing is not wrapped here; it bounces between 0 and 180 starting from 90, with
        // variant 1 going down first.
        if (p.Facing <= 0) w[spread_gun::kSweepStep] = 1;
        if (p.Facing >= 180) w[spread_gun::kSweepStep] = -1;
        p.Facing += w[spread_gun::kSweepStep];
    }
}

// ---- Rotating four-gun (kind 6) ------------------------------------------------------------

void FourGun(EnemyPart& p, int32_t pt) {
    if (p.Variant < 0 || p.Variant > 3) return;
    auto& w = p.Work;
    static constexpr int32_t kStep[4] = {6, -6, 12, -12};
    const int32_t interval = p.Variant < 2 ? 10 : 5;
    // Set-up runs on pt 0 and again on pt 1. For variant 0 the count is 9 after pt 1, reaches 0 at
    // pt 10, and then repeats every 10 frames.
    if (pt <= 1) {
        w[four_gun::kSpinStep] = kStep[p.Variant];
        w[four_gun::kVolleyLeft] = interval;
    }
    w[four_gun::kVolleyLeft] -= 1;
    if (w[four_gun::kVolleyLeft] <= 0) {
        // The volley is two parallel bullets 8 pixels to each side along the facing, plus two from
        // 16 pixels out angled 20 degrees outward.
        FireFrom(p, {.Kind = kShotSmall,
                     .MuzzleAngle = p.Facing + 90,
                     .MuzzleDistance = 8,
                     .Angle = p.Facing,
                     .Speed = 5});
        FireFrom(p, {.Kind = kShotSmall,
                     .MuzzleAngle = p.Facing + 110,
                     .MuzzleDistance = 16,
                     .Angle = p.Facing + 20,
                     .Speed = 5});
        FireFrom(p, {.Kind = kShotSmall,
                     .MuzzleAngle = p.Facing - 90,
                     .MuzzleDistance = 8,
                     .Angle = p.Facing,
                     .Speed = 5});
        FireFrom(p, {.Kind = kShotSmall,
                     .MuzzleAngle = p.Facing - 110,
                     .MuzzleDistance = 16,
                     .Angle = p.Facing - 20,
                     .Speed = 5});
        w[four_gun::kVolleyLeft] = interval;
    }
    p.Facing = kit::Wrap(p.Facing + w[four_gun::kSpinStep]);
}

// ---- Three-phase gun (kind 50) -------------------------------------------------------------

void ThreePhaseGun(EnemyPart& p, int32_t pt) {
    if (p.Variant != 0 && p.Variant != 1) return;
    auto& w = p.Work;
    // Repeating set-up on pt 1 leaves kPhaseStart at 1, so the phase-0 set-up test (pt - 1 == 1)
    // first holds at pt 2.
    if (pt <= 1) {
        p.Facing = 270;
        w[three_phase_gun::kPhase] = 0;
        w[three_phase_gun::kPhaseDelay] = 1;
        w[three_phase_gun::kPhaseStart] = pt;
        w[three_phase_gun::kDirection] = p.Variant == 0 ? 1 : -1;
        // Marks the gun for double-size drawing; the doubled hit box comes only from
        // CreateEnemyPart, not from this line.
        w[kDoubleSize] = 1;
    }
    const bool setUp = pt - w[three_phase_gun::kPhaseStart] == w[three_phase_gun::kPhaseDelay];
    const bool running = pt - w[three_phase_gun::kPhaseStart] > w[three_phase_gun::kPhaseDelay];
    // Ahead shots start p.Height out along the facing, which is 90 pixels for this kind.
    const float muzzle = static_cast<float>(p.Height);
    switch (w[three_phase_gun::kPhase]) {
    case 0:
    case 1:
        if (setUp) {
            w[three_phase_gun::kTurnStep] = 5 * w[three_phase_gun::kDirection];
            w[three_phase_gun::kRunLength] = Rnd(150, 250);
            w[three_phase_gun::kRunFrom] = pt;
        } else if (running) {
            // A run lasts kRunLength frames counted from the set-up frame, 150..250 here.
            if (pt - w[three_phase_gun::kRunFrom] < w[three_phase_gun::kRunLength]) {
                p.Facing = kit::Wrap(p.Facing + w[three_phase_gun::kTurnStep]);
                if (w[three_phase_gun::kPhase] == 0) {
                    // Phase 0 fires a large shot every 3 frames and a ring of 6..8 trailing shots
                    // every 30. Phase 1 fires a trailing shot every 6 and a 15-way shell ring
                    // every 20.
                    if (pt % 3 == 0) FireAhead(p, kShotLarge, muzzle);
                    if (pt % 30 == 0)
                        FireRing({.Kind = kShotTrailing,
                                  .X = p.X,
                                  .Y = p.Y,
                                  .Speed = 6,
                                  .Ways = Rnd(6, 8)});
                } else {
                    if (pt % 6 == 0) FireAhead(p, kShotTrailing, muzzle);
                    if (pt % 20 == 0)
                        FireRing({.Kind = kShotShell, .X = p.X, .Y = p.Y, .Speed = 6, .Ways = 15});
                }
            } else if (w[three_phase_gun::kPhase] == 0) {
                // Restarting the start age at pt makes the phase-1 set-up fall on the next frame.
                w[three_phase_gun::kPhase] = 1;
                w[three_phase_gun::kPhaseDelay] = 1;
                w[three_phase_gun::kPhaseStart] = pt;
            } else {
                // Only the phase moves on: the next phase's set-up frame has passed.
                w[three_phase_gun::kPhase] = 2;
            }
        }
        break;
    case 2:
        if (setUp) {
            w[three_phase_gun::kStreamStep] = 12 * w[three_phase_gun::kDirection];
            w[three_phase_gun::kRunLength] = Rnd(200, 300);
            w[three_phase_gun::kRunFrom] = pt;
            w[three_phase_gun::kStreamAngle] = 90;
        } else if (running) {
            if (pt - w[three_phase_gun::kRunFrom] < w[three_phase_gun::kRunLength]) {
                // In phase 2 the facing tracks the ship while kStreamAngle spins on its own by 12
                // a frame, so aimed shots and the twin stream point different ways.
                p.Facing = kit::TurnToward(p.Facing, AimWhole(p), 2);
                if (pt % 20 == 0 && Rnd(2, 12) <= 6) FireAhead(p, kShotTrailing, muzzle);
                w[three_phase_gun::kStreamAngle] =
                    kit::Wrap(w[three_phase_gun::kStreamAngle] + w[three_phase_gun::kStreamStep]);
                // Every other frame two parallel bullets leave 6 pixels either side of the centre
                // along the stream heading.
                if (pt % 2 == 0) {
                    FireFrom(p, {.Kind = kShotSmall,
                                 .MuzzleAngle = w[three_phase_gun::kStreamAngle] - 90,
                                 .MuzzleDistance = 6,
                                 .Angle = w[three_phase_gun::kStreamAngle],
                                 .Speed = 6});
                    FireFrom(p, {.Kind = kShotSmall,
                                 .MuzzleAngle = w[three_phase_gun::kStreamAngle] + 90,
                                 .MuzzleDistance = 6,
                                 .Angle = w[three_phase_gun::kStreamAngle],
                                 .Speed = 6});
                }
            } else {
                // Phase 3 has no case, so from here the gun only turns with nothing more, staying
                // silent.
                w[three_phase_gun::kPhase] = 3;
            }
        }
        break;
    default:
        break;
    }
}

// Applies one correction and keeps both 0 and 360. Example: -20 becomes 340 and 380 becomes 20;
// inputs here never stray more than 25 past either end.
int32_t WrapColumnAngle(int32_t a) {
    if (a < 0) a += 360;
    if (a > 360) a -= 360;
    return a;
}

// ---- Triple-column spinner (kind 54) -------------------------------------------------------

void ColumnSpinner(EnemyPart& p, int32_t pt) {
    if (p.Variant != 0 && p.Variant != 1) return;
    auto& w = p.Work;
    // pt 0 only sets up; firing starts on pt 1.
    if (pt == 0) {
        w[column_spinner::kHeading] = 0;
        w[column_spinner::kSpinStep] = p.Variant == 0 ? -20 : 20;
    }
    // Each frame fires three 10-bullet columns at the heading and 25 degrees to either side, then
    // turns the heading by 20.
    if (pt > 0) {
        for (int32_t offset : {-25, 0, 25})
            FireColumn({.Kind = kShotSmall,
                        .X = p.X,
                        .Y = p.Y,
                        .Angle = WrapColumnAngle(w[column_spinner::kHeading] + offset),
                        .Speed = 14,
                        .Count = 10,
                        .Step = 1});
        w[column_spinner::kHeading] =
            WrapColumnAngle(w[column_spinner::kHeading] + w[column_spinner::kSpinStep]);
    }
}

void RunBehaviour(EnemyPart& p) {
    // The age counts from spawn or from the last ActivatePart, and is what every behaviour's
    // set-up test reads.
    const int32_t pt = FrameCounter - p.SpawnFrame;
    switch (p.Kind) {
    case kPartCannon:
        Cannon(p, pt);
        break;
    case kPartTwinTurret:
        TwinTurret(p, pt);
        break;
    case kPartSpreadGun:
        SpreadGun(p, pt);
        break;
    case kPartFourGun:
        FourGun(p, pt);
        break;
    case kPartThreePhaseGun:
        ThreePhaseGun(p, pt);
        break;
    case kPartColumnSpinner:
        ColumnSpinner(p, pt);
        break;
    default:
        break;
    }
}

} // namespace

// Returns the pool index, or -1 when the pool has no free slot; nothing else is changed then.
int32_t CreateEnemyPart(const PartSpawn& spawn) {
    const int32_t hitZone = spawn.HitZone;
    const int32_t kind = spawn.Kind;
    const int32_t workValue = spawn.WorkValue;
    const int32_t workIndex = spawn.WorkIndex;
    const int32_t i = EnemyParts.Acquire();
    if (i < 0) return -1;
    EnemyPart& p = EnemyParts[static_cast<size_t>(i)];

    // A hit zone has no picture or animation; its hit box comes from the spawn, rounded by
    // RoundEven.
    if (hitZone != 0) {
        p.Width = 0;
        p.Height = 0;
        p.MaxFrame = 0;
        p.HitWidth = RoundEven(spawn.HitWidth);
        p.HitHeight = RoundEven(spawn.HitHeight);
    } else {
        const PartShape shape = ShapeOfKind(kind);
        p.Width = shape.width;
        p.Height = shape.height;
        p.HitWidth = shape.hitWidth;
        p.HitHeight = shape.hitHeight;
        p.MaxFrame = shape.maxFrame;
        // The double-size wall turrets (drawn stretched) get a doubled hit box.
        if (kind >= kPartFirstWallTurret && kind <= kPartLastWallTurret &&
            workIndex == kDoubleSize && workValue > 0) {
            p.HitWidth *= 2;
            p.HitHeight *= 2;
        }
    }

    // Any nonzero InUse counts as live for UpdateEnemyParts and RemoveEnemyPart.
    p.InUse = -1;
    p.HitZone = hitZone;
    p.Kind = kind;
    p.Variant = spawn.Variant;
    p.Held = spawn.Held;
    // The given hit points pass through HitPointsForDifficulty before they are stored.
    p.HitPoints = HitPointsForDifficulty(spawn.HitPoints);
    p.ScoreValue = spawn.ScoreValue;
    p.Owner = spawn.Owner;
    p.X = spawn.X;
    p.Y = spawn.Y;
    p.SpawnFrame = FrameCounter;
    // Every part starts facing 90, the base that the sweeping and spinning kinds step from.
    p.Facing = 90;
    p.Frame = 0;
    // Work is cleared first so only the one seeded slot, for example kDoubleSize, starts nonzero.
    p.Work.fill(0);
    // An index past the last work value would write outside the record.
    if (workIndex >= 0 && workIndex < static_cast<int32_t>(p.Work.size()))
        p.Work[static_cast<size_t>(workIndex)] = workValue;

    return i;
}

void ActivatePart(int32_t index) {
    // Owners pass their slot values, which hold -1 when the pool was full at creation.
    if (!ValidIndex(index)) return;
    EnemyPart& p = EnemyParts[static_cast<size_t>(index)];
    // Clearing Held lets UpdateEnemyParts run the behaviour, and the new SpawnFrame makes the next
    // age 0, so set-up runs again.
    p.Held = 0;
    p.SpawnFrame = FrameCounter;
}

void UpdateEnemyParts() {
    // Skips the pass when the pool counts no live parts.
    if (EnemyParts.live <= 0) return;
    for (EnemyPart& p : EnemyParts.items) {
        if (!p.InUse) continue;
        // The owner's record is read whatever its state; wall-bound owners place their parts.
        const Enemy& owner = Enemies[static_cast<size_t>(p.Owner)];
        // Every live part, held parts and hit zones included, moves by the owner's velocity, so it
        // keeps its place on the owner.
        p.X += owner.VX;
        p.Y += owner.VY;
        // Held parts and hit zones only ride along and never run a behaviour.
        if (p.Held == 0 && p.HitZone == 0) RunBehaviour(p);
    }
}

void RemoveEnemyPart(int32_t index, int16_t withEffects) {
    if (!ValidIndex(index)) return;
    EnemyPart& p = EnemyParts[static_cast<size_t>(index)];
    if (!p.InUse) return;
    EnemyParts.Release(p);
    // Hit zones are not counted in the owner's PartCount, so only armed parts lower it.
    if (p.HitZone != 0) return;
    Enemies[static_cast<size_t>(p.Owner)].PartCount -= 1;
    if (withEffects) {
        SpawnEffect(kEffectBlast, p.X, p.Y, 0, 0);
        SpawnEffectRing(kEffectSmallBlast, p.X, p.Y, 10, 8, 3);
        // The burst uses a random kind of 0..2 and 8..12 pieces at the part's last position.
        const int32_t kind = Rnd(0, 2);
        const int32_t count = Rnd(8, 12);
        SpawnExplosionBurst(static_cast<float>(kind), p.X, p.Y, count);
        PlaySoundEffect(kSoundEnemyDown);
    }
}

// Empty slots (-1) are skipped, and each remaining part goes with effects, since -1 is nonzero for
// withEffects.
void RemoveAllParts(const Enemy& e) {
    for (int32_t index : e.PartSlots)
        if (index >= 0) RemoveEnemyPart(index, -1);
}
