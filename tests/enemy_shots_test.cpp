/*
 * Tests the enemy bullet pool. FireShot takes the lowest free slot and sets sizes and velocity
 * from kind, angle and speed, and FireColumn, FireRing and FireFan build their patterns from it.
 * MoveEnemyShots tests each bullet against the edges before moving it, then runs per-kind rules:
 * shells that burst or splash, steering bullets that leave trail pieces, and bullets that re-aim
 * once. ClearEnemyShots and DrawEnemyShots are checked through the effect pool and the headless
 * draw log. The helpers read the pool in slot order, so expectations follow the order in which
 * slots were taken.
 */
#include "fixture.h"

#include "base/shell_flags.h"
#include "enemies/enemy_shots.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "render/effects.h"
#include "render/sprites.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using headless::DrawCall;

namespace {

// Walks the whole item array rather than trusting the live count, returning live bullets in slot
// order.
std::vector<const EnemyShot*> LiveShots() {
    std::vector<const EnemyShot*> out;
    for (const EnemyShot& s : EnemyShots.items)
        if (s.InUse) out.push_back(&s);
    return out;
}

// Every live bullet's angle, in pool order.
std::vector<int32_t> Angles() {
    std::vector<int32_t> out;
    for (const EnemyShot* s : LiveShots())
        out.push_back(s->Angle);
    return out;
}

// Speed 0 at the screen centre, so no filler bullet leaves the pool on a move.
void FillShotPool() {
    for (int32_t i = 0; i < EnemyShots.kCapacity; ++i)
        FireShot({.Kind = kShotSmall, .X = 320, .Y = 240, .Angle = 90, .Speed = 0});
}

} // namespace

class EnemyShotsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // A known frame, so SpawnFrame and age checks have a fixed base.
        FrameCounter = 100;
        // Out of every bullet's way, so that aiming is easy to predict.
        PlayerShip.X = 320;
        PlayerShip.Y = 400;
    }
};

TEST_F(EnemyShotsTest, FireShotSetsSizesVelocityAndTakesTheLowestFreeSlot) {
    // Angle 90 points down the screen, so all of the speed goes into VY.
    FireShot({.Kind = kShotHeavyShell, .X = 10, .Y = 20, .Angle = 90, .Speed = 4, .Burst = -1});
    FireShot({.Kind = kShotTrailPiece, .X = 0, .Y = 0, .Speed = 9}); // trail pieces never move
    // At 370 degrees the beam moves as at 10: VY is 2 × sin 10° ≈ 0.35.
    FireShot({.Kind = kShotBeam, .X = 0, .Y = 0, .Angle = 370, .Speed = 2});
    const EnemyShot& heavy = EnemyShots[0];
    EXPECT_EQ(heavy.Width, 64);
    EXPECT_EQ(heavy.HitWidth, 48);
    EXPECT_NEAR(heavy.VX, 0, 1e-5);
    EXPECT_FLOAT_EQ(heavy.VY, 4);
    EXPECT_EQ(heavy.Burst, -1);
    EXPECT_EQ(heavy.SpawnFrame, 100);
    EXPECT_EQ(EnemyShots[1].VX, 0);
    EXPECT_EQ(EnemyShots[1].VY, 0);
    EXPECT_EQ(EnemyShots[1].Speed, 9);
    EXPECT_EQ(EnemyShots[2].Angle, 370); // kept as given, moving at 10 degrees
    EXPECT_EQ(EnemyShots[2].Height, 64);
    EXPECT_GT(EnemyShots[2].VY, 0.3f);

    // Freeing slot 1 makes it the lowest free slot, so the next bullet goes there.
    EnemyShots.Release(EnemyShots[1]);
    FireShot({.Kind = kShotSmall, .X = 0, .Y = 0, .Speed = 1});
    EXPECT_EQ(EnemyShots[1].Kind, kShotSmall);
    EXPECT_EQ(EnemyShots[1].Width, 16);
    EXPECT_EQ(EnemyShots.live, 3);
}

TEST_F(EnemyShotsTest, ColumnsStringOutAlongOneAngle) {
    // Count 4 and Step 1.5: each bullet in the column is 1.5 slower than the last, from 16 down to
    // 11.5.
    FireColumn(
        {.Kind = kShotSmall, .X = 50, .Y = 60, .Angle = 45, .Speed = 16, .Count = 4, .Step = 1.5f});
    const auto shots = LiveShots();
    ASSERT_EQ(shots.size(), 4u);
    const float expected[] = {16, 14.5f, 13, 11.5f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shots[i]->Angle, 45);
        EXPECT_FLOAT_EQ(shots[i]->Speed, expected[i]);
    }
    // Zero and negative counts fire nothing, so the live count stays at 4.
    FireColumn(
        {.Kind = kShotSmall, .X = 50, .Y = 60, .Angle = 45, .Speed = 16, .Count = 0, .Step = 1});
    FireColumn(
        {.Kind = kShotSmall, .X = 50, .Y = 60, .Angle = 45, .Speed = 16, .Count = -3, .Step = 1});
    EXPECT_EQ(EnemyShots.live, 4);
}

TEST_F(EnemyShotsTest, RingDirectionsComeFromTheRoundedDownStep) {
    struct Case {
        int32_t ways, directions, step;
    };
    // Each case is {ways, directions, step}. The step is 360 / ways rounded down, and directions
    // run 0, step, 2·step and on below 360. For 21 ways the step is 17, 17 × 21 = 357 < 360, so 22
    // directions; for 7 ways the step is 51, giving 8.
    for (const Case c :
         {Case{18, 18, 20}, Case{19, 20, 18}, Case{20, 20, 18}, Case{21, 22, 17}, Case{22, 23, 16},
          Case{23, 24, 15}, Case{24, 24, 15}, Case{1, 1, 360}, Case{7, 8, 51}}) {
        EnemyShots.Clear();
        FireRing({.Kind = kShotSmall, .X = 320, .Y = 240, .Speed = 6, .Ways = c.ways});
        const auto angles = Angles();
        ASSERT_EQ(static_cast<int32_t>(angles.size()), c.directions) << c.ways << " ways";
        for (size_t i = 0; i < angles.size(); ++i)
            EXPECT_EQ(angles[i], static_cast<int32_t>(i) * c.step) << c.ways << " ways";
    }
    // No ways at all makes nothing rather than dividing by zero.
    EnemyShots.Clear();
    FireRing({.Kind = kShotSmall, .X = 320, .Y = 240, .Speed = 6, .Ways = 0});
    EXPECT_EQ(EnemyShots.live, 0);
}

TEST_F(EnemyShotsTest, RingSpeedsRoundHalvesToEvenAndEachRowIsOneSlower) {
    // Speeds are rounded half to even before use: 4.5 becomes 4, 5.5 becomes 6 and 5.4 becomes 5.
    for (const auto& [speed, first] : std::map<float, float>{{4.5f, 4}, {5.5f, 6}, {5.4f, 5}}) {
        EnemyShots.Clear();
        // Two rows of two-bullet columns: per direction 4 bullets.
        FireRing({.Kind = kShotLarge,
                  .X = 0,
                  .Y = 0,
                  .Speed = speed,
                  .Ways = 4,
                  .Rows = 2,
                  .Count = 2,
                  .Step = 0.5f,
                  .Burst = -1});
        const auto shots = LiveShots();
        ASSERT_EQ(shots.size(), 16u);
        // Per direction, the first row's column gives first and first − 0.5, and the second row
        // starts 1 slower. All four come before the next direction, which is why shots[4] has
        // angle 90.
        const float expected[] = {first, first - 0.5f, first - 1, first - 1.5f};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(shots[i]->Speed, expected[i]) << speed;
            EXPECT_EQ(shots[i]->Angle, 0);
            EXPECT_EQ(shots[i]->Burst, -1);
        }
        EXPECT_EQ(shots[4]->Angle, 90);
    }
}

TEST_F(EnemyShotsTest, FanColumnsGoOutwardOnBothSidesAndWrap) {
    struct Case {
        int32_t angle, ways, spread;
        std::vector<int32_t> angles;
    };
    // Each case is centre angle, ways, spread and the expected angles. The centre comes first,
    // then +spread, +2·spread, then the minus side. Angles wrap into 0..359, so 350 + 20 gives 10
    // and 10 − 20 gives 350; 0 ± 180 gives 180 twice.
    const Case cases[] = {
        {90, 5, 30, {90, 120, 150, 60, 30}},
        {90, 4, 30, {90, 120, 150, 60, 30}}, // an even count gains a column
        {90, 1, 30, {90}},
        {90, 0, 30, {90}},
        {350, 3, 20, {350, 10, 330}},
        {10, 3, 20, {10, 30, 350}},
        {0, 2, 180, {0, 180, 180}},
    };
    for (const Case& c : cases) {
        EnemyShots.Clear();
        FireFan({.Kind = kShotSmall,
                 .X = 0,
                 .Y = 0,
                 .Angle = c.angle,
                 .Speed = 6,
                 .Ways = c.ways,
                 .Spread = c.spread});
        EXPECT_EQ(Angles(), c.angles) << c.angle << " " << c.ways;
    }
    // Each direction is a whole column.
    EnemyShots.Clear();
    // Five directions with Count 3 each give 15 bullets.
    FireFan({.Kind = kShotShell,
             .X = 0,
             .Y = 0,
             .Angle = 90,
             .Speed = 6,
             .Ways = 5,
             .Spread = 30,
             .Count = 3,
             .Step = 1,
             .Burst = -1});
    EXPECT_EQ(EnemyShots.live, 15);
}

TEST_F(EnemyShotsTest, AFullPoolDropsEveryNewBullet) {
    FillShotPool();
    ASSERT_EQ(EnemyShots.live, 768);
    // One slot is free; the ring's first bullet takes it, and the other 23 bullets are dropped.
    EnemyShots.Release(EnemyShots[700]);
    FireRing({.Kind = kShotSmall, .X = 0, .Y = 0, .Speed = 5, .Ways = 24});
    EXPECT_EQ(EnemyShots.live, 768);
    EXPECT_EQ(EnemyShots[700].Angle, 0); // the first bullet of the ring took the one free slot
    FireShot({.Kind = kShotMedium, .X = 0, .Y = 0, .Angle = 45, .Speed = 1});
    EXPECT_EQ(EnemyShots.live, 768);
}

TEST_F(EnemyShotsTest, ABulletIsTestedAgainstTheEdgesBeforeItMoves) {
    // Kind 0 is 16 wide: it may stand up to 8 pixels beyond an edge.
    FireShot({.Kind = kShotSmall,
              .X = -8,
              .Y = 100,
              .Angle = 180,
              .Speed = 5}); // on the limit: stays, then moves out
    FireShot({.Kind = kShotSmall,
              .X = -8.5f,
              .Y = 100,
              .Speed = 50}); // beyond: removed although it would fly back in
    // On the right limit at 648, it stays and moves out to 653, and the second pass removes it.
    FireShot({.Kind = kShotSmall, .X = 648, .Y = 100, .Speed = 5});                  // right limit
    FireShot({.Kind = kShotSmall, .X = 100, .Y = 488.5f, .Angle = 270, .Speed = 5}); // below
    FireShot({.Kind = kShotHeavyShell,
              .X = 100,
              .Y = -32,
              .Angle = 90,
              .Speed = 1}); // a heavy shell's margin is 32
    // Just beyond the top limit of −8, so it goes on the first pass.
    FireShot({.Kind = kShotSmall, .X = 100, .Y = -8.01f, .Angle = 90, .Speed = 5}); // above
    MoveEnemyShots();
    EXPECT_TRUE(EnemyShots[0].InUse);
    EXPECT_FLOAT_EQ(EnemyShots[0].X, -13);
    EXPECT_FALSE(EnemyShots[1].InUse);
    EXPECT_TRUE(EnemyShots[2].InUse);
    EXPECT_FALSE(EnemyShots[3].InUse);
    EXPECT_TRUE(EnemyShots[4].InUse);
    EXPECT_FALSE(EnemyShots[5].InUse);
    EXPECT_EQ(EnemyShots.live, 3);
    // The second pass tests −13 and 653, both beyond, so only the heavy shell remains.
    MoveEnemyShots();
    EXPECT_FALSE(EnemyShots[0].InUse);
    EXPECT_FALSE(EnemyShots[2].InUse);
    EXPECT_TRUE(EnemyShots[4].InUse);
    EXPECT_EQ(EnemyShots.live, 1);
}

TEST_F(EnemyShotsTest, ABurstingShellBurstsAtAgeTwentyIntoARingDrawnSpeedFirst) {
    FireShot({.Kind = kShotShell, .X = 200, .Y = 100, .Angle = 90, .Speed = 0.5f, .Burst = -1});
    FireShot({.Kind = kShotShell,
              .X = 400,
              .Y = 100,
              .Angle = 90,
              .Speed = 0.5f}); // without burst it flies on like a large bullet
    // Seeded so that the burst's draws can be replayed below.
    SeedRandom(77);
    for (int32_t f = 0; f < 20; ++f) {
        FrameCounter = 100 + f;
        MoveEnemyShots();
    }
    // Ages 0 to 19 make no burst and no effect.
    EXPECT_EQ(EnemyShots.live, 2);
    EXPECT_EQ(Effects.live, 0);

    FrameCounter = 120;
    // Replays the seed to learn the burst's speed and ways, then reseeds so the pass makes the
    // same two draws.
    SeedRandom(77);
    const float speed = RandomFloat(4, 6);
    const int32_t ways = RandomInt(18, 24);
    const uint64_t after = RandomStateForTest();
    SeedRandom(77);
    MoveEnemyShots();
    EXPECT_EQ(RandomStateForTest(), after); // exactly the two draws
    EXPECT_TRUE(EnemyShots[1].InUse);
    EXPECT_EQ(EnemyShots[1].Kind, kShotShell);

    // The same direction count as FireRing: step = 360 / ways rounded down, then 359 / step + 1
    // directions.
    const int32_t directions = (359 / (360 / ways)) + 1;
    std::vector<int32_t> ring;
    for (const EnemyShot* s : LiveShots())
        if (s->Kind == 0) {
            ring.push_back(s->Angle);
            EXPECT_FLOAT_EQ(s->Speed, static_cast<float>(RoundEven(speed)));
            EXPECT_EQ(s->Burst, 0);
        }
    EXPECT_EQ(static_cast<int32_t>(ring.size()), directions);
    // The first ring bullet reused the shell's slot and was moved once with the rest of the pass.
    const EnemyShot& first = EnemyShots[0];
    EXPECT_EQ(first.Kind, 0);
    EXPECT_EQ(first.Angle, 0);
    // The shell burst before moving, so the ring starts at its position and the first bullet has
    // moved once at angle 0, to 200 + speed.
    EXPECT_FLOAT_EQ(first.X, 200 + static_cast<float>(RoundEven(speed)));
    // Later slots are reached in the same pass and move too.
    const int32_t step = 360 / ways;
    // Slot 1 holds the other shell, so the second ring direction lands in slot 2.
    EXPECT_EQ(EnemyShots[2].Angle, step);
    EXPECT_FLOAT_EQ(EnemyShots[2].X,
                    200 + PolarOffset(step, static_cast<float>(RoundEven(speed))).dx);
    ASSERT_EQ(Effects.live, 1);
    EXPECT_EQ(Effects[0].Kind, 2);
    EXPECT_FLOAT_EQ(Effects[0].X, 200);
    // The burst effect sits where the shell stood: 100 + 20 moves × 0.5 = 110.
    EXPECT_FLOAT_EQ(Effects[0].Y, 100 + 20 * 0.5f);
}

TEST_F(EnemyShotsTest, AHeavyShellSplashesUpwardOnlyAtTheBottomEdge) {
    SeedRandom(1);
    FireShot({.Kind = kShotHeavyShell,
              .X = 300,
              .Y = 440,
              .Angle = 90,
              .Speed = 10,
              .Burst = -1}); // reaches the
                             // bottom
    FireShot({.Kind = kShotHeavyShell,
              .X = 700,
              .Y = 200,
              .Speed = 10,
              .Burst = -1}); // leaves by the side: no splash
    FireShot({.Kind = kShotHeavyShell,
              .X = 100,
              .Y = 440,
              .Angle = 90,
              .Speed = 10}); // at the bottom without burst
    // The side-bound shell at x 700 is beyond the heavy margin, so it goes before it moves.
    MoveEnemyShots();        // y 450 and 450
    EXPECT_EQ(EnemyShots.live, 2);
    MoveEnemyShots(); // y 460: lower edges at 492 pass 480
    // Both shells leave at the bottom; only the one with Burst set leaves a splash, 64 bullets in
    // all.
    EXPECT_EQ(EnemyShots.live, 64);
    std::set<int32_t> kinds;
    for (const EnemyShot* s : LiveShots()) {
        kinds.insert(s->Kind);
        // Angle 90 is down, so 190 to 349 points up the screen.
        EXPECT_GE(s->Angle, 190);
        EXPECT_LE(s->Angle, 349);
        EXPECT_GE(s->Speed, 4);
        EXPECT_LT(s->Speed, 8);
        EXPECT_EQ(s->Burst, 0);
    }
    EXPECT_EQ(kinds, (std::set<int32_t>{0, 1, 2}));
}

TEST_F(EnemyShotsTest, SteeringBulletUsesThePlainDifferenceButTurnsTheShortWay) {
    // The ship sits 5 degrees below the right-hand direction.
    PlayerShip.X = 500;
    // 200 × tan 5° places the ship 5 degrees clockwise of straight right from (300, 100).
    PlayerShip.Y = 100 + 200 * 0.0874887f;
    FireShot({.Kind = kShotSteering, .X = 300, .Y = 100, .Angle = 355, .Speed = 5});
    MoveEnemyShots();
    const EnemyShot& s = EnemyShots[0];
    EXPECT_EQ(s.Angle, 359);        // +4 across 0 is the short way
    // The plain difference 5 − 355 = −350 counts as far off, so the bullet brakes from 5 to 4.9,
    // yet it turns the short way, +4.
    EXPECT_FLOAT_EQ(s.Speed, 4.9f); // 350 degrees "off": it brakes
    const Offset v = PolarOffset(359, 4.9f);
    EXPECT_FLOAT_EQ(s.X, 300 + v.dx);
    // A trail piece is left where the bullet stood, motionless, and lives five frames.
    const EnemyShot& trail = EnemyShots[1];
    EXPECT_EQ(trail.Kind, 7);
    EXPECT_FLOAT_EQ(trail.X, 300);
    EXPECT_EQ(trail.Angle, 359);
    MoveEnemyShots();
    // 359 + 4 wraps to 3.
    EXPECT_EQ(s.Angle, 3);
    EXPECT_FLOAT_EQ(trail.X, 300);
    // The trail was made at frame 100; by frame 105, age 5, it is freed.
    for (int32_t f = 1; f <= 5; ++f) {
        FrameCounter = 100 + f;
        MoveEnemyShots();
    }
    EXPECT_FALSE(trail.InUse); // freed at age 5
}

TEST_F(EnemyShotsTest, SteeringBulletsSpeedUpTurnAndStopSteering) {
    struct Case {
        int32_t kind, angle, turnedTo;
        float speed, newSpeed;
    };
    // The ship is straight below at 90 degrees.
    PlayerShip.X = 300;
    PlayerShip.Y = 400;
    // Each case is kind, start angle, angle after one move, and speed before and after. Kind 8
    // turns up to 4 degrees and kind 9 up to 2; close to the target a bullet gains 0.25. Speed 14
    // does not grow, but 13.9 becomes 14.15, so the check is made before adding. Far off at speed
    // 2, a bullet neither brakes nor speeds up.
    const Case cases[] = {
        {8, 80, 84, 5, 5.25f}, // close to the target: speeds up, turns 4
        {8, 100, 96, 14, 14},  // already at top speed
        {8, 0, 4, 2, 2},       // far off but at its lowest speed
        {8, 89, 89, 5, 5.25f}, // the target one degree clockwise: no turn
        {9, 80, 82, 5, 5.25f}, // turns 2
        {9, 0, 2, 13.9f, 14.15f},
    };
    for (const Case& c : cases) {
        EnemyShots.Clear();
        FireShot({.Kind = c.kind, .X = 300, .Y = 100, .Angle = c.angle, .Speed = c.speed});
        MoveEnemyShots();
        EXPECT_EQ(EnemyShots[0].Angle, c.turnedTo) << c.kind << " " << c.angle;
        EXPECT_FLOAT_EQ(EnemyShots[0].Speed, c.newSpeed) << c.kind << " " << c.angle;
    }
    // After 120 frames a kind-8 bullet flies straight on, still leaving its trail.
    EnemyShots.Clear();
    FireShot({.Kind = kShotSteering, .X = 300, .Y = 100, .Speed = 5});
    // Fired at frame 100, the bullet is 121 frames old here, past the 120 after which it no longer
    // steers or changes speed.
    FrameCounter = 221;
    MoveEnemyShots();
    EXPECT_EQ(EnemyShots[0].Angle, 0);
    EXPECT_FLOAT_EQ(EnemyShots[0].Speed, 5);
    EXPECT_EQ(EnemyShots[1].Kind, kShotTrailPiece);
}

TEST_F(EnemyShotsTest, AReAimingBulletTurnsOnceAtAgeFifteen) {
    PlayerShip.X = 300;
    PlayerShip.Y = 400;
    FireShot({.Kind = kShotReaiming, .X = 300, .Y = 100, .Speed = 1});
    FireShot({.Kind = kShotReaiming,
              .X = 300,
              .Y = 100,
              .Angle = 90,
              .Speed = 1}); // still aimed at the ship when its turn comes
    FireShot({.Kind = kShotTrailing, .X = 300, .Y = 50, .Angle = 90, .Speed = 0});
    // Ages 0 to 14 keep angle 0; the first bullet moves 15 pixels right to (315, 100).
    for (int32_t f = 0; f < 15; ++f) {
        FrameCounter = 100 + f;
        MoveEnemyShots();
    }
    EXPECT_EQ(EnemyShots[0].Angle, 0);
    EXPECT_EQ(Effects.live, 0);
    FrameCounter = 115;
    MoveEnemyShots();
    // From (315, 100) the ship lies at R(92.86...) = 93 degrees.
    EXPECT_EQ(EnemyShots[0].Angle, 93);
    EXPECT_NEAR(EnemyShots[0].VY, 1, 0.01);
    // The second bullet is already on the ship's line at 90, so its turn leaves the angle
    // unchanged.
    EXPECT_EQ(EnemyShots[1].Angle, 90);
    ASSERT_EQ(Effects.live, 1);
    EXPECT_FLOAT_EQ(Effects[0].X, 315);
    FrameCounter = 116;
    MoveEnemyShots();
    // The turn is made once only: at age 16 neither the angle nor the effect count changes.
    EXPECT_EQ(EnemyShots[0].Angle, 93);
    EXPECT_EQ(Effects.live, 1);
}

TEST_F(EnemyShotsTest, ClearingLeavesAnEffectPerBulletWhileTheEffectPoolLasts) {
    ClearEnemyShots();
    EXPECT_EQ(Effects.live, 0);
    FireShot({.Kind = kShotSmall, .X = 10, .Y = 20, .Speed = 3});
    FireShot({.Kind = kShotSmall, .X = 30, .Y = 40, .Speed = 3});
    ClearEnemyShots();
    EXPECT_EQ(EnemyShots.live, 0);
    EXPECT_TRUE(LiveShots().empty());
    ASSERT_EQ(Effects.live, 2);
    // Each cleared bullet leaves an effect of kind 4 at its position, without motion.
    EXPECT_EQ(Effects[1].Kind, 4);
    EXPECT_FLOAT_EQ(Effects[1].X, 30);
    EXPECT_EQ(Effects[1].VX, 0);

    FillShotPool();
    ClearEnemyShots();
    EXPECT_EQ(EnemyShots.live, 0);
    // 768 bullets are cleared, but only 512 effects are made.
    EXPECT_EQ(Effects.live, 512);
}

class EnemyShotDrawTest : public EnemyShotsTest {
  protected:
    void SetUp() override {
        EnemyShotsTest::SetUp();
        // Drawing needs the display and its sheets; clearing the log keeps set-up draws out of the
        // expectations.
        OpenDisplayWithAssets();
        headless::ClearDrawLog();
    }
};

TEST_F(EnemyShotDrawTest, CellsComeFromKindAndDirection) {
    FireShot({.Kind = kShotSmall,
              .X = 100,
              .Y = 100,
              .Angle = 357,
              .Speed = 0}); // direction 59: column 9, row 5
    FireShot(
        {.Kind = kShotLarge, .X = 100.5f, .Y = 99.5f, .Angle = 66, .Speed = 0}); // direction 11
    FireShot({.Kind = kShotMedium, .X = 50, .Y = 50, .Angle = 6, .Speed = 0});
    FireShot({.Kind = kShotBeam, .X = 50, .Y = 50, .Speed = 0});
    FireShot({.Kind = kShotHeavyShell, .X = 50, .Y = 50, .Speed = 0});
    FireShot({.Kind = kShotSteering,
              .X = 50,
              .Y = 50,
              .Speed = 0}); // steering bullets have no picture of their own
    FireShot({.Kind = kShotTrailPiece, .X = 50, .Y = 50, .Angle = 12, .Speed = 0});
    DrawEnemyShots();
    // Seven bullets give six blits. The small bullet's direction 59 maps to column 9, row 5 of
    // 16-pixel cells, at 144, 80. Each destination is the position minus half the size. The
    // steering bullet draws nothing, and the 12-degree trail piece uses the medium bullet's cells
    // one step on from the 6-degree one.
    EXPECT_EQ(headless::DrawLog(), (std::vector<DrawCall>{
                                       {DrawCall::Blit, 92, 92, 16, 16, 7, 144, 80, 16, 16},
                                       {DrawCall::Blit, 84, 84, 32, 32, 7, 32, 129, 32, 32},
                                       {DrawCall::Blit, 38, 38, 24, 24, 7, 345, 193, 24, 24},
                                       {DrawCall::Blit, 34, 18, 32, 64, 7, 177, 0, 32, 64},
                                       {DrawCall::Blit, 18, 18, 64, 64, 7, 208, 0, 64, 64},
                                       {DrawCall::Blit, 38, 38, 24, 24, 7, 369, 193, 24, 24},
                                   }));
}

TEST_F(EnemyShotDrawTest, AGrazedBulletShowsTheOtherSheetForOneFrame) {
    FireShot({.Kind = kShotSmall, .X = 100, .Y = 100, .Speed = 0});
    EnemyShots[0].Grazed = -1;
    DrawEnemyShots();
    DrawEnemyShots();
    ASSERT_EQ(headless::DrawLog().size(), 2u);
    // A grazed bullet draws once from sheet 20, then returns to sheet 7 because drawing resets
    // Grazed to 0.
    EXPECT_EQ(headless::DrawLog()[0].src, 20);
    EXPECT_EQ(headless::DrawLog()[1].src, 7);
    EXPECT_EQ(EnemyShots[0].Grazed, 0);
}

TEST_F(EnemyShotDrawTest, AShellCountsItsAnimationInItsAngle) {
    FireShot({.Kind = kShotShell, .X = 100, .Y = 100, .Angle = 8, .Speed = 0});
    FireShot({.Kind = kShotShell, .X = 200, .Y = 100, .Angle = 90, .Speed = 3});
    std::vector<int32_t> cells;
    for (int32_t f = 0; f < 4; ++f)
        DrawEnemyShots();
    for (const DrawCall& c : headless::DrawLog())
        cells.push_back(c.sx / 32);
    // 8, 9, then round to 0; the other starts far off the sheet at 90 and falls back to 0.
    EXPECT_EQ(cells, (std::vector<int32_t>{8, 90, 9, 0, 0, 1, 1, 2}));
    EXPECT_EQ(headless::DrawLog()[0].sy, 288);
    // Its flight is unchanged: the velocity was set when it was fired.
    EXPECT_FLOAT_EQ(EnemyShots[1].VY, 3);
}

TEST_F(EnemyShotDrawTest, PassesStopAtTheTopBulletAndOneFiredAboveItIsSeenByEveryPass) {
    for (int32_t i = 0; i < 3; ++i)
        FireShot({.Kind = kShotSmall,
                  .X = static_cast<float>(100 + 50 * i),
                  .Y = 100,
                  .Angle = 90,
                  .Speed = 0});
    FireShot({.Kind = kShotSmall,
              .X = 100,
              .Y = 2000,
              .Angle = 90,
              .Speed = 0}); // off the playfield: freed by the next move
    FireShot({.Kind = kShotSmall, .X = 100, .Y = 2000, .Angle = 90, .Speed = 0});
    MoveEnemyShots();
    // The two bullets at y 2000 are freed, and reach shrinks to one past the highest live slot, 3.
    EXPECT_EQ(EnemyShots.live, 3);
    EXPECT_EQ(EnemyShots.reach, 3);

    // Slot 3 is above the trimmed reach; moving, the ship's pass and drawing must all find it.
    FireShot({.Kind = kShotSmall, .X = PlayerShip.X - 30, .Y = PlayerShip.Y - 2, .Speed = 2});
    // Firing into slot 3 raises reach to 4, so later passes cover it.
    EXPECT_EQ(EnemyShots.reach, 4);
    MoveEnemyShots();
    // Angle 0 at speed 2 moves it from ship x − 30 to ship x − 28.
    EXPECT_FLOAT_EQ(EnemyShots[3].X, PlayerShip.X - 28);
    PlayerShip.State = kShipNormal;
    const int32_t grazes = GrazeCount;
    ShotsHitShip();
    // Two pixels above the ship and close beside it, the bullet is grazed: flagged −1 and counted
    // once.
    EXPECT_EQ(EnemyShots[3].Grazed, -1);
    EXPECT_EQ(GrazeCount, grazes + 1);
    headless::ClearDrawLog();
    DrawEnemyShots();
    EXPECT_EQ(headless::DrawLog().size(), 4u);
}
