// The stage-2 boss.
#include "enemies/behaviours.h"
#include "enemies/boss_slots_early.h"
#include "enemies/part_kinds.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "enemies/behaviour_kit.h"
#include "enemies/enemy_shots.h"
#include "records/effects.h"

using kit::Aim;
using kit::R;
using kit::Rnd;
using kit::Rndf;

namespace {

// The second form: new turrets over the old mounts, a hit zone on the nose, an open body.
void Transform(Enemy& e, int32_t index) {
    using namespace stage2boss;
    // The blasts sit on the two mounts at X ± 34, Y + 29, where the new turrets are placed below.
    SpawnEffect(kEffectBlast, e.X + 34, e.Y + 29, 0, 0);
    SpawnEffect(kEffectBlast, e.X - 34, e.Y + 29, 0, 0);
    PlaySoundEffect(kSoundBlast);
    PlaySoundEffect(kSoundBlast);
    // From here the body itself can be hit, which it could not be while the first turrets stood.
    e.State = kEnemyVulnerable;
    // The right turret is Variant 1 and the left keeps the default. Both have 25 hit points and
    // are worth 400.
    e.PartSlots[part::kRightTurret] = CreateEnemyPart({.Kind = kPartTwinTurret,
                                                       .Variant = 1,
                                                       .X = e.X + 34,
                                                       .Y = e.Y + 29,
                                                       .Owner = index,
                                                       .HitPoints = 25,
                                                       .ScoreValue = 400});
    e.PartSlots[part::kLeftTurret] = CreateEnemyPart({.Kind = kPartTwinTurret,
                                                      .X = e.X - 34,
                                                      .Y = e.Y + 29,
                                                      .Owner = index,
                                                      .HitPoints = 25,
                                                      .ScoreValue = 400});
    // The nose zone has a 112 by 32 hit box at Y - 40. PartCount is then set to 2 by hand,
    // counting just the two turrets, so the muzzle fans last while either one stands.
    e.PartSlots[part::kNoseZone] = CreateEnemyPart(
        {.HitZone = 1, .X = e.X, .Y = e.Y - 40, .Owner = index, .HitWidth = 112, .HitHeight = 32});
    e.PartCount = 2;
    auto& w = e.Work;
    // The starting speeds, 4 sideways and 2 up or down, match the caps SecondForm keeps.
    e.VX = Rnd(1, 10) > 5 ? 4.0f : -4.0f;
    e.VY = Rnd(1, 10) > 5 ? -2.0f : 2.0f;
    w[kLeftMuzzle] = Rnd(1, 10) > 5 ? 1 : 0;
    // Both spirals start at 90 and then turn opposite ways, 5 a volley.
    w[kRightSpiral] = 90;
    w[kLeftSpiral] = 90;
    // Set last. UpdateStage2Boss tests this flag after Transform returns, so SecondForm already
    // runs on the frame of the change.
    w[kOpened] = 1;
}

// The second form: it bounces inside the upper half, fans from its muzzles while the new turrets
// stand, then rings and two spirals.
void SecondForm(Enemy& e) {
    using namespace stage2boss;
    auto& w = e.Work;
    const float width = static_cast<float>(e.Width);
    const float height = static_cast<float>(e.Height);
    // Every second frame it is pushed back toward a band: one body width from each side, and from
    // half its height to half the playfield less half its height. The caps are 4 sideways and 2 up
    // or down.
    if (FrameCounter % 2 == 0) {
        if (e.X < width && e.VX < 4) e.VX += 1;
        if (e.X > PlayfieldWidth - width && e.VX > -4) e.VX -= 1;
        if (e.Y < height / 2 && e.VY < 2) e.VY += 1;
        if (e.Y > PlayfieldHeight / 2 - height / 2 && e.VY > -2) e.VY -= 1;
    }
    // While a turret stands, a fan fires every 40 frames, from the left and right muzzles in turn.
    if (e.PartCount >= 1) {
        if (FrameCounter % 40 == 0) {
            // Both muzzles aim from the right one.
            const int32_t g = R(Aim(e.X + 44, e.Y - 41) + static_cast<float>(Rnd(-15, 15)));
            const float s = Rndf(6, 8);
            if (w[kLeftMuzzle] != 0) {
                FireFan({.Kind = kShotLarge,
                         .X = e.X - 44,
                         .Y = e.Y - 41,
                         .Angle = g,
                         .Speed = s,
                         .Ways = 5,
                         .Spread = 20});
                w[kLeftMuzzle] = 0;
            } else {
                FireFan({.Kind = kShotLarge,
                         .X = e.X + 44,
                         .Y = e.Y - 41,
                         .Angle = g,
                         .Speed = s,
                         .Ways = 5,
                         .Spread = 20});
                w[kLeftMuzzle] = 1;
            }
        }
    }
    // Once both turrets are gone, rings fire every 20 frames from alternate muzzles, and the
    // spirals fire every 8.
    if (e.PartCount < 1) {
        if (FrameCounter % 20 == 0) {
            const float mx = w[kLeftMuzzle] != 0 ? e.X - 44 : e.X + 44;
            const int16_t speed = Rnd(6, 8);
            FireRing({.Kind = kShotLarge,
                      .X = mx,
                      .Y = e.Y - 41,
                      .Speed = static_cast<float>(speed),
                      .Ways = Rnd(12, 16)});
            w[kLeftMuzzle] = w[kLeftMuzzle] != 0 ? 0 : 1;
        }
        if (FrameCounter % 8 == 0) {
            // Two four-armed spirals turning opposite ways.
            for (int32_t i = 0; i < 4; ++i) {
                // The four arms are 90 apart, and one subtraction brings each below 360. For
                // example, a base of 355 gives arm 3 at 625, which becomes 265.
                int32_t a = w[kRightSpiral] + 90 * i;
                if (a >= 360) a -= 360;
                FireShot(
                    {.Kind = kShotSmall, .X = e.X + 44, .Y = e.Y - 41, .Angle = a, .Speed = 6});
            }
            // The right spiral turns by +5 and the left by -5 each volley, so the two turn
            // opposite ways.
            w[kRightSpiral] = kit::Wrap(w[kRightSpiral] + 5);
            for (int32_t i = 0; i < 4; ++i) {
                int32_t a = w[kLeftSpiral] - 90 * i;
                if (a < 0) a += 360;
                FireShot(
                    {.Kind = kShotSmall, .X = e.X - 44, .Y = e.Y - 41, .Angle = a, .Speed = 6});
            }
            w[kLeftSpiral] = kit::Wrap(w[kLeftSpiral] - 5);
        }
    }
}

} // namespace

// Stage-2 boss: overshoots in and climbs back, bounces sideways behind two held turrets; 100
// frames after the last of them dies it opens up into a faster, vulnerable second form.
void UpdateStage2Boss(int32_t index, int32_t param) {
    using namespace stage2boss;
    if (param != 0) return;
    Enemy& e = Enemies[static_cast<size_t>(index)];
    auto& w = e.Work;
    // First frame: it enters at speed 30 with all arrival flags clear.
    if (kit::Age(e) == 0) {
        w[kClimbing] = 0;
        w[kInPlace] = 0;
        w[kOpened] = 0;
        e.VX = 0;
        e.VY = 30;
    }
    // The steps are tested in turn, so one frame can pass from one to the next.
    if (w[kInPlace] == 0 && w[kClimbing] == 0) {
        // VY falls by 1 a frame from 30 to -14, overshooting, then the climb starts. In the same
        // frame the climb test below raises VY to -13, and 13 more frames bring it to 0.
        if (e.VY > -14)
            e.VY -= 1;
        else
            w[kClimbing] = 1;
    }
    if (w[kInPlace] == 0 && w[kClimbing] != 0) {
        if (e.VY < 0) {
            e.VY += 1;
        } else {
            // As VY reaches 0 it settles, moves off at 1 to a random side, and wakes both turrets.
            w[kInPlace] = 1;
            e.VX = Rnd(1, 10) > 5 ? -1.0f : 1.0f;
            kit::ActivateSlot(e, part::kRightTurret);
            kit::ActivateSlot(e, part::kLeftTurret);
        }
    }
    const float width = static_cast<float>(e.Width);
    if (w[kInPlace] != 0 && w[kOpened] == 0) {
        if (e.PartCount >= 1) {
            // Bounces at half a body width from either edge.
            if (e.X < width / 2 || e.X > PlayfieldWidth - width / 2) e.VX = -e.VX;
            // Stamped on every frame a turret still stands, so when the last one dies it holds
            // that frame.
            w[kLastStood] = FrameCounter;
        }
        if (e.PartCount < 1) {
            e.VX = 0;
            e.VY = 0;
            // The test is strictly above 100. If the last turret stood at frame 1000, it opens at
            // frame 1101, and it stays still in between.
            if (FrameCounter - w[kLastStood] > 100) Transform(e, index);
        }
    }
    // Runs whenever the opened flag is set, including the frame Transform set it.
    if (w[kOpened] != 0) SecondForm(e);
}
