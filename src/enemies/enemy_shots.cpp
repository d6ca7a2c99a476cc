/*
 * Keeps up to 768 hostile bullets in a pool and moves them once per frame. FireShot fills one
 * record from an EnemyFire and takes its drawn and hit sizes from its kind. FireColumn, FireRing
 * and FireFan build volleys by calling one another and finally FireShot, so once the pool is full
 * the rest of a volley is dropped bullet by bullet. MoveEnemyShots frees bullets past the
 * playfield margin, runs each special kind's step, lays trail pieces behind the trailing kinds and
 * advances each bullet by its velocity. ClearEnemyShots empties the pool and leaves a vanish
 * effect at each bullet.
 */
#include "enemies/enemy_shots.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "enemies/behaviour_basics.h"
#include "records/effects.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/ship_record.h"

Pool<EnemyShot, 768> EnemyShots;

namespace {

struct ShotSize {
    int32_t width, height, hitWidth, hitHeight;
};

// Kinds not listed get a zero size: they are freed as soon as their centre leaves the playfield,
// and their hit box is 0 x 0.
ShotSize SizeOfKind(int32_t kind) {
    switch (kind) {
    case kShotSmall:
        return {16, 16, 16, 16};
    case kShotLarge:
    case kShotShell:
        return {32, 32, 16, 16};
    case kShotMedium:
    case kShotTrailing:
    case kShotTrailPiece:
    case kShotSteering:
    case kShotHoming:
    case kShotReaiming:
        return {24, 24, 16, 16};
    case kShotBeam:
        return {32, 64, 32, 64};
    case kShotHeavyShell:
        return {64, 64, 48, 48};
    default:
        return {0, 0, 0, 0};
    }
}

void FreeShot(EnemyShot& s) {
    EnemyShots.Release(s);
}

// What a bullet of a special kind does this frame: shells burst, heavy shells splash, trail pieces
// end, steering and re-aiming bullets turn. The record may be freed, and even taken again by a
// bullet it fires.
// Sets the bullet on a new heading at its own speed.
void Head(EnemyShot& s, int32_t angle) {
    // Only the direction is new. Velocity is rebuilt from the angle and the stored Speed, so a
    // speed change made just before, as steering bullets do, takes effect here.
    s.Angle = angle;
    const Offset v = PolarOffset(angle, s.Speed);
    s.VX = v.dx;
    s.VY = v.dy;
}

void RunKind(EnemyShot& s) {
    const int32_t halfH = s.Height / 2;
    // Frames since FireShot stamped SpawnFrame; a bullet fired this frame has age 0.
    const int32_t age = FrameCounter - s.SpawnFrame;
    const bool burst = static_cast<int16_t>(s.Burst) != 0;
    switch (s.Kind) {
    case kShotShell:
        // A shell with Burst set lives exactly 20 frames, then becomes a ring whose way count is
        // drawn from 18 to 24. Without Burst it flies on until it leaves the playfield.
        if (age >= 20 && burst) {
            FreeShot(s);
            PlaySoundEffect(kSoundEnemyDown);
            SpawnEffect(kEffectLargeBlast, s.X, s.Y, 0, 0);
            const float speed = RandomFloat(4, 6);
            const int32_t ways = RandomInt(18, 24);
            FireRing({.Kind = kShotSmall, .X = s.X, .Y = s.Y, .Speed = speed, .Ways = ways});
        }
        break;
    case kShotHeavyShell:
        // This tests the lower edge, so with the 64-pixel height it ends once Y passes the
        // playfield height minus 32. The general off-screen test would only free it at plus 32.
        if (PlayfieldHeight < s.Y + static_cast<float>(halfH)) {
            FreeShot(s);
            if (burst) {
                PlaySoundEffect(kSoundBlast);
                // The position is copied so that all 64 bullets start where the shell was,
                // whatever the first of them writes into this freed record.
                const float x = s.X;
                const float y = s.Y;
                // 64 bullets of random kinds 0 to 3 on headings from 190 to 350 degrees, away from
                // the 90-degree heading heavy shells are fired at.
                for (int32_t n = 0; n < 64; ++n) {
                    const int32_t kind = RandomInt(0, 3);
                    const int32_t angle = RandomInt(190, 350);
                    const float speed = RandomFloat(4, 8);
                    FireShot({.Kind = kind, .X = x, .Y = y, .Angle = angle, .Speed = speed});
                }
            }
        }
        break;
    case kShotTrailPiece:
        // A trail piece is freed on the first frame its age exceeds 4.
        if (age > 4) FreeShot(s);
        break;
    case kShotSteering:
        // After age 120 steering stops, and the bullet flies straight at the speed and heading it
        // has then.
        if (age <= 120) {
            const int32_t target = kit::AimWhole(s.X, s.Y);
            // The plain difference, without wrap-around: a bullet just across 0 degrees from
            // its target counts as far off and brakes.
            const int32_t off = target > s.Angle ? target - s.Angle : s.Angle - target;
            // At 30 degrees or more off target it loses 0.1 a frame while above 2. Nearer, it
            // gains 0.25 while below 14, so a bullet at 13.9 can reach 14.15.
            if (off >= 30) {
                if (s.Speed > 2) s.Speed = static_cast<float>(s.Speed - 0.1);
            } else {
                if (s.Speed < 14) AddInDouble(s.Speed, 0.25);
            }
            Head(s, kit::TurnToward(s.Angle, target, 4));
        }
        break;
    // Homing bullets turn for their whole life, 2 degrees a frame, and speed up to the same cap of
    // 14.
    case kShotHoming: {
        const int32_t target = kit::AimWhole(s.X, s.Y);
        if (s.Speed < 14) AddInDouble(s.Speed, 0.25);
        Head(s, kit::TurnToward(s.Angle, target, 2));
        break;
    }
    case kShotReaiming:
        // Re-aiming happens only on the frame of age 15. A bullet already on target keeps its
        // heading and shows no effect.
        if (age == 15) {
            const int32_t target = kit::AimWhole(s.X, s.Y);
            if (target != s.Angle) {
                Head(s, target);
                SpawnEffect(kEffectBulletGone, s.X, s.Y, 0, 0);
            }
        }
        break;
    default:
        break;
    }
}

} // namespace

void FireShot(const EnemyFire& fire) {
    const int32_t kind = fire.Kind;
    const int32_t angle = fire.Angle;
    const float speed = fire.Speed;
    const int32_t i = EnemyShots.Acquire();
    // A negative index means all 768 records are taken, and the bullet is dropped.
    if (i < 0) return;
    EnemyShot& s = EnemyShots[i];
    const ShotSize size = SizeOfKind(kind);
    s.Width = size.width;
    s.Height = size.height;
    s.HitWidth = size.hitWidth;
    s.HitHeight = size.hitHeight;
    // Trail pieces stay where they are laid; every other kind moves at Speed along Angle.
    if (kind == kShotTrailPiece) {
        s.VX = 0;
        s.VY = 0;
    } else {
        const Offset v = PolarOffset(angle, speed);
        s.VX = v.dx;
        s.VY = v.dy;
    }
    // -1 is the true value of the pool's boolean fields.
    s.InUse = -1;
    s.Kind = kind;
    s.X = fire.X;
    s.Y = fire.Y;
    s.Angle = angle;
    s.Speed = speed;
    s.Burst = fire.Burst;
    s.Grazed = 0;
    s.SpawnFrame = FrameCounter;
}

void FireColumn(const EnemyFire& fire) {
    EnemyFire shot = fire;
    // Each bullet takes the speed left by the one before: Speed 14, Step 1 and Count 6 give 14,
    // 13, 12, 11, 10, 9. A Count of 0 or less fires nothing.
    for (int32_t i = 1; i <= fire.Count; ++i) {
        FireShot(shot);
        shot.Speed -= fire.Step;
    }
}

void FireRing(const EnemyFire& fire) {
    // No ways at all would divide by zero (or never end); a ring of more than 360 ways has one
    // direction per degree.
    if (fire.Ways <= 0) return;
    // The step is in whole degrees, so a ring can have more directions than Ways. 14 ways give a
    // step of 25 and angles 0 to 350, which is 15 directions; 12 ways give exactly 12.
    const int32_t s = fire.Ways > 360 ? 1 : 360 / fire.Ways;
    EnemyFire column = fire;
    for (int32_t angle = 0; angle <= 359; angle += s) {
        column.Angle = angle;
        // Each direction restarts at the rounded first speed, so a random speed becomes whole, and
        // each further row is 1 slower.
        column.Speed = static_cast<float>(RoundEven(fire.Speed));
        for (int32_t r = 1; r <= fire.Rows; ++r) {
            FireColumn(column);
            column.Speed -= 1;
        }
    }
}

void FireFan(const EnemyFire& fire) {
    const int32_t ways = fire.Ways;
    // Each side gets half the ways. 3 ways give 1 column each side, 3 in all; an even count rounds
    // up, so 4 ways give 2 each side, 5 in all; 1 way gives only the centre column.
    const int32_t half = (ways % 2 == 0 ? ways + 1 : ways) / 2;
    FireColumn(fire);
    EnemyFire column = fire;
    int32_t a = fire.Angle;
    for (int32_t i = 1; i <= half; ++i) {
        a += fire.Spread;
        // One wrap step keeps the angle in 0..359 as long as Spread is under 360.
        if (a >= 360) a -= 360;
        column.Angle = a;
        FireColumn(column);
    }
    a = fire.Angle;
    for (int32_t i = 1; i <= half; ++i) {
        a -= fire.Spread;
        if (a < 0) a += 360;
        column.Angle = a;
        FireColumn(column);
    }
}

void ClearEnemyShots() {
    if (EnemyShots.live <= 0) return;
    for (int32_t i = 0; i < EnemyShots.reach; ++i) {
        EnemyShot& s = EnemyShots[i];
        if (!s.InUse) continue;
        EnemyShots.Release(s);
        SpawnEffect(kEffectBulletGone, s.X, s.Y, 0, 0);
    }
}

void MoveEnemyShots() {
    if (EnemyShots.live <= 0) return;
    // The reach is read afresh each turn: a shell that bursts creates shots the loop still moves.
    for (int32_t i = 0; i < EnemyShots.reach; ++i) {
        EnemyShot& s = EnemyShots[i];
        if (!s.InUse) continue;

        // Half the drawn size is the margin, so a bullet is freed only once it is wholly past an
        // edge.
        const int32_t halfW = s.Width / 2;
        const int32_t halfH = s.Height / 2;
        if (s.X < static_cast<float>(-halfW) || s.X > PlayfieldWidth + static_cast<float>(halfW) ||
            s.Y < static_cast<float>(-halfH) || s.Y > PlayfieldHeight + static_cast<float>(halfH)) {
            FreeShot(s);
            continue;
        }

        RunKind(s);
        // These kinds leave a still trail piece where they are each frame, after RunKind has
        // turned them; each piece lives five frames. A piece placed above index i is reached later
        // in this same loop, at age 0.
        if (s.Kind == kShotTrailing || s.Kind == kShotSteering || s.Kind == kShotHoming ||
            s.Kind == kShotReaiming)
            FireShot({.Kind = kShotTrailPiece, .X = s.X, .Y = s.Y, .Angle = s.Angle, .Speed = 0});

        // Also for a record freed just above; a bullet that has taken the slot since moves too.
        s.X += s.VX;
        s.Y += s.VY;
    }
    EnemyShots.Trim();
}
