// The stage-4 phase enemies: the armoured harasser (205) of the opening escape here, and the
// mid-boss (149), whose behaviour lives beside the other bosses.
#include "base/shell_flags.h"
#include "enemies/behaviours.h"
#include "enemies/enemy_shots.h"
#include "enemies/phase_enemy_slots.h"
#include "enemies/phase_machine.h"
#include "records/stage_state.h"

#include <cmath>

using kit::Aim;
using kit::R;
using kit::Rnd;
using kit::Rndf;

namespace {

using namespace harasser;

using phase_enemy::kPhase;

void Enter(Enemy& e, int32_t age, HarasserPhase next, int32_t delay) {
    phase::Enter(e, kPhase, age, next, delay);
}

// Alternately a little off straight right and a little off straight left.
int32_t SideAngle(Enemy& e) {
    auto& w = e.Work;
    if (w[kAlternate] != 0) {
        w[kAlternate] = 0;
        int32_t a = Rnd(-20, 20);
        if (a < 0) a += 360;
        return a;
    }
    w[kAlternate] = 1;
    return Rnd(160, 200);
}

// Kind 0..1 bullet in a random direction.
void RandomShot(const Enemy& e) {
    const int32_t kind = Rnd(0, 2);
    const int32_t angle = Rnd(0, 359);
    const float speed = Rndf(4, 10);
    FireShot({.Kind = kind, .X = e.X, .Y = e.Y, .Angle = angle, .Speed = speed});
}

// Steps v toward target by `speed` while further away than `near`, else stops it.
float Toward(float pos, float target, float near, float speed) {
    if (std::fabs(pos - target) > near) return pos < target ? speed : -speed;
    return 0;
}

// Phase 0: rise through the screen from below, spraying.
void HarasserRiseSetUp(Enemy& e, int32_t) {
    e.VX = 0;
    e.VY = -16;
}
void HarasserRise(Enemy& e, int32_t t) {
    RandomShot(e);
    RandomShot(e);
    if (e.Y <= -e.Height / 2.0f) {
        e.VY = 0;
        Enter(e, t, HarasserPhase::kDropIn, 50);
    }
}

// Phase 1: drop back in and brake below y 80.
void HarasserDropInSetUp(Enemy& e, int32_t) {
    e.State = kEnemyVulnerable;
    e.VX = 0;
    e.VY = 4;
}
void HarasserDropIn(Enemy& e, int32_t t) {
    const bool even = FrameCounter % 2 == 0;
    if (even) {
        const int32_t angle = Rnd(0, 359);
        FireShot({.Kind = kShotLarge, .X = e.X, .Y = e.Y, .Angle = angle, .Speed = Rndf(4, 6)});
    }
    if (e.Y >= 80 && even) {
        if (e.VY > 0) {
            AddInDouble(e.VY, -0.1);
        } else {
            e.VY = 0;
            Enter(e, t, HarasserPhase::kStreams, 1);
        }
    }
}

// Phase 2: two re-aiming streams sweeping opposite ways, climbing to y 100.
void HarasserStreamsSetUp(Enemy& e, int32_t) {
    auto& w = e.Work;
    w[kStreamDown] = 260;
    w[kStreamUp] = 280;
    w[kStreamsOff] = 0;
    w[kSpare] = 0;
}
void HarasserStreams(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (w[kStreamsOff] == 0) {
        if (FrameCounter % 25 == 0) {
            FireShot(
                {.Kind = kShotReaiming, .X = e.X, .Y = e.Y, .Angle = w[kStreamDown], .Speed = 10});
            w[kStreamDown] -= 20;
            if (w[kStreamDown] < 0) w[kStreamDown] += 360;
            FireShot(
                {.Kind = kShotReaiming, .X = e.X, .Y = e.Y, .Angle = w[kStreamUp], .Speed = 10});
            w[kStreamUp] += 20;
            if (w[kStreamUp] > 359) w[kStreamUp] -= 360;
        }
        if (w[kStreamDown] == 280 || w[kStreamUp] == 260) {
            e.VY = 0;
            Enter(e, t, HarasserPhase::kSideShells, 1);
        }
    }
    if (e.Y > 100) e.Y -= 0.5;
}

// Phases 3 and 5 start their clock and their alternation.
void HarasserTimedSetUp(Enemy& e, int32_t t) {
    e.Work[kSince] = t;
    e.Work[kAlternate] = 0;
}

// A bursting shell off to one side, alternately, every `every` frames.
void SideShell(Enemy& e, int32_t every, float slowest, float fastest) {
    if (FrameCounter % every != 0) return;
    const int32_t angle = SideAngle(e);
    FireShot({.Kind = kShotShell,
              .X = e.X,
              .Y = e.Y,
              .Angle = angle,
              .Speed = Rndf(slowest, fastest),
              .Burst = -1});
}

// Phase 3: side shells.
void HarasserSideShells(Enemy& e, int32_t t) {
    SideShell(e, 15, 6, 12);
    if (t - e.Work[kSince] > 399) Enter(e, t, HarasserPhase::kSlidingShells, 1);
}

// Phase 4: side shells while sliding between the edges, then back to the centre.
void HarasserSlidingShellsSetUp(Enemy& e, int32_t t) {
    HarasserTimedSetUp(e, t);
    e.VX = Rnd(1, 10) <= 5 ? -4.0f : 4.0f;
}
void HarasserSlidingShells(Enemy& e, int32_t t) {
    SideShell(e, 7, 4, 8);
    if (t - e.Work[kSince] > 399) {
        e.VX = Toward(e.X, 320, 4, 2);
        if (e.VX == 0) Enter(e, t, HarasserPhase::kTurningFans, 1);
    } else {
        if (e.X < 100) e.VX = 4;
        if (e.X > PlayfieldWidth - 100) e.VX = -4;
    }
}

// Phase 5: twelve-way fans turning half a step each time.
void HarasserTurningFans(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (FrameCounter % 20 == 0) {
        for (int32_t a = 0; a < 360; a += 30) {
            FireFan({.Kind = kShotLarge,
                     .X = e.X,
                     .Y = e.Y,
                     .Angle = w[kAlternate] != 0 ? a + 15 : a,
                     .Speed = 5,
                     .Ways = 5,
                     .Spread = 5});
        }
        w[kAlternate] = w[kAlternate] != 0 ? 0 : 1;
    }
    if (t - w[kSince] > 249) Enter(e, t, HarasserPhase::kBoxWeave, 30);
}

// Phase 6: box weave with a corridor of bullets around the ship.
void HarasserBoxWeaveSetUp(Enemy& e, int32_t t) {
    auto& w = e.Work;
    w[kTurnedBack] = 0; // phase 6 reads neither of these two
    w[kShellFired] = 90;
    w[kWeaveFrom] = t;
    e.VX = Rnd(1, 10) <= 5 ? -4.0f : 4.0f;
    e.VY = Rnd(1, 10) <= 5 ? -2.0f : 2.0f;
}
void HarasserBoxWeave(Enemy& e, int32_t t) {
    auto& w = e.Work;
    if (e.X < 140 && e.VX < 4) e.VX += 0.5;
    if (e.X > 500 && e.VX > -4) e.VX -= 0.5;
    if (e.Y < 100 && e.VY < 2) e.VY += 0.5;
    if (e.Y > 140 && e.VY > -2) e.VY -= 0.5;
    const int32_t u = R(Aim(e.X, e.Y));
    for (const int32_t a : {65, 45, -45, -65})
        FireShot({.Kind = kShotSmall, .X = e.X, .Y = e.Y, .Angle = u + a, .Speed = 16});
    const int32_t since = t - w[kWeaveFrom];
    if (since <= 299) {
        if (FrameCounter % 15 == 0)
            FireFan({.Kind = kShotTrailing,
                     .X = e.X,
                     .Y = e.Y,
                     .Angle = u,
                     .Speed = 12,
                     .Ways = 5,
                     .Spread = 20});
    } else if (since <= 599) {
        if (FrameCounter % 25 == 0)
            FireRing({.Kind = kShotReaiming, .X = e.X, .Y = e.Y, .Speed = 12, .Ways = 12});
    } else {
        e.VX = Toward(e.X, 320, 2, 2);
        e.VY = Toward(e.Y, 100, 2, 2);
        if (e.VX == 0 && e.VY == 0) Enter(e, t, HarasserPhase::kDiveAndLeave, 1);
    }
}

// Phase 7: dive, swing back up and leave over the top with a heavy shell.
void HarasserDiveAndLeaveSetUp(Enemy& e, int32_t) {
    e.VX = 0;
    e.VY = 10;
    e.Work[kTurnedBack] = 0;
    e.Work[kShellFired] = 0;
}
void HarasserDiveAndLeave(Enemy& e, int32_t) {
    auto& w = e.Work;
    if (w[kTurnedBack] != 0) {
        e.VY -= 0.5;
    } else if (e.Y > 300) {
        e.VY -= 0.5;
        w[kTurnedBack] = 1;
    }
    if (w[kShellFired] == 0 && e.Y < 0) {
        FireShot(
            {.Kind = kShotHeavyShell, .X = e.X, .Y = e.Y, .Angle = 90, .Speed = 10, .Burst = -1});
        w[kShellFired] = 1;
    }
}

constexpr phase::Row<HarasserPhase> kHarasserPhases[] = {
    {HarasserPhase::kRise, HarasserRiseSetUp, HarasserRise},
    {HarasserPhase::kDropIn, HarasserDropInSetUp, HarasserDropIn},
    {HarasserPhase::kStreams, HarasserStreamsSetUp, HarasserStreams},
    {HarasserPhase::kSideShells, HarasserTimedSetUp, HarasserSideShells},
    {HarasserPhase::kSlidingShells, HarasserSlidingShellsSetUp, HarasserSlidingShells},
    {HarasserPhase::kTurningFans, HarasserTimedSetUp, HarasserTurningFans},
    {HarasserPhase::kBoxWeave, HarasserBoxWeaveSetUp, HarasserBoxWeave},
    {HarasserPhase::kDiveAndLeave, HarasserDiveAndLeaveSetUp, HarasserDiveAndLeave},
};
static_assert(phase::InOrder(kHarasserPhases));

void UpdateHarasser(int32_t index) {
    Enemy& e = Enemies[index];
    const int32_t t = kit::Age(e);
    if (t == 0) Enter(e, 0, HarasserPhase::kRise, 1);
    phase::Run(e, kPhase, t, kHarasserPhases);
}

} // namespace

void UpdatePhaseEnemy(int32_t index, int32_t param) {
    if (param != 0) return;
    const int32_t type = Enemies[index].Type;
    if (type == kEnemyMidBoss) {
        UpdateMidBoss(index);
    } else if (type == kEnemyHarasser) {
        UpdateHarasser(index);
    }
}
