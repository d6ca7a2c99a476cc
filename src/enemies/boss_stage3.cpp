// The stage-3 boss: four forms, each a machine of its own steps.
#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "enemies/behaviours.h"
#include "enemies/boss_slots_late.h"
#include "enemies/enemy_shots.h"
#include "enemies/part_kinds.h"
#include "enemies/parts.h"
#include "enemies/phase_machine.h"
#include "records/effects.h"

#include <cmath>

using kit::Aim;
using kit::R;
using kit::Rnd;
using kit::Rndf;
using kit::SoundTimes;
using kit::Wrap;
using stage3boss::Form;
using stage3boss::ReturnStep;
using stage3boss::TurnOverStep;

namespace {

// A direction that may be reversed at random: the flag says whether it was.
void Flip(int32_t& flag, int32_t chanceInTen, float& v) {
    // The flag is always overwritten. It is 1 only if this call reversed v, which happens when
    // Rnd(0, 9) falls below chanceInTen.
    flag = 0;
    if (Rnd(0, 9) < chanceInTen) {
        v = -v;
        flag = 1;
    }
}

using late_boss::kFullHitPoints;
using late_boss::kTurnedOver;

// Stores the form, its start age and its delay in w1..w3 through phase::Enter. phase::Run then
// picks up the new form.
void EnterForm(Enemy& e, int32_t age, Form next, int32_t delay) {
    phase::Enter(e, stage3boss::kForm, age, next, delay);
}
// The step machine uses w4..w6, the same slots form 1 uses for its drift. It is entered only in
// form 2, after the drift has stopped.
void EnterTurnOverStep(Enemy& e, int32_t age, TurnOverStep next, int32_t delay) {
    phase::Enter(e, stage3boss::kTurnStep, age, next, delay);
}

// Held by guns: the four guns wake and hold it still until they are all gone.
void HeldByGunsSetUp(Enemy& e, int32_t) {
    // Wakes the parts in slots 0 to 3, the two cannons and the two turrets.
    for (int32_t s = 0; s < stage3boss::part::kCount; ++s)
        kit::ActivateSlot(e, s);
}
// VX and VY are zeroed every frame. Once no part is left, the shots on screen are cleared and form
// 1 follows after 50 frames.
void HeldByGuns(Enemy& e, int32_t t) {
    e.VX = 0;
    e.VY = 0;
    if (e.PartCount == 0) {
        ClearEnemyShots();
        EnterForm(e, t, Form::kDriftAndSpirals, 50);
    }
}

// Drift and spirals: open, drifting at random between the edges, firing rings and then
// spirals, down to 40% of its strength.
void DriftAndSpiralsSetUp(Enemy& e, int32_t t) {
    auto& w = e.Work;
    e.State = kEnemyVulnerable;
    // It drifts at 0.5 to 1.5, and Flip turns it left at random. kDriftLeft then records that
    // direction for the edge tests.
    e.VX = Rndf(0.5f, 1.5f);
    Flip(w[stage3boss::kDriftLeft], 5, e.VX);
    w[stage3boss::kDriftFrom] = t;
    w[stage3boss::kDriftFor] = Rnd(50, 100);
    w[stage3boss::kSpiralClockwise] = 90;
    w[stage3boss::kSpiralAnticlockwise] = 90;
    w[stage3boss::kSwayLeft] = 0;
    w[stage3boss::kBodyHeight] = e.Height;
    SoundTimes(kSoundBlast, 2);
}
void DriftAndSpirals(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // The threshold uses the hit points stored on the first frame. With 1000 at the start, it
    // turns over at 400 or below. The return keeps this frame from firing.
    if (e.HitPoints <= 0.4 * w[kFullHitPoints]) {
        ClearEnemyShots();
        e.VX = 0;
        e.VY = 0;
        e.State = kEnemyShielded;
        EnterForm(e, t, Form::kTurnOver, 50);
        return;
    }
    // The flag lets each edge reverse the drift once, on the first frame past half a body width.
    // Without it, VX would flip back and forth while it is still outside.
    if (w[stage3boss::kDriftLeft] == 0 && e.X > PlayfieldWidth - e.Width / 2.0) {
        e.VX = -e.VX;
        w[stage3boss::kDriftLeft] = 1;
    }
    if (w[stage3boss::kDriftLeft] != 0 && e.X < e.Width / 2.0) {
        e.VX = -e.VX;
        w[stage3boss::kDriftLeft] = 0;
    }
    // After kDriftFor frames, each frame Rnd(0, 9) below 4 lets VX shift by up to 2 either way,
    // clamped to ±2. The flag then follows the new sign, and a fresh hold of 50 to 100 frames
    // begins.
    if (t - w[stage3boss::kDriftFrom] >= w[stage3boss::kDriftFor] && Rnd(0, 9) < 4) {
        e.VX += Rndf(-2, 2);
        if (e.VX > 2) e.VX = 2;
        if (e.VX < -2) e.VX = -2;
        w[stage3boss::kDriftLeft] = e.VX > 0 ? 0 : 1;
        w[stage3boss::kDriftFrom] = t;
        w[stage3boss::kDriftFor] = Rnd(50, 100);
    }
    // Every attack in this form fires from Y - 57.
    const float gunY = e.Y - 57;
    // Above 70% of its starting strength it fires only rings of 12 to 18 ways every 8 frames. From
    // there down to 40% it fires four-ring bursts every 35 frames and twin spirals every second
    // frame.
    if (e.HitPoints > 0.7 * w[kFullHitPoints]) {
        if (FrameCounter % 8 == 0) {
            const float speed = Rndf(6, 8);
            const int32_t ways = Rnd(12, 18);
            FireRing({.Kind = kShotSmall, .X = e.X, .Y = gunY, .Speed = speed, .Ways = ways});
        }
    } else {
        if (FrameCounter % 35 == 0)
            FireRing({.Kind = kShotSmall,
                      .X = e.X,
                      .Y = gunY,
                      .Speed = 10,
                      .Ways = 18,
                      .Count = 4,
                      .Step = 1});
        if (FrameCounter % 2 == 0) {
            FireShot({.Kind = kShotLarge,
                      .X = e.X,
                      .Y = gunY,
                      .Angle = w[stage3boss::kSpiralClockwise],
                      .Speed = 8});
            FireShot({.Kind = kShotLarge,
                      .X = e.X,
                      .Y = gunY,
                      .Angle = w[stage3boss::kSpiralAnticlockwise],
                      .Speed = 8});
            // The spirals turn by +10 and -10 each pair of shots, so each makes a full turn in 36
            // pairs, or 72 frames.
            w[stage3boss::kSpiralClockwise] = Wrap(w[stage3boss::kSpiralClockwise] + 10);
            w[stage3boss::kSpiralAnticlockwise] = Wrap(w[stage3boss::kSpiralAnticlockwise] - 10);
        }
    }
}

// Fills all four part slots at fixed offsets from its centre. The cannons get 100 hit points; the
// turrets get 9999 until step 3 lowers them. All four are Held.
void SproutGuns(Enemy& e, int32_t index) {
    const float x = e.X;
    const float y = e.Y;
    e.PartSlots[stage3boss::part::kLeftCannon] = CreateEnemyPart({.Variant = 4,
                                                                  .X = x - 73,
                                                                  .Y = y + 62,
                                                                  .Owner = index,
                                                                  .HitPoints = 100,
                                                                  .ScoreValue = 600,
                                                                  .Held = 1});
    e.PartSlots[stage3boss::part::kRightCannon] = CreateEnemyPart({.Variant = 5,
                                                                   .X = x + 72,
                                                                   .Y = y + 62,
                                                                   .Owner = index,
                                                                   .HitPoints = 100,
                                                                   .ScoreValue = 600,
                                                                   .Held = 1});
    e.PartSlots[stage3boss::part::kLeftTurret] = CreateEnemyPart({.Kind = kPartTwinTurret,
                                                                  .Variant = 1,
                                                                  .X = x - 47,
                                                                  .Y = y + 12,
                                                                  .Owner = index,
                                                                  .HitPoints = 9999,
                                                                  .ScoreValue = 600,
                                                                  .Held = 1});
    e.PartSlots[stage3boss::part::kRightTurret] = CreateEnemyPart({.Kind = kPartTwinTurret,
                                                                   .X = x + 46,
                                                                   .Y = y + 11,
                                                                   .Owner = index,
                                                                   .HitPoints = 9999,
                                                                   .ScoreValue = 600,
                                                                   .Held = 1});
    SoundTimes(kSoundBlast, 4);
    SpawnEffect(kEffectSmallBlast, x - 73, y + 62, 0, 0);
    SpawnEffect(kEffectSmallBlast, x + 72, y + 62, 0, 0);
    SpawnEffect(kEffectSmallBlast, x - 47, y + 12, 0, 0);
    SpawnEffect(kEffectSmallBlast, x + 46, y + 11, 0, 0);
    // PartCount is set to 4 by hand. Step 2 moves on when it falls to 2, and step 3 when it falls
    // to 0.
    e.PartCount = 4;
}

// Turn-over, step 0: sink off the bottom.
void SinkOffTheBottom(Enemy& e, int32_t t) {
    // It gains 1 of downward speed each frame until its centre is half its height below the
    // playfield, then rests 40 frames before rising.
    const float halfH = e.Height / 2.0f;
    if (e.Y < PlayfieldHeight + halfH) {
        e.VY += 1;
    } else {
        e.VY = 0;
        EnterTurnOverStep(e, t, TurnOverStep::kRiseTurnedOver, 40);
    }
}

// Turn-over, step 1: rise through the screen turned over, sprouting new guns at mid-screen.
void RiseTurnedOverSetUp(Enemy& e, int32_t) {
    // Rises at a steady 10 a frame. The turned-over flag stays 1 until the last stand turns it
    // upright.
    e.VY = -10;
    e.Work[kTurnedOver] = 1;
    SoundTimes(kSoundEngineFlame, 2);
}
void RiseTurnedOver(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    // Until it is half its height above the top, it fires three shots a frame, each of kind 0 or 1
    // at any angle, from Y + 57.
    if (e.Y > -halfH) {
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t kind = Rnd(0, 1);
            const int32_t angle = Rnd(0, 359);
            const float speed = Rndf(4, 8);
            FireShot({.Kind = kind, .X = e.X, .Y = e.Y + 57, .Angle = angle, .Speed = speed});
        }
        // At 10 a frame it crosses the 20-unit window around mid-screen in two frames at most. The
        // flag keeps the guns to a single sprouting.
        if (std::fabs(e.Y - PlayfieldHeight / 2.0f) < 10 && w[stage3boss::kGunsSprouted] == 0) {
            // The boss's own index is passed so the new parts take it as their owner.
            SproutGuns(e, kit::IndexOf(e));
            w[stage3boss::kGunsSprouted] = 1;
        }
    } else {
        // Off the top: it stops, and the cannon fight starts after 40 frames.
        e.VY = 0;
        EnterTurnOverStep(e, t, TurnOverStep::kFightWithCannons, 40);
    }
}

// Turn-over, step 2: come down from the top and fight with the sweeping cannons.
void FightWithCannonsSetUp(Enemy& e, int32_t) {
    // Comes back down at 1 a frame from above the top.
    e.VY = 1;
    e.Work[stage3boss::kOnStation] = 0;
}
void FightWithCannons(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // From Y of -30 on it stops and holds there. Both cannons are reactivated on every frame at
    // that height.
    if (e.Y >= -30) {
        e.VY = 0;
        w[stage3boss::kOnStation] = 1;
        // Restarted every frame, so the cannons keep turning full circles.
        kit::ActivateSlot(e, stage3boss::part::kLeftCannon);
        kit::ActivateSlot(e, stage3boss::part::kRightCannon);
    }
    // Every 50 frames on station, a five-way shell fan at angle 90 with shots 30 apart.
    if (w[stage3boss::kOnStation] == 1 && FrameCounter % 50 == 0)
        FireFan({.Kind = kShotShell,
                 .X = e.X,
                 .Y = e.Y + 57,
                 .Angle = 90,
                 .Speed = 6,
                 .Ways = 5,
                 .Spread = 30,
                 .Burst = -1});
    // Checked every frame, even before it reaches its station.
    if (e.PartCount == 2) EnterTurnOverStep(e, t, TurnOverStep::kSwayWithTurrets, 20);
}

// Turn-over, step 3: lower to 128, then sway with the turrets awake. Their loss is watched from
// the step's entry on, through its delay.
void WatchTurrets(Enemy& e, int32_t t) {
    // Called from the step's set-up, from each frame of the step, and from its row's fourth entry
    // during the step's delay. Step 4 follows one frame after the count reaches 0.
    if (e.PartCount == 0) EnterTurnOverStep(e, t, TurnOverStep::kTurretsGone, 1);
}
void SwayWithTurretsSetUp(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // Descends at 2 a frame toward 128.
    e.VY = 2;
    w[stage3boss::kOnStation] = 0;
    w[stage3boss::kTurretsWoken] = 0;
    WatchTurrets(e, t);
}
void SwayWithTurrets(Enemy& e, int32_t t) {
    auto& w = e.Work;
    // Runs once, the first frame at or below 128: it stops, sways at 2 toward a random side, wakes
    // both turrets and lowers their hit points from 9999 to 100.
    if (e.Y >= 128 && w[stage3boss::kTurretsWoken] == 0) {
        e.VY = 0;
        w[stage3boss::kOnStation] = 1;
        e.VX = 2;
        Flip(w[stage3boss::kSwayLeft], 5, e.VX);
        for (const int32_t s : {stage3boss::part::kLeftTurret, stage3boss::part::kRightTurret}) {
            kit::ActivateSlot(e, s);
            // The same on every difficulty.
            if (e.PartSlots[s] >= 0) EnemyParts[e.PartSlots[s]].HitPoints = 100;
        }
        w[stage3boss::kTurretsWoken] = 1;
    }
    // Every 40 frames on station, a burst of three rings of 18 ways from Y + 57.
    if (w[stage3boss::kOnStation] == 1 && FrameCounter % 40 == 0)
        FireRing({.Kind = kShotSmall,
                  .X = e.X,
                  .Y = e.Y + 57,
                  .Speed = 8,
                  .Ways = 18,
                  .Count = 3,
                  .Step = 1});
    // The same edge bounce as the drift, but VX is set straight to ±2 rather than negated.
    if (w[stage3boss::kSwayLeft] == 0 && e.X > PlayfieldWidth - e.Width / 2.0f) {
        e.VX = -2;
        w[stage3boss::kSwayLeft] = 1;
    }
    if (w[stage3boss::kSwayLeft] != 0 && e.X < e.Width / 2.0f) {
        e.VX = 2;
        w[stage3boss::kSwayLeft] = 0;
    }
    // Checked every frame, so the step ends as soon as the count reaches 0.
    WatchTurrets(e, t);
}

// Turn-over, step 4: the turrets are gone: clear the shots and move on to the last stand.
void TurretsGone(Enemy& e, int32_t t) {
    // Clears the shots, stops, and enters the last stand after 80 frames.
    ClearEnemyShots();
    e.VX = 0;
    e.VY = 0;
    EnterForm(e, t, Form::kLastStand, 80);
}

constexpr phase::Row<TurnOverStep> kTurnOverSteps[] = {
    {TurnOverStep::kSinkOffTheBottom, nullptr, SinkOffTheBottom},
    {TurnOverStep::kRiseTurnedOver, RiseTurnedOverSetUp, RiseTurnedOver},
    {TurnOverStep::kFightWithCannons, FightWithCannonsSetUp, FightWithCannons},
    {TurnOverStep::kSwayWithTurrets, SwayWithTurretsSetUp, SwayWithTurrets, WatchTurrets},
    {TurnOverStep::kTurretsGone, nullptr, TurretsGone},
};
static_assert(phase::InOrder(kTurnOverSteps));

// Turn-over: shielded, it runs its own steps from the first, which starts at once.
void TurnOverSetUp(Enemy& e, int32_t) {
    EnterTurnOverStep(e, 0, TurnOverStep::kSinkOffTheBottom, 0);
    // w7 held the clockwise spiral's angle in form 1, so it is cleared here for step 1's sprouting
    // test.
    e.Work[stage3boss::kGunsSprouted] = 0;
    e.VX = 0;
    e.VY = 0;
}
void TurnOver(Enemy& e, int32_t t) {
    // The steps run on the same age t as the forms.
    phase::Run(e, stage3boss::kTurnStep, t, kTurnOverSteps);
}

// The last stand's spells: moving spells of growing length, each followed by a 60-frame barrage.
void Spells(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    // A spell waits until exactly kSpellDelay frames after kSpellFrom to pick its directions.
    // After that it moves and fires until kSpellLeft runs out. On frames before the delay nothing
    // happens.
    if (w[stage3boss::kInBarrage] == 0) { // moving spell of kSpellLeft frames
        if (t - w[stage3boss::kSpellFrom] == w[stage3boss::kSpellDelay]) {
            e.VX = 3;
            // Sideways at 3 and vertically at 1, each reversed when Rnd(0, 9) falls below 4.
            Flip(w[stage3boss::kRoamLeft], 4, e.VX);
            e.VY = 1;
            Flip(w[stage3boss::kRoamUp], 4, e.VY);
        } else if (t - w[stage3boss::kSpellFrom] > w[stage3boss::kSpellDelay]) {
            // Spell over: it stops and a barrage follows, beginning 5 frames later and lasting 60.
            // For a spell entered at age F with delay 10 and 50 frames, F + 10 sets the
            // directions, F + 11 to F + 60 roam, and F + 61 switches.
            if (w[stage3boss::kSpellLeft] < 1) {
                e.VX = 0;
                e.VY = 0;
                w[stage3boss::kInBarrage] = 1;
                w[stage3boss::kSpellFrom] = t;
                w[stage3boss::kSpellDelay] = 5;
                w[stage3boss::kSpellLeft] = 60;
            } else {
                // It bounces sideways at 4, faster than its opening 3. Vertically it stays between
                // half its height and half the playfield less a quarter of its height.
                if (w[stage3boss::kRoamLeft] == 0 && e.X > PlayfieldWidth - e.Width / 2.0f) {
                    e.VX = -4;
                    w[stage3boss::kRoamLeft] = 1;
                }
                if (w[stage3boss::kRoamLeft] != 0 && e.X < e.Width / 2.0f) {
                    e.VX = 4;
                    w[stage3boss::kRoamLeft] = 0;
                }
                if (w[stage3boss::kRoamUp] == 0 && e.Y > PlayfieldHeight / 2.0f - e.Height / 4.0f) {
                    e.VY = -1;
                    w[stage3boss::kRoamUp] = 1;
                }
                if (w[stage3boss::kRoamUp] != 0 && e.Y < halfH) {
                    e.VY = 1;
                    w[stage3boss::kRoamUp] = 0;
                }
                // Every 10 frames it fires a five-way fan with shots 25 apart at the Aim angle
                // from Y - 57, repeated 5 times.
                if (FrameCounter % 10 == 0) {
                    const float gunY = e.Y - 57;
                    FireFan({.Kind = kShotSmall,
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
    } else if (t - w[stage3boss::kSpellFrom] > w[stage3boss::kSpellDelay]) { // barrage of 60 frames
        if (w[stage3boss::kSpellLeft] < 1) {
            // Barrage over: the next spell starts with a delay of 10 and lasts kSpellLength
            // frames. The length then grows by 20 while it is below 260. Spells therefore run 50,
            // 50, 70, 90 and so on up to 270, and stay at 270 after that.
            w[stage3boss::kRoamUp] = 1;
            w[stage3boss::kInBarrage] = 0;
            w[stage3boss::kSpellFrom] = t;
            w[stage3boss::kSpellDelay] = 10;
            w[stage3boss::kSpellLeft] = w[stage3boss::kSpellLength];
            if (w[stage3boss::kSpellLength] < 260) w[stage3boss::kSpellLength] += 20;
        } else {
            // Every barrage frame: a beam at angle 90 and two medium shots at X ± 30. Every 8
            // frames a ring of 12 to 18 ways is added.
            FireShot({.Kind = kShotBeam, .X = e.X, .Y = e.Y + 25, .Angle = 90, .Speed = 24});
            FireShot(
                {.Kind = kShotMedium, .X = e.X - 30, .Y = e.Y + 114, .Angle = 90, .Speed = 15});
            FireShot(
                {.Kind = kShotMedium, .X = e.X + 30, .Y = e.Y + 114, .Angle = 90, .Speed = 15});
            if (FrameCounter % 8 == 0) {
                const int32_t ways = Rnd(12, 18);
                FireRing({.Kind = kShotSmall, .X = e.X, .Y = e.Y - 57, .Speed = 8, .Ways = ways});
            }
            w[stage3boss::kSpellLeft] -= 1;
        }
    }
}

void SetReturnStep(Enemy& e, ReturnStep step) {
    // Stored in w4, the turn-over step's slot, which form 3 no longer runs.
    e.Work[stage3boss::kReturnStep] = static_cast<int32_t>(step);
}

// Last stand: climb off the top, drop back in upright and cast spells to the end.
void LastStandSetUp(Enemy& e, int32_t) {
    SetReturnStep(e, ReturnStep::kClimbOffTheTop);
    // The first spell's length. The drop-in uses it without growing it, so the first two spells
    // are both 50 frames.
    e.Work[stage3boss::kSpellLength] = 50;
}
void LastStand(Enemy& e, int32_t t) {
    auto& w = e.Work;
    const float halfH = e.Height / 2.0f;
    switch (static_cast<ReturnStep>(w[stage3boss::kReturnStep])) {
    case ReturnStep::kClimbOffTheTop:
        // Gains 1 of upward speed each frame until its centre is half its height above the top.
        // There it turns upright and drops back in at 23.
        if (e.Y > -halfH) {
            e.VY -= 1;
        } else {
            e.VY = 0;
            w[kTurnedOver] = 0;
            SetReturnStep(e, ReturnStep::kDropBackIn);
            e.VY = 23;
            PlaySoundEffect(kSoundEngineFlame);
        }
        break;
    case ReturnStep::kDropBackIn:
        // Braking by 1 a frame from 23, it stops after 23 frames.
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            // Open to hits again, after the shield it took at 40%.
            e.State = kEnemyVulnerable;
            SetReturnStep(e, ReturnStep::kSpells);
            // The spell set-up mirrors the end of a barrage: delay 10, length kSpellLength.
            w[stage3boss::kRoamUp] = 1;
            w[stage3boss::kInBarrage] = 0;
            w[stage3boss::kSpellFrom] = t;
            w[stage3boss::kSpellDelay] = 10;
            w[stage3boss::kSpellLeft] = w[stage3boss::kSpellLength];
        }
        break;
    case ReturnStep::kSpells:
        Spells(e, t);
        break;
    }
}

constexpr phase::Row<Form> kForms[] = {
    {Form::kHeldByGuns, HeldByGunsSetUp, HeldByGuns},
    {Form::kDriftAndSpirals, DriftAndSpiralsSetUp, DriftAndSpirals},
    {Form::kTurnOver, TurnOverSetUp, TurnOver},
    {Form::kLastStand, LastStandSetUp, LastStand},
};
static_assert(phase::InOrder(kForms));

} // namespace

void UpdateStage3Boss(int32_t index, int32_t param) {
    // Only a call with param 0 moves or fires the boss; any other param returns with nothing
    // changed.
    if (param != 0) return;
    Enemy& e = Enemies[index];
    auto& w = e.Work;
    const int32_t t = kit::Age(e);
    // First frame: it drops in at 23 and clears the entry and form slots. It also stores its
    // starting hit points, which the 40% and 70% tests read.
    if (t == 0) {
        e.VX = 0;
        e.VY = 23;
        w[stage3boss::kEntered] = w[stage3boss::kFormNumber] = w[stage3boss::kFormStart] =
            w[stage3boss::kFormDelay] = 0;
        w[kFullHitPoints] = e.HitPoints;
        w[kTurnedOver] = 0;
    }
    // VY falls by 1 a frame from 23 and reaches 0 at age 22. At age 23 form 0 is entered with a
    // delay of 20. The return keeps the forms from running during the drop.
    if (w[stage3boss::kEntered] == 0) {
        if (e.VY > 0) {
            e.VY -= 1;
        } else {
            w[stage3boss::kEntered] = 1;
            EnterForm(e, t, Form::kHeldByGuns, 20);
        }
        return;
    }
    // From here on, the form table drives every frame with the boss's age.
    phase::Run(e, stage3boss::kForm, t, kForms);
}
