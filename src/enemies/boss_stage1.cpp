// The stage-1 boss.
#include "enemies/behaviours.h"
#include "enemies/boss_slots_early.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "enemies/behaviour_kit.h"
#include "enemies/enemy_shots.h"
#include "records/effects.h"

using kit::Aim;
using kit::R;
using kit::Rnd;
using kit::Rndf;

// Stage-1 boss: drops in, sweeps sideways while bobbing, and runs a 200-frame cycle of silence,
// aimed fans and a downward double stream while its two cannons stand; rings once both are gone.
void UpdateStage1Boss(int32_t index, int32_t param) {
    using namespace stage1boss;
    // Only a call with param 0 moves or fires the boss; any other param returns with nothing
    // changed.
    if (param != 0) return;
    Enemy& e = Enemies[static_cast<size_t>(index)];
    auto& w = e.Work;
    // On its first frame the slots are cleared and it drops in at speed 25. The braking below runs
    // on the same frame, so VY reaches 0 at age 24 and age 25 starts the sweep.
    if (kit::Age(e) == 0) {
        w[kCycleFrame] = 0;
        w[kInPlace] = 0;
        e.VX = 0;
        e.VY = 25;
    }
    if (w[kInPlace] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            w[kInPlace] = 1;
            // Each direction is an even pick on Rnd(1, 10) above 5: sideways at 5, up or down at
            // 1.
            e.VX = Rnd(1, 10) > 5 ? -5.0f : 5.0f;
            e.VY = Rnd(1, 10) > 5 ? -1.0f : 1.0f;
        }
        // The cycle is held at 0 during the drop, so the increment at the end makes the first
        // sweeping frame cycle frame 1.
        w[kCycleFrame] = 0;
    } else {
        const float width = static_cast<float>(e.Width);
        if (FrameCounter % 2 == 0) {
            // Every second frame, within one body width of an edge, VX is pushed back by 1, up to
            // 5 the other way. From -5 that takes 10 pushes, so 20 frames.
            if (e.X < width && e.VX < 5) e.VX += 1;
            if (e.X > PlayfieldWidth - width && e.VX > -5) e.VX -= 1;
        }
        if (e.Y < static_cast<float>(e.Height) / 4 || e.Y > PlayfieldHeight / 2) e.VY = -e.VY;
        // With both cannons gone the cycle no longer picks the attack: rings of 12 to 16 ways
        // every 18 frames take its place.
        if (e.PartCount <= 0) {
            if (FrameCounter % 18 == 0) {
                const float speed = Rndf(6, 8);
                FireRing({.Kind = kShotSmall,
                          .X = e.X,
                          .Y = e.Y - 42,
                          .Speed = speed,
                          .Ways = Rnd(12, 16)});
            }
        } else if (w[kCycleFrame] >= 41 && w[kCycleFrame] <= 159) {
            // Cycle frames 41 to 159: every 25 frames, a five-way fan with shots 20 apart, centred
            // on the Aim angle from the muzzle at Y - 42 plus up to 15 either way.
            if (FrameCounter % 25 == 0) {
                const int32_t angle = R(Aim(e.X, e.Y - 42) + static_cast<float>(Rnd(-15, 15)));
                const float speed = Rndf(3, 8);
                FireFan({.Kind = kShotSmall,
                         .X = e.X,
                         .Y = e.Y - 42,
                         .Angle = angle,
                         .Speed = speed,
                         .Ways = 5,
                         .Spread = 20});
            }
        } else if (w[kCycleFrame] >= 160 && w[kCycleFrame] <= 199) {
            // Cycle frames 160 to 199: every fourth frame, two large shots at angle 90 from 8 left
            // and 7 right of the centre, at Y + 92.
            if (FrameCounter % 4 == 0) {
                FireShot(
                    {.Kind = kShotLarge, .X = e.X - 8, .Y = e.Y + 92, .Angle = 90, .Speed = 12});
                FireShot(
                    {.Kind = kShotLarge, .X = e.X + 7, .Y = e.Y + 92, .Angle = 90, .Speed = 12});
            }
        } else if (w[kCycleFrame] == 200) {
            // At 200 it is set back to 0 and the increment makes it 1, so frames 1 to 40 of each
            // cycle fire nothing.
            w[kCycleFrame] = 0;
        }
    }
    w[kCycleFrame] += 1;
}
