// The bosses of stages 3 and 4: long machines of forms and phases.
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

using kit::Aim;
using kit::R;
using kit::Rnd;
using kit::Rndf;
using kit::Wrap;
using phase::Step;

namespace {

// Plays the effect the given number of times in a row, so SoundTimes(2, 4) stacks four plays of
// effect 2 in one frame. Zero or negative times plays nothing.
void SoundTimes(int32_t effect, int32_t times) {
    for (int32_t i = 0; i < times; ++i)
        PlaySoundEffect(effect);
}

// A direction that may be reversed at random: the flag says whether it was.
void Flip(int32_t& flag, int32_t chanceInTen, float& v) {
    // The flag is cleared first, so it reports only this call's outcome. Draws below chanceInTen
    // reverse v, so 5 flips on draws 0 to 4.
    flag = 0;
    if (Rnd(0, 9) < chanceInTen) {
        v = -v;
        flag = 1;
    }
}

using late_boss::kFullHitPoints;
using late_boss::kTurnedOver;

// ---- Stage-3 boss --------------------------------------------------------------------------

void Boss202FormZero(Enemy& e, int32_t t, Step step) {
    // On the setup frame only part slots 0 to 3 are activated. The run frames below then hold the
    // body still until the part count reaches zero.
    if (step == Step::kSetUp) {
        for (int32_t s = 0; s < 4; ++s)
            kit::ActivateSlot(e, s);
        return;
    }
    e.VX = 0;
    e.VY = 0;
    // A part count of zero is the only way out of form 0. Shots are cleared before the hand-over
    // so none carry into form 1, which is entered with a delay of 50.
    if (e.PartCount == 0) {
        ClearEnemyShots();
        phase::Enter(e, stage3boss::kForm, t, 1, 50);
    }
}

void Boss202FormOne(Enemy& e, int32_t t, Step step) {
    auto& w = e.Work;
    // Setup makes the body vulnerable and starts a drift of 0.5 to 1.5 per frame, reversed half
    // the time. kDriftLeft records the direction so the edge checks below know which wall to
    // watch.
    if (step == Step::kSetUp) {
        e.State = kEnemyVulnerable;
        e.VX = Rndf(0.5f, 1.5f);
        Flip(w[stage3boss::kDriftLeft], 5, e.VX);
        w[stage3boss::kDriftFrom] = t;
        w[stage3boss::kDriftFor] = Rnd(50, 100);
        // Both spiral angles start at 90 and turn opposite ways by 10 per volley. They meet again
        // at 270 after 18 volleys, which is 36 frames.
        w[stage3boss::kSpiralClockwise] = 90;
        w[stage3boss::kSpiralAnticlockwise] = 90;
        w[stage3boss::kSwayLeft] = 0;
        w[stage3boss::kBodyHeight] = e.Height;
        SoundTimes(2, 2);
        return;
    }
    // The 40% test comes before movement and firing. With 1000 full hit points the form ends at
    // 400: the body stops, is shielded and form 2 follows after 50.
    if (e.HitPoints <= 0.4 * w[kFullHitPoints]) {
        ClearEnemyShots();
        e.VX = 0;
        e.VY = 0;
        e.State = kEnemyShielded;
        phase::Enter(e, stage3boss::kForm, t, 2, 50);
        return;
    }
    // A bounce only acts when the flag says the body is heading toward that wall. A body already
    // past the margin therefore reverses once instead of flipping every frame.
    if (w[stage3boss::kDriftLeft] == 0 && e.X > PlayfieldWidth - e.Width / 2.0) {
        e.VX = -e.VX;
        w[stage3boss::kDriftLeft] = 1;
    }
    if (w[stage3boss::kDriftLeft] != 0 && e.X < e.Width / 2.0) {
        e.VX = -e.VX;
        w[stage3boss::kDriftLeft] = 0;
    }
    // Once kDriftFor frames have passed, each frame has a 4 in 10 chance to nudge VX by up to 2
    // either way. The result is clamped to -2..2, the flag is rederived from the new sign so the
    // edge checks stay consistent, and a new wait of 50 to 100 frames starts.
    if (t - w[stage3boss::kDriftFrom] >= w[stage3boss::kDriftFor] && Rnd(0, 9) < 4) {
        e.VX += Rndf(-2, 2);
        if (e.VX > 2) e.VX = 2;
        if (e.VX < -2) e.VX = -2;
        w[stage3boss::kDriftLeft] = e.VX > 0 ? 0 : 1;
        w[stage3boss::kDriftFrom] = t;
        w[stage3boss::kDriftFor] = Rnd(50, 100);
    }
    // While upright the gun sits 57 above the body's centre; the turned-over sub-steps use +57.
    const float gunY = e.Y - 57;
    // Above 70% of full hit points a single random ring of 12 to 18 bullets fires every 8 frames.
    // Below that, 18-way burst rings every 35 frames and twin spirals every 2 frames take over.
    if (e.HitPoints > 0.7 * w[kFullHitPoints]) {
        if (FrameCounter % 8 == 0) {
            const float speed = Rndf(6, 8);
            const int32_t ways = Rnd(12, 18);
            FireRing({.Kind = 0, .X = e.X, .Y = gunY, .Speed = speed, .Ways = ways});
        }
    } else {
        if (FrameCounter % 35 == 0)
            FireRing(
                {.Kind = 0, .X = e.X, .Y = gunY, .Speed = 10, .Ways = 18, .Count = 4, .Step = 1});
        if (FrameCounter % 2 == 0) {
            FireShot({.Kind = 1,
                      .X = e.X,
                      .Y = gunY,
                      .Angle = w[stage3boss::kSpiralClockwise],
                      .Speed = 8});
            FireShot({.Kind = 1,
                      .X = e.X,
                      .Y = gunY,
                      .Angle = w[stage3boss::kSpiralAnticlockwise],
                      .Speed = 8});
            // Wrap keeps both angles in range as one climbs and the other falls by 10 per volley.
            w[stage3boss::kSpiralClockwise] = Wrap(w[stage3boss::kSpiralClockwise] + 10);
            w[stage3boss::kSpiralAnticlockwise] = Wrap(w[stage3boss::kSpiralAnticlockwise] - 10);
        }
    }
}

// Creates the turned-over form's four parts at fixed offsets from the body and stores their
// indices in PartSlots 0 to 3, so ActivateSlot can refer to them by number. Slots 2 and 3 start at
// 9999 hit points and drop to 100 only in form 2's fourth sub-step.
void Boss202SproutGuns(Enemy& e, int32_t index) {
    const float x = e.X;
    const float y = e.Y;
    e.PartSlots[0] = CreateEnemyPart({.Variant = 4,
                                      .X = x - 73,
                                      .Y = y + 62,
                                      .Owner = index,
                                      .HitPoints = 100,
                                      .ScoreValue = 600,
                                      .Held = 1});
    e.PartSlots[1] = CreateEnemyPart({.Variant = 5,
                                      .X = x + 72,
                                      .Y = y + 62,
                                      .Owner = index,
                                      .HitPoints = 100,
                                      .ScoreValue = 600,
                                      .Held = 1});
    e.PartSlots[2] = CreateEnemyPart({.Kind = 1,
                                      .Variant = 1,
                                      .X = x - 47,
                                      .Y = y + 12,
                                      .Owner = index,
                                      .HitPoints = 9999,
                                      .ScoreValue = 600,
                                      .Held = 1});
    e.PartSlots[3] = CreateEnemyPart({.Kind = 1,
                                      .X = x + 46,
                                      .Y = y + 11,
                                      .Owner = index,
                                      .HitPoints = 9999,
                                      .ScoreValue = 600,
                                      .Held = 1});
    // Four plays of effect 2, then one effect at each new part's offset.
    SoundTimes(2, 4);
    SpawnEffect(0, x - 73, y + 62, 0, 0);
    SpawnEffect(0, x + 72, y + 62, 0, 0);
    SpawnEffect(0, x - 47, y + 12, 0, 0);
    SpawnEffect(0, x + 46, y + 11, 0, 0);
    // The count is set directly rather than counted, and the sub-steps of form 2 wait for it to
    // fall to 2 and then 0.
    e.PartCount = 4;
}

// Setup resets the sub-step machine that form 2 keeps in its own kTurnStep slots, so it starts at
// sub-step 0. It also clears the guns-sprouted flag.
void Boss202FormTwo(Enemy& e, int32_t index, int32_t t, Step step) {
    auto& w = e.Work;
    if (step == Step::kSetUp) {
        w[stage3boss::kTurnStepNumber] = w[stage3boss::kTurnStepStart] =
            w[stage3boss::kTurnStepDelay] = w[stage3boss::kGunsSprouted] = 0;
        e.VX = 0;
        e.VY = 0;
        return;
    }
    const int32_t sub = w[stage3boss::kTurnStepNumber];
    // The sub-step's setup, run or wait state is read from its own phase slots, separate from the
    // form slots that dispatched here.
    const Step subStep = phase::StepOf(e, stage3boss::kTurnStep, t);
    const float halfH = e.Height / 2.0f;
    switch (sub) {
    case 0: // sink off the bottom
        if (subStep != Step::kRun) break;
        // Speed grows by 1 each frame until the body is fully below the bottom edge, at
        // PlayfieldHeight plus half its height.
        if (e.Y < PlayfieldHeight + halfH) {
            e.VY += 1;
        } else {
            e.VY = 0;
            phase::Enter(e, stage3boss::kTurnStep, t, 1, 40);
        }
        break;
    case 1: // rise through the screen turned over, sprouting new guns at mid-screen
        if (subStep == Step::kSetUp) {
            // Rising at 10 with kTurnedOver set, so shots now leave from 57 below the centre.
            e.VY = -10;
            w[kTurnedOver] = 1;
            SoundTimes(4, 2);
        } else if (subStep == Step::kRun) {
            if (e.Y > -halfH) {
                // Three random bullets per frame, of kind 0 or 1, at any angle and speed 4 to 8,
                // while the body is not yet above the top edge.
                for (int32_t i = 0; i < 3; ++i) {
                    const int32_t kind = Rnd(0, 1);
                    const int32_t angle = Rnd(0, 359);
                    const float speed = Rndf(4, 8);
                    FireShot(
                        {.Kind = kind, .X = e.X, .Y = e.Y + 57, .Angle = angle, .Speed = speed});
                }
                // kGunsSprouted stops the parts being created twice while Y stays within 10 of
                // mid-screen.
                if (std::fabs(e.Y - PlayfieldHeight / 2.0f) < 10 &&
                    w[stage3boss::kGunsSprouted] == 0) {
                    Boss202SproutGuns(e, index);
                    w[stage3boss::kGunsSprouted] = 1;
                }
            } else {
                e.VY = 0;
                phase::Enter(e, stage3boss::kTurnStep, t, 2, 40);
            }
        }
        break;
    case 2: // come down from the top and fight with the sweeping cannons
        if (subStep == Step::kSetUp) {
            e.VY = 1;
            w[stage3boss::kOnStation] = 0;
        } else if (subStep == Step::kRun) {
            // The body settles at Y -30, with most of it still above the top edge.
            if (e.Y >= -30) {
                e.VY = 0;
                w[stage3boss::kOnStation] = 1;
                // Restarted every frame, so the cannons keep turning full circles.
                kit::ActivateSlot(e, 0);
                kit::ActivateSlot(e, 1);
            }
            // kOnStation keeps the 5-way fan, fired every 50 frames, to frames after arrival.
            if (w[stage3boss::kOnStation] == 1 && FrameCounter % 50 == 0)
                FireFan({.Kind = 2,
                         .X = e.X,
                         .Y = e.Y + 57,
                         .Angle = 90,
                         .Speed = 6,
                         .Ways = 5,
                         .Spread = 30,
                         .Burst = -1});
            // Sub-step 3 starts once two of the four parts are gone.
            if (e.PartCount == 2) phase::Enter(e, stage3boss::kTurnStep, t, 3, 20);
        }
        break;
    case 3: // lower to 128, then sway with the turrets awake
        if (subStep == Step::kSetUp) {
            e.VY = 2;
            w[stage3boss::kOnStation] = 0;
            w[stage3boss::kTurretsWoken] = 0;
        } else if (subStep == Step::kRun) {
            // kTurretsWoken makes this arrival block run once. The sway starts at 2 per frame,
            // flipped half the time, and parts 2 and 3 are activated with hit points lowered from
            // 9999 to 100. A slot holding a negative index is skipped.
            if (e.Y >= 128 && w[stage3boss::kTurretsWoken] == 0) {
                e.VY = 0;
                w[stage3boss::kOnStation] = 1;
                e.VX = 2;
                Flip(w[stage3boss::kSwayLeft], 5, e.VX);
                for (int32_t s = 2; s <= 3; ++s) {
                    kit::ActivateSlot(e, s);
                    // The same on every difficulty.
                    if (e.PartSlots[s] >= 0) EnemyParts[e.PartSlots[s]].HitPoints = 100;
                }
                w[stage3boss::kTurretsWoken] = 1;
            }
            // Once on station, 18-way rings with Count 3 fire every 40 frames.
            if (w[stage3boss::kOnStation] == 1 && FrameCounter % 40 == 0)
                FireRing({.Kind = 0,
                          .X = e.X,
                          .Y = e.Y + 57,
                          .Speed = 8,
                          .Ways = 18,
                          .Count = 3,
                          .Step = 1});
            // This sway bounce follows form 1's edge check but at a fixed speed of 2.
            if (w[stage3boss::kSwayLeft] == 0 && e.X > PlayfieldWidth - e.Width / 2.0f) {
                e.VX = -2;
                w[stage3boss::kSwayLeft] = 1;
            }
            if (w[stage3boss::kSwayLeft] != 0 && e.X < e.Width / 2.0f) {
                e.VX = 2;
                w[stage3boss::kSwayLeft] = 0;
            }
        }
        // Watched from the sub-step's entry, through its delay.
        if (e.PartCount == 0) phase::Enter(e, stage3boss::kTurnStep, t, 4, 1);
        break;
    case 4:
        // Runs once the one-frame delay has passed. Shots are cleared and form 3 begins after 80.
        if (subStep != Step::kRun) break;
        ClearEnemyShots();
        e.VX = 0;
        e.VY = 0;
        phase::Enter(e, stage3boss::kForm, t, 3, 80);
        break;
    default:
        break;
    }
}

// Setup starts form 3 at its return step, with 50 frames for the first spell.
void Boss202FormThree(Enemy& e, int32_t t, Step step) {
    auto& w = e.Work;
    if (step == Step::kSetUp) {
        w[stage3boss::kReturnStep] = 0;
        w[stage3boss::kSpellLength] = 50;
        return;
    }
    const float halfH = e.Height / 2.0f;
    switch (w[stage3boss::kReturnStep]) {
    case 0: // climb off the top, then drop back in upright
        // The body accelerates upward by 1 per frame until it is above the top edge. There it is
        // turned upright and given a downward speed of 23, which the next step bleeds off by 1 per
        // frame, so it stops after 23 frames.
        if (e.Y > -halfH) {
            e.VY -= 1;
        } else {
            e.VY = 0;
            w[kTurnedOver] = 0;
            w[stage3boss::kReturnStep] = 1;
            e.VY = 23;
            PlaySoundEffect(4);
        }
        break;
    case 1:
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            // On arrival the body becomes vulnerable, and the first moving spell starts after a
            // 10-frame pause.
            e.State = kEnemyVulnerable;
            w[stage3boss::kReturnStep] = 2;
            w[stage3boss::kRoamUp] = 1;
            w[stage3boss::kInBarrage] = 0;
            w[stage3boss::kSpellFrom] = t;
            w[stage3boss::kSpellDelay] = 10;
            w[stage3boss::kSpellLeft] = w[stage3boss::kSpellLength];
        }
        break;
    case 2:
        if (w[stage3boss::kInBarrage] == 0) { // moving spell of kSpellLeft frames
            // Exactly kSpellDelay frames after kSpellFrom, a direction is picked: 3 across and 1
            // vertically, each reversed with a 4 in 10 chance. After that the spell counts down
            // once per frame.
            if (t - w[stage3boss::kSpellFrom] == w[stage3boss::kSpellDelay]) {
                e.VX = 3;
                Flip(w[stage3boss::kRoamLeft], 4, e.VX);
                e.VY = 1;
                Flip(w[stage3boss::kRoamUp], 4, e.VY);
            } else if (t - w[stage3boss::kSpellFrom] > w[stage3boss::kSpellDelay]) {
                // A spent spell stops the body and sets up a 60-frame barrage that starts after a
                // 5-frame pause.
                if (w[stage3boss::kSpellLeft] < 1) {
                    e.VX = 0;
                    e.VY = 0;
                    w[stage3boss::kInBarrage] = 1;
                    w[stage3boss::kSpellFrom] = t;
                    w[stage3boss::kSpellDelay] = 5;
                    w[stage3boss::kSpellLeft] = 60;
                } else {
                    // Horizontal bounces switch to speed 4, so only the first leg uses the initial
                    // 3.
                    if (w[stage3boss::kRoamLeft] == 0 && e.X > PlayfieldWidth - e.Width / 2.0f) {
                        e.VX = -4;
                        w[stage3boss::kRoamLeft] = 1;
                    }
                    if (w[stage3boss::kRoamLeft] != 0 && e.X < e.Width / 2.0f) {
                        e.VX = 4;
                        w[stage3boss::kRoamLeft] = 0;
                    }
                    // Vertical roaming is kept between half a body height from the top and a
                    // quarter height short of mid-screen.
                    if (w[stage3boss::kRoamUp] == 0 &&
                        e.Y > PlayfieldHeight / 2.0f - e.Height / 4.0f) {
                        e.VY = -1;
                        w[stage3boss::kRoamUp] = 1;
                    }
                    if (w[stage3boss::kRoamUp] != 0 && e.Y < halfH) {
                        e.VY = 1;
                        w[stage3boss::kRoamUp] = 0;
                    }
                    // A 5-way fan with Count 5 fires every 10 frames at the angle Aim gives from
                    // the gun's position, converted by R.
                    if (FrameCounter % 10 == 0) {
                        const float gunY = e.Y - 57;
                        FireFan({.Kind = 0,
                                 .X = e.X,
                                 .Y = gunY,
                                 .Angle = R(Aim(e.X, gunY)),
                                 .Speed = 12,
                                 .Ways = 5,
                                 .Spread = 25,
                                 .Count = 5,
                                 .Step = 1});
                    }
                    w[stage3boss::kSpellLeft] -= 1;
                }
            }
        } else if (t - w[stage3boss::kSpellFrom] >
                   w[stage3boss::kSpellDelay]) { // barrage of 60 frames
            // After a barrage the spell cycle restarts, and the next spell is 20 frames longer.
            // Lengths run 50, 70, … 250, then 270, where the below-260 test stops the growth.
            if (w[stage3boss::kSpellLeft] < 1) {
                w[stage3boss::kRoamUp] = 1;
                w[stage3boss::kInBarrage] = 0;
                w[stage3boss::kSpellFrom] = t;
                w[stage3boss::kSpellDelay] = 10;
                w[stage3boss::kSpellLeft] = w[stage3boss::kSpellLength];
                if (w[stage3boss::kSpellLength] < 260) w[stage3boss::kSpellLength] += 20;
            } else {
                // Each barrage frame fires three shots straight down: one from near the centre and
                // two from 30 pixels either side lower on the body. A random ring adds to these
                // every 8 frames.
                FireShot({.Kind = 4, .X = e.X, .Y = e.Y + 25, .Angle = 90, .Speed = 24});
                FireShot({.Kind = 3, .X = e.X - 30, .Y = e.Y + 114, .Angle = 90, .Speed = 15});
                FireShot({.Kind = 3, .X = e.X + 30, .Y = e.Y + 114, .Angle = 90, .Speed = 15});
                if (FrameCounter % 8 == 0) {
                    const int32_t ways = Rnd(12, 18);
                    FireRing({.Kind = 0, .X = e.X, .Y = e.Y - 57, .Speed = 8, .Ways = ways});
                }
                w[stage3boss::kSpellLeft] -= 1;
            }
        }
        break;
    default:
        break;
    }
}

// ---- Final boss ----------------------------------------------------------------------------

constexpr float kArmX = 135;
// The arms sit 135 to each side of the centre and 144 above or below it, depending on whether the
// body is turned over.
constexpr float kArmY = 144;

void EscortFromRight() {
    // Curving craft enter just above the top edge at a random x, 400 to 540 from the right. The
    // left-hand version uses 100 to 240 and Param 1.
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
    // dy is kArmY in phase 6, where the body is turned over, so shots come from below the centre.
    // Phase 7, upright, passes -kArmY.
    for (const float dx : {-kArmX, kArmX}) {
        const int32_t kind = Rnd(0, 2);
        const int32_t angle = Rnd(0, 359);
        const float speed = Rndf(4, 6);
        FireShot({.Kind = kind, .X = e.X + dx, .Y = e.Y + dy, .Angle = angle, .Speed = speed});
    }
}

// Inside a margin of half the width plus 32, VX is pushed toward the centre by step each frame
// until it reaches limit. With step 0.5 and limit 3 it takes 12 frames to turn -3 into 3.
void SoftEdgeTurn(Enemy& e, double step, double limit) {
    const float margin = e.Width / 2.0f + 32;
    if (e.X < margin && e.VX < limit) e.VX += step;
    if (e.X > PlayfieldWidth - margin && e.VX > -limit) e.VX -= step;
}

// A pair of parallel bullets along `angle`, 8 pixels either side of (x, y).
void ParallelPair(int32_t kind, float x, float y, int32_t angle, float speed) {
    // Offsets 90 either side of the heading put the two muzzles side by side, 16 apart.
    const Offset a = PolarOffset(angle + 90, 8);
    const Offset b = PolarOffset(angle - 90, 8);
    FireShot({.Kind = kind, .X = x + a.dx, .Y = y + a.dy, .Angle = angle, .Speed = speed});
    FireShot({.Kind = kind, .X = x + b.dx, .Y = y + b.dy, .Angle = angle, .Speed = speed});
}

void Boss203ShellRule(Enemy& e, int32_t t, float lx, float rx, float ay) {
    auto& w = e.Work;
    // Every 20 frames one arm fires a shell, alternating sides. The right arm fires between 90 and
    // 150 degrees, the left between 30 and 90, each at speed 4 to 6.
    if (t % 20 != 0) return;
    if (w[finalboss::kRightShellNext] != 0) {
        const int32_t angle = Rnd(90, 150);
        const float speed = Rndf(4, 6);
        FireShot({.Kind = 2, .X = rx, .Y = ay, .Angle = angle, .Speed = speed, .Burst = -1});
        w[finalboss::kRightShellNext] = 0;
    } else {
        const int32_t angle = Rnd(30, 90);
        const float speed = Rndf(4, 6);
        FireShot({.Kind = 2, .X = lx, .Y = ay, .Angle = angle, .Speed = speed, .Burst = -1});
        w[finalboss::kRightShellNext] = 1;
    }
}

void Boss203Sweep(Enemy& e, int32_t t, int32_t kind, float lx, float rx, float ay) {
    auto& w = e.Work;
    // Every second frame a parallel pair fires from the active arm at kSweepAngle. The left arm
    // turns the angle down by 20 and the right arm up by 20, wrapped into 0..359.
    if (t % 2 != 0) return;
    ParallelPair(kind, w[finalboss::kSweepOnRight] != 0 ? rx : lx, ay, w[finalboss::kSweepAngle],
                 6);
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
    // Starting from 90, the angle stays at 10 more than a multiple of 20, so it returns to exactly
    // 90 after 18 steps (36 frames). Only then does the sweep pass to the other arm, c.
    if (w[finalboss::kSweepAngle] == 90) w[finalboss::kSweepOnRight] = c;
}

void Boss203PhaseThree(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // h is compared as a fraction against the hit points stored in kFullHitPoints. Above 0.8 there
    // is a kind-0 sweep plus rings every 80 frames; above 0.6 a kind-1 sweep plus shells; above
    // 0.4 shells plus alternating aimed fans every 30; above 0.2 escorts and spinning twin
    // columns.
    const double h = phase::Strength(e, kFullHitPoints);
    // At 0.2 or below the band logic is skipped entirely. The body is shielded, stopped across,
    // and sent to phase 4.
    if (h <= 0.2) {
        e.State = kEnemyShielded;
        e.VX = 0;
        phase::Enter(e, finalboss::kPhase, t, 4, 1);
        return;
    }
    // The body drifts at up to 2 per frame and turns softly near the edges.
    SoftEdgeTurn(e, 0.1, 2);
    const float lx = e.X - kArmX;
    const float rx = e.X + kArmX;
    const float ay = e.Y - kArmY;
    if (h > 0.8) {
        Boss203Sweep(e, t, 0, lx, rx, ay);
        if (t % 80 == 0) {
            FireRing({.Kind = 1, .X = lx, .Y = ay, .Speed = 8, .Ways = 15, .Count = 3, .Step = 2});
            FireRing({.Kind = 1, .X = rx, .Y = ay, .Speed = 8, .Ways = 15, .Count = 3, .Step = 2});
        }
    } else if (h > 0.6) {
        Boss203Sweep(e, t, 1, lx, rx, ay);
        Boss203ShellRule(e, t, lx, rx, ay);
    } else if (h > 0.4) {
        Boss203ShellRule(e, t, lx, rx, ay);
        if (t % 30 == 0) {
            if (w[finalboss::kRightFanNext] != 0) {
                FireFan({.Kind = 6,
                         .X = rx,
                         .Y = ay,
                         .Angle = R(Aim(rx, ay)),
                         .Speed = 8,
                         .Ways = 7,
                         .Spread = 20});
                w[finalboss::kRightFanNext] = 0;
            } else {
                FireFan({.Kind = 6,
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
        if (t % 30 == 0) {
            if (w[finalboss::kRightEscortNext] != 0) {
                EscortFromRight();
            } else {
                EscortFromLeft();
            }
            // Escorts alternate sides every 30 frames, one craft at a time.
            w[finalboss::kRightEscortNext] = w[finalboss::kRightEscortNext] != 0 ? 0 : 1;
        }
        if (t % 6 == 0) {
            // The right arm fires opposite the left. An angle of 90 gives 270, and 270 gives 450
            // minus 360, which is 90.
            int32_t m = w[finalboss::kColumnAngle] + 180;
            if (m > 359) m -= 360;
            for (const auto& [ax, angle] :
                 {std::pair{lx, w[finalboss::kColumnAngle]}, std::pair{rx, m}}) {
                const Offset a = PolarOffset(angle + 90, 8);
                const Offset b = PolarOffset(angle - 90, 8);
                FireColumn({.Kind = 1,
                            .X = ax + a.dx,
                            .Y = ay + a.dy,
                            .Angle = angle,
                            .Speed = 6,
                            .Count = 3,
                            .Step = 1});
                FireColumn({.Kind = 1,
                            .X = ax + b.dx,
                            .Y = ay + b.dy,
                            .Angle = angle,
                            .Speed = 6,
                            .Count = 3,
                            .Step = 1});
            }
            // kColumnTurn is fixed at setup as +20 or -20, so the columns spin one way for the
            // whole band, one step every 6 frames.
            w[finalboss::kColumnAngle] =
                Wrap(w[finalboss::kColumnAngle] + w[finalboss::kColumnTurn]);
        }
    }
}

// Four hull x offsets, two on each side of the centre, shared by both volleys.
constexpr float kHullOffsets[4] = {-61, -77, 61, 77};

// Fired once as the turned-over body comes down from the top. It sends eight-bullet columns
// straight down from both arms and from four hull points on the lower edge, plus a fan from each
// arm.
void Boss203DownwardVolley(const Enemy& e) {
    for (const float dx : {-kArmX, kArmX})
        FireColumn({.Kind = 2,
                    .X = e.X + dx,
                    .Y = e.Y + kArmY,
                    .Angle = 90,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float o : kHullOffsets)
        FireColumn({.Kind = 1,
                    .X = e.X + o,
                    .Y = e.Y + e.Height / 2.0f,
                    .Angle = 90,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float dx : {-kArmX, kArmX})
        FireFan({.Kind = 2,
                 .X = e.X + dx,
                 .Y = e.Y + kArmY,
                 .Angle = 90,
                 .Speed = 8,
                 .Ways = 5,
                 .Spread = 30,
                 .Burst = -1});
}

// The matching volley for the body rising upright from the bottom. Everything fires at 270 from
// the arm tops and the hull's upper edge, with 9-way fans at Count 3.
void Boss203UpwardVolley(const Enemy& e) {
    for (const float dx : {-kArmX, kArmX})
        FireColumn({.Kind = 2,
                    .X = e.X + dx,
                    .Y = e.Y - kArmY,
                    .Angle = 270,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float o : kHullOffsets)
        FireColumn({.Kind = 1,
                    .X = e.X + o,
                    .Y = e.Y - e.Height / 2.0f,
                    .Angle = 270,
                    .Speed = 12,
                    .Count = 8,
                    .Step = 1});
    for (const float dx : {-kArmX, kArmX})
        FireFan({.Kind = 2,
                 .X = e.X + dx,
                 .Y = e.Y - kArmY,
                 .Angle = 270,
                 .Speed = 8,
                 .Ways = 9,
                 .Spread = 15,
                 .Count = 3,
                 .Step = 1});
}

// Runs on each phase's setup frame, chosen by kPhaseNumber. It sets the speeds, positions, shield
// state and counters that the matching case in Boss203Run relies on.
void Boss203SetUp(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    switch (w[finalboss::kPhaseNumber]) {
    case 1:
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
        // Rnd(2, 12) > 5 picks -20 for draws 6 to 12 and +20 for draws 2 to 5, so the split is
        // uneven. The same test picks the drift sign on the next line.
        w[finalboss::kColumnTurn] = Rnd(2, 12) > 5 ? -20 : 20;
        e.VX = Rnd(2, 12) > 5 ? -2.0f : 2.0f;
        break;
    case 4:
        e.VY = 12;
        break;
    case 5:
        w[finalboss::kRainFrom] = t;
        break;
    case 6:
        w[kTurnedOver] = 1;
        e.VY = 10;
        SoundTimes(4, 2);
        break;
    case 7:
        w[kTurnedOver] = 0;
        e.VY = -10;
        SoundTimes(2, 2);
        SoundTimes(4, 2);
        break;
    case 8:
        PlayerShip.EngineFlame = 0;
        break;
    case 9:
        w[finalboss::kVolleyFired] = 0;
        w[kTurnedOver] = 1;
        // The body is placed just above the top edge and dives in at 18. Phase 9 slows it by 0.5
        // per frame, so it stops after 36 frames.
        e.Y = -halfH;
        e.VY = 18;
        break;
    case 10:
    case 13:
        // Phases 10 and 13 share setup. Only phase 10 makes the body vulnerable, and
        // kRightFiresNext makes phase 10 fire left first and phase 13 right first.
        if (w[finalboss::kPhaseNumber] == 10) e.State = kEnemyVulnerable;
        w[finalboss::kRightFiresNext] = w[finalboss::kPhaseNumber] == 10 ? 0 : 1;
        e.VX = Rnd(2, 12) > 5 ? -3.0f : 3.0f;
        w[finalboss::kFightFrom] = t;
        break;
    case 11:
        e.State = kEnemyShielded;
        // Phase 11 restarts from just above the top edge wherever phase 10 left the body.
        e.Y = -halfH;
        e.VY = 10;
        SoundTimes(4, 2);
        break;
    case 12:
        w[finalboss::kVolleyFired] = 0;
        w[kTurnedOver] = 0;
        // The body is placed just below the bottom edge, rising at 12. Phase 12 slows it by 0.5
        // per frame, so it stops after 24 frames.
        e.Y = PlayfieldHeight + halfH;
        e.VY = -12;
        break;
    case 14:
        // Phase 14 likewise restarts from just below the bottom edge, rising at 10.
        e.Y = PlayfieldHeight + halfH;
        e.VY = -10;
        SoundTimes(4, 2);
        break;
    default:
        break;
    }
}

// Runs every frame after a phase's setup until it enters the next phase. Phases 0 to 8 follow each
// other in order; after that 9 to 14 repeat, with 14 handing back to 9.
void Boss203Run(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    const float lx = e.X - kArmX;
    const float rx = e.X + kArmX;
    switch (w[finalboss::kPhaseNumber]) {
    case 0: // rise through the screen from below
        // Phase 0 rises at the -16 given on the first frame until the body is above the top edge.
        if (e.Y <= -halfH) {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 1, 30);
        }
        break;
    case 1: // sink back in from the top and settle
        if (e.VY > 0) {
            // Phase 1 starts at 8.5 and loses 0.1 per frame, so it settles in about 85 frames.
            AddInDouble(e.VY, -0.1);
        } else {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 2, 10);
        }
        break;
    case 2:
        // The body shields at 90% and waits 100 frames before phase 3.
        if (phase::Strength(e, kFullHitPoints) <= 0.9) {
            e.State = kEnemyShielded;
            phase::Enter(e, finalboss::kPhase, t, 3, 100);
            break;
        }
        // Every 10 frames a random ring fires from one arm, switching arms each time. Every 50
        // frames two escorts arrive, one from each side.
        if (t % 10 == 0) {
            const float ax = w[finalboss::kRightFiresNext] != 0 ? rx : lx;
            const float speed = static_cast<float>(Rnd(4, 6));
            const int32_t ways = Rnd(12, 18);
            FireRing({.Kind = 2, .X = ax, .Y = e.Y - kArmY, .Speed = speed, .Ways = ways});
            w[finalboss::kRightFiresNext] = w[finalboss::kRightFiresNext] != 0 ? 0 : 1;
        }
        if (t % 50 == 0) {
            EscortFromLeft();
            EscortFromRight();
        }
        break;
    case 3:
        Boss203PhaseThree(e, t);
        break;
    case 4: // swing down a little, then up off the top
        if (e.Y > -halfH) {
            // VY starts at 12 from setup and loses 0.2 per frame. The body first moves down, then
            // after 60 frames climbs until it is above the top.
            AddInDouble(e.VY, -0.2);
        } else {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 5, 10);
        }
        break;
    case 5: { // rain from the top edge, denser every 100 frames
        // d counts frames since the rain began. The gap between shots is 6 frames for d 0 to 99, 4
        // for 100 to 199 and 2 for 200 to 299, and phase 6 starts at 300. The modulo is taken on
        // t, not d.
        const int32_t d = t - w[finalboss::kRainFrom];
        if (d >= 300) {
            phase::Enter(e, finalboss::kPhase, t, 6, 10);
            break;
        }
        const int32_t every = d <= 99 ? 6 : d <= 199 ? 4 : 2;
        if (t % every == 0)
            FireShot({.Kind = 6, .X = Rndf(40, 600), .Y = 0, .Angle = 90, .Speed = 12});
        break;
    }
    case 6: // dive through the screen turned over
        RandomArmShots(e, kArmY);
        // The dive ends once the body is 48 pixels past the point where it leaves the bottom edge.
        if (e.Y > PlayfieldHeight + halfH + 48) {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 7, 1);
        }
        break;
    case 7: // climb back up through it upright
        RandomArmShots(e, -kArmY);
        if (e.Y < -halfH) {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 8, 70);
        }
        break;
    case 8: // the stars slow, stop and run backward
        // Star speed falls by 0.5 every 6 frames until it is -4 or less.
        if (StarSpeed > -4) {
            if (t % 6 == 0) StarSpeed -= 0.5;
        } else {
            phase::Enter(e, finalboss::kPhase, t, 9, 10);
        }
        break;
    case 9:
        // The volley fires once, on the first frame the body's lower edge is more than 32 pixels
        // onto the screen. kVolleyFired, cleared in setup, blocks repeats.
        if (w[finalboss::kVolleyFired] == 0 && e.Y + halfH - 32 > 0) {
            Boss203DownwardVolley(e);
            w[finalboss::kVolleyFired] = 1;
        }
        if (e.VY > 0) {
            e.VY -= 0.5;
        } else {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 10, 100);
        }
        break;
    case 10:
        // A 300-frame fight with soft turns at speed 3. Columns fire down from both arms every 40
        // frames, and kind-10 rings alternate 148 to each side every 20.
        SoftEdgeTurn(e, 0.5, 3);
        if (t % 40 == 0) {
            FireColumn({.Kind = 2,
                        .X = lx,
                        .Y = e.Y + kArmY,
                        .Angle = 90,
                        .Speed = 8,
                        .Count = 5,
                        .Step = 1});
            FireColumn({.Kind = 2,
                        .X = rx,
                        .Y = e.Y + kArmY,
                        .Angle = 90,
                        .Speed = 8,
                        .Count = 5,
                        .Step = 1});
        }
        if (t % 20 == 0) {
            if (w[finalboss::kRightFiresNext] != 0) {
                FireRing({.Kind = 10, .X = e.X + 148, .Y = e.Y, .Speed = 6, .Ways = 10});
                w[finalboss::kRightFiresNext] = 0;
            } else {
                FireRing({.Kind = 10, .X = e.X - 148, .Y = e.Y, .Speed = 6, .Ways = 10});
                w[finalboss::kRightFiresNext] = 1;
            }
        }
        // kFightFrom was set in setup. After 300 frames VY becomes -3 for phase 11's 100-frame
        // delay, and phase 11's setup then repositions the body above the top.
        if (t - w[finalboss::kFightFrom] > 299) {
            e.VX = 0;
            e.VY = -3;
            phase::Enter(e, finalboss::kPhase, t, 11, 100);
        }
        break;
    case 11:
        // Every 6 frames two fans fire from 39 either side of the centre and 158 below it while
        // the body falls through.
        if (t % 6 == 0) {
            FireFan({.Kind = 1,
                     .X = e.X - 39,
                     .Y = e.Y + 158,
                     .Angle = 180,
                     .Speed = 8,
                     .Ways = 7,
                     .Spread = 20,
                     .Count = 3,
                     .Step = 1});
            FireFan({.Kind = 1,
                     .X = e.X + 39,
                     .Y = e.Y + 158,
                     .Speed = 8,
                     .Ways = 7,
                     .Spread = 20,
                     .Count = 3,
                     .Step = 1});
        }
        if (e.Y > PlayfieldHeight + halfH + 48) {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 12, 80);
        }
        break;
    case 12:
        // The upward volley fires once the body's top edge is more than 32 pixels above the bottom
        // of the screen.
        if (w[finalboss::kVolleyFired] == 0 && PlayfieldHeight > e.Y - halfH + 32) {
            Boss203UpwardVolley(e);
            w[finalboss::kVolleyFired] = 1;
        }
        if (e.VY < 0) {
            e.VY += 0.5;
        } else {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 13, 80);
        }
        break;
    case 13:
        SoftEdgeTurn(e, 0.5, 3);
        // Phase 13 is the upright counterpart of phase 10. Slow kind-9 shots rise from both arm
        // tops every 80 frames and 15-way rings fire every 40, for 300 frames from kFightFrom.
        if (t % 80 == 0) {
            FireShot({.Kind = 9, .X = lx, .Y = e.Y - kArmY, .Angle = 270, .Speed = 2});
            FireShot({.Kind = 9, .X = rx, .Y = e.Y - kArmY, .Angle = 270, .Speed = 2});
        }
        if (t % 40 == 0) {
            FireRing({.Kind = 2, .X = lx, .Y = e.Y - kArmY, .Speed = 6, .Ways = 15});
            FireRing({.Kind = 2, .X = rx, .Y = e.Y - kArmY, .Speed = 6, .Ways = 15});
        }
        if (t - w[finalboss::kFightFrom] > 299) {
            e.VX = 0;
            // The body leaves with VY 1.5 until phase 14's setup moves it below the bottom edge.
            e.VY = 1.5f;
            phase::Enter(e, finalboss::kPhase, t, 14, 100);
        }
        break;
    case 14:
        // Fans fire from 158 above the centre while the body rises. Once it is above the top, the
        // cycle returns to phase 9.
        if (t % 6 == 0) {
            FireFan({.Kind = 1,
                     .X = e.X - 39,
                     .Y = e.Y - 158,
                     .Angle = 180,
                     .Speed = 8,
                     .Ways = 7,
                     .Spread = 20,
                     .Count = 3,
                     .Step = 1});
            FireFan({.Kind = 1,
                     .X = e.X + 39,
                     .Y = e.Y - 158,
                     .Speed = 8,
                     .Ways = 7,
                     .Spread = 20,
                     .Count = 3,
                     .Step = 1});
        }
        if (e.Y < -halfH) {
            e.VY = 0;
            phase::Enter(e, finalboss::kPhase, t, 9, 80);
        }
        break;
    default:
        break;
    }
}

} // namespace

void UpdateBoss202(int32_t index, int32_t param) {
    // Only param 0 does anything here.
    if (param != 0) return;
    Enemy& e = Enemies[index];
    auto& w = e.Work;
    const int32_t t = kit::Age(e);
    // On the first frame the body enters moving down at 23, slowed by 1 per frame, and form 0
    // begins 20 frames after it stops. kFullHitPoints keeps the starting hit points for the form
    // thresholds.
    if (t == 0) {
        e.VX = 0;
        e.VY = 23;
        w[stage3boss::kEntered] = w[stage3boss::kFormNumber] = w[stage3boss::kFormStart] =
            w[stage3boss::kFormDelay] = 0;
        w[kFullHitPoints] = e.HitPoints;
        w[kTurnedOver] = 0;
    }
    if (w[stage3boss::kEntered] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            w[stage3boss::kEntered] = 1;
            phase::Enter(e, stage3boss::kForm, t, 0, 20);
        }
        return;
    }
    // The form's step decides the dispatch: nothing runs during its delay, and afterwards the form
    // function gets setup and run calls.
    const Step step = phase::StepOf(e, stage3boss::kForm, t);
    if (step == Step::kWait) return;
    switch (w[stage3boss::kFormNumber]) {
    case 0:
        Boss202FormZero(e, t, step);
        break;
    case 1:
        Boss202FormOne(e, t, step);
        break;
    case 2:
        Boss202FormTwo(e, index, t, step);
        break;
    case 3:
        Boss202FormThree(e, t, step);
        break;
    default:
        break;
    }
}

void UpdateBoss203(int32_t index, int32_t param) {
    if (param != 0) return;
    Enemy& e = Enemies[index];
    const int32_t t = kit::Age(e);
    // On the first frame phase 0 is entered with a 1-frame delay, the body starts rising at 16,
    // and the full hit points are stored for phase::Strength.
    if (t == 0) {
        e.VX = 0;
        e.VY = -16;
        phase::Enter(e, finalboss::kPhase, 0, 0, 1);
        e.Work[kFullHitPoints] = e.HitPoints;
    }
    // Each frame either runs the current phase's setup, runs its run step, or does nothing while a
    // delay lasts.
    switch (phase::StepOf(e, finalboss::kPhase, t)) {
    case Step::kSetUp:
        Boss203SetUp(e, t);
        break;
    case Step::kRun:
        Boss203Run(e, t);
        break;
    case Step::kWait:
        break;
    }
}
