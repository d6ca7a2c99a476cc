/*
 * Tests the small-flier enemies that UpdateEnemies drives. Each test spawns one enemy through the
 * fixture, steps whole enemy passes while it may move the player ship, and checks exact
 * velocities, facings, Work slots and enemy shots. The first test reseeds the generator to the
 * same seed and replays the draws, which proves that the first pass draws exactly the listed
 * values in the listed order. Step advances FrameCounter after each pass, so Age measures frames
 * since the enemy's SpawnFrame, and several expected ages rely on the fixture starting at frame 1.
 */
#include "fixture.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/small_flier_slots.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The helpers work on the global enemy table, FrameCounter and PlayerShip. Spawn returns slot 0,
// so a test that spawns more than once clears the table first.
class SmallFliersTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        FrameCounter = 1; // away from the frames that every "FC mod k" rule fires on
    }
    // The enemy at index 0, created this frame.
    static Enemy& Spawn(int32_t type, int32_t param, float x = 320, float y = 100) {
        // Hit points and score are fixed, so the cases differ only in type, param and position.
        SpawnEnemy(
            {.Type = type, .Param = param, .X = x, .Y = y, .HitPoints = 10, .ScoreValue = 100});
        return Enemies[0];
    }
    // One frame of the enemy pass; `before` runs first (to steer the ship).
    static void Step(const std::function<void()>& before = {}) {
        // The steering runs before the pass, so the enemy sees the ship where the test put it for
        // this frame.
        if (before) before();
        UpdateEnemies();
        // The counter advances after the pass, so a second Step in the same test runs on the next
        // frame.
        ++FrameCounter;
    }
    // Frames between the enemy's SpawnFrame and the current counter; read right after Step, it
    // includes the step that just ran.
    static int32_t Age(const Enemy& e) { return FrameCounter - e.SpawnFrame; }
};

// The first frame's random draws, in order, and no others.
TEST_F(SmallFliersTest, FirstFrameDrawsTheListedNumbersInOrder) {
    // Each check redraws the expected values from the reseeded generator, in the order the enemy
    // is expected to draw them.
    struct Case {
        int32_t type, param;
        std::function<void(const Enemy&)> check;
    };
    const Case cases[] = {
        {kEnemyDiver, 6,
         [](const Enemy& e) {
             const float vx = RandomInt(30, 35);
             const float vy = RandomFloat(2, 6);
             EXPECT_EQ(e.VX, vx - 1); // the first frame already brakes
             EXPECT_EQ(e.VY, vy);
         }},
        {kEnemyDiver, 7,
         [](const Enemy& e) {
             // This is the mirror of param 6. The draw is negative, so the first frame's brake
             // adds 1 where param 6 subtracts 1.
             const float vx = RandomInt(-30, -35);
             EXPECT_EQ(e.VX, vx + 1);
             EXPECT_EQ(e.VY, RandomFloat(2, 6));
         }},
        {kEnemyCircler, 0,
         [](const Enemy& e) {
             EXPECT_EQ(e.Work[circler::kTurnStep], RandomInt(4, 8));
             EXPECT_EQ(e.Work[circler::kFireAge], RandomInt(20, 30));
         }},
        {kEnemyCircler, 3,
         [](const Enemy& e) {
             EXPECT_EQ(e.Work[circler::kLoopAge], RandomInt(10, 15));
             EXPECT_EQ(e.Work[circler::kFireAge], RandomInt(3, 9));
         }},
        {kEnemyDasher, 1,
         [](const Enemy& e) { EXPECT_EQ(e.Work[dasher::kDashSpeed], 6 * RandomInt(4, 6)); }},
        {kEnemyDasher, 3,
         [](const Enemy& e) {
             // From (320, 100) the ship at (320, 360) lies at 90: from 0 the turn is +1.
             EXPECT_EQ(e.Work[dasher::kTurnStep], RandomInt(2, 5));
             EXPECT_EQ(e.Speed, RandomFloat(12, 18));
         }},
        {kEnemyWeaver, 4,
         [](const Enemy& e) { EXPECT_EQ(e.VX, RandomInt(1, 10) > 5 ? -7.0f : 7.0f); }},
        {kEnemyWeaver, 1,
         [](const Enemy& e) { EXPECT_EQ(e.Work[weaver::kFireAge], RandomInt(5, 15)); }},
        {kEnemyWanderer, 0,
         [](const Enemy& e) {
             EXPECT_EQ(e.Speed, RandomFloat(6, 12));
             EXPECT_EQ(e.Work[wanderer::kLegLength], RandomInt(30, 40));
         }},
        {kEnemySideRunner, 1, [](const Enemy& e) { EXPECT_EQ(e.VX, -RandomInt(15, 25) + 0.5f); }},
        {kEnemyDiver, 5,
         [](const Enemy& e) { EXPECT_EQ(e.Work[diver::kTurnAge], RandomInt(5, 15)); }},
        {kEnemySpinner, 2,
         [](const Enemy& e) { EXPECT_EQ(e.VY, 0.0f) << "an unlisted param is inert"; }},
    };
    // For each case the loop clears the table, resets the frame, seeds 77 and runs one pass. It
    // then saves the generator state and reseeds 77, so the check's draws repeat the enemy's.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " param " << c.param);
        Enemies.Clear();
        FrameCounter = 1;
        SeedRandom(77);
        Spawn(c.type, c.param);
        UpdateEnemies();
        // The state is taken before the reseed. Comparing it after the check shows whether the
        // check drew as many values as the enemy did.
        const uint64_t after = RandomStateForTest();
        SeedRandom(77);
        c.check(Enemies[0]);
        EXPECT_EQ(RandomStateForTest(), after) << "drew a different number of values";
        // No listed first pass fires a shot.
        EXPECT_EQ(EnemyShots.live, 0);
    }
}

TEST_F(SmallFliersTest, SwoopStartsAtItsHeadingAndTurnsTwoDegreesAFrame) {
    Enemy& e = Spawn(kEnemyDiver, 5);
    Step();
    // -19.3185 and 5.1764 are 20·cos 165° and 20·sin 165°, which means speed 20 along heading 165.
    EXPECT_NEAR(e.VX, -19.3185f, 1e-3);
    EXPECT_NEAR(e.VY, 5.1764f, 1e-3);
    const int32_t start = e.Work[diver::kTurnAge];
    // Steps until the age reaches the drawn turn age; up to that point the heading is still 165.
    while (Age(e) < start)
        Step();
    EXPECT_EQ(e.Work[diver::kHeading], 165);
    for (int32_t k = 1; k <= 75; ++k) {
        Step();
        ASSERT_EQ(e.Work[diver::kHeading], 165 - 2 * k);
    }
    // Seventy-five turns of 2 take the heading from 165 to 15, and this extra step shows that it
    // stops at 15.
    Step();
    EXPECT_EQ(e.Work[diver::kHeading], 15);
    const Offset v = PolarOffset(15, 20);
    EXPECT_EQ(e.VX, v.dx);
    EXPECT_EQ(e.VY, v.dy);
}

TEST_F(SmallFliersTest, DropperFiresOnceWhenSlowAndTurnsBackDown) {
    Enemy& e = Spawn(kEnemyCircler, 4);
    // Each frame puts the ship level with the enemy at x 0, so the aimed shot goes at 180 degrees.
    auto level = [&] {
        PlayerShip.X = 0;
        PlayerShip.Y = e.Y; // at its left and level
    };
    while (e.Work[circler::kFired] == 0)
        Step(level);
    EXPECT_EQ(Age(e), 17); // vy 18 slows by 1 a frame and fires on reaching 1, at t = 16
    EXPECT_EQ(e.VY, 1.0f);
    ASSERT_EQ(EnemyShots.live, 1);
    EXPECT_EQ(EnemyShots[0].Angle, 180);
    EXPECT_EQ(e.Facing, 180);
    // After the shot, the facing turns 2 degrees a frame from 180 toward 90 and vy grows by 1 a
    // frame, over 45 frames.
    for (int32_t k = 1; k <= 45; ++k) {
        Step(level);
        ASSERT_EQ(e.Facing, 180 - 2 * k);
        ASSERT_EQ(e.VY, 1.0f + k);
    }
    // The facing stops at 90 and no second shot follows.
    Step(level);
    EXPECT_EQ(e.Facing, 90);
    EXPECT_EQ(EnemyShots.live, 1);
}

TEST_F(SmallFliersTest, DasherTurnsThroughZeroAndDashesWithinTenDegrees) {
    Enemy& e = Spawn(kEnemyDasher, 1);
    // Each frame puts the ship 200 pixels from the enemy at 300 degrees, so the bearing stays 300
    // while the enemy moves.
    auto upRight = [&] {
        const Offset o = PolarOffset(300, 200);
        PlayerShip.X = e.X + o.dx;
        PlayerShip.Y = e.Y + o.dy;
    };
    std::vector<int32_t> facings;
    // The age cap of 100 ends the loop if the dash never starts.
    while (e.Work[dasher::kDashing] == 0 && Age(e) < 100) {
        Step(upRight);
        // Facings are kept from age 12 on. They fall by 5 a frame from 85 and wrap from 0 to 355.
        if (Age(e) > 11) facings.push_back(e.Facing);
    }
    EXPECT_EQ(e.Work[dasher::kTargetFacing], 300);
    ASSERT_EQ(facings.size(), 29u); // 85, 80, ..., 5, 0, 355, ..., 305
    EXPECT_EQ(facings[16], 5);
    EXPECT_EQ(facings[17], 0);
    EXPECT_EQ(facings[18], 355);
    EXPECT_EQ(facings.back(), 305);
    // While it turns, it stands still.
    EXPECT_EQ(e.VX, 0.0f);
    EXPECT_EQ(e.VY, 0.0f);
    // The dash starts on the next pass at facing 305, which is within ten degrees of the 300
    // target, at the drawn kDashSpeed.
    Step(upRight);
    const Offset dash = PolarOffset(305, static_cast<float>(e.Work[dasher::kDashSpeed]));
    EXPECT_EQ(e.VX, dash.dx);
    EXPECT_EQ(e.VY, dash.dy);
    EXPECT_EQ(e.Facing, 305);
}

TEST_F(SmallFliersTest, SideEntryBecomesAWeaverWithoutItsSetUp) {
    Enemy& e = Spawn(kEnemyWeaver, 6);
    // Twenty passes bring vx down to 0 with vy at 3.
    for (int32_t k = 0; k < 20; ++k)
        Step();
    EXPECT_EQ(e.VX, 0.0f);
    EXPECT_EQ(e.VY, 3.0f);
    EXPECT_EQ(e.Param, 6);
    // The state is saved to show that switching to param 4 skips the weaver's first-frame draw.
    const uint64_t random = RandomStateForTest();
    Step(); // sees vx = 0: switches to weaving, one frame old
    EXPECT_EQ(e.Param, 4);
    EXPECT_EQ(Age(e), 2);
    // Takes one extra step when FrameCounter is odd, so the checked step always runs on an even
    // frame.
    if (FrameCounter % 2 != 0) Step();
    Step();
    EXPECT_EQ(e.VX, 1.0f) << "w0 = -1 carried over: it starts by accelerating right";
    EXPECT_EQ(e.VY, 3.0f);
    EXPECT_EQ(e.Work[weaver::kBrakeStep], -1);
    EXPECT_EQ(RandomStateForTest(), random) << "the weaving set-up draw never happened";
}

TEST_F(SmallFliersTest, BeamerStreamsFromElevenToThreeHundredFortyNineFramesAfterStopping) {
    Enemy& e = Spawn(kEnemyWanderer, 2);
    // Steps until the wanderer sets kStopped, and then counts from its recorded stop age.
    while (e.Work[wanderer::kStopped] == 0)
        Step();
    const int32_t stop = e.Work[wanderer::kStoppedAt];
    std::vector<int32_t> firing;
    // Runs to 360 frames past the stop and records, for each pass that adds a shot, its offset
    // from the stop.
    while (Age(e) <= stop + 360) {
        const int32_t before = EnemyShots.live;
        const int32_t t = Age(e);
        Step();
        if (EnemyShots.live > before) {
            ASSERT_EQ(EnemyShots.live, before + 1) << "one bullet a frame";
            firing.push_back(t - stop);
        }
    }
    ASSERT_FALSE(firing.empty());
    EXPECT_EQ(firing.front(), 11);
    EXPECT_EQ(firing.back(), 349);
    // Offsets 11 through 349 inclusive make 339 shots, so it fires on every frame of that span.
    EXPECT_EQ(firing.size(), 339u);
    // The enemy is still at x 320, and the first bullet starts 18 pixels out along 150 degrees.
    const Offset o = PolarOffset(150, 18);
    EXPECT_EQ(EnemyShots[0].Kind, kShotMedium);
    EXPECT_EQ(EnemyShots[0].Angle, 150);
    EXPECT_EQ(EnemyShots[0].X, 320 + o.dx);
    EXPECT_GT(e.VY, 0.0f) << "leaves downward";
}

TEST_F(SmallFliersTest, TrackerStreamsWhileUnderTheShipAndLosesItSixteenPixelsAway) {
    Enemy& e = Spawn(kEnemyTracker, 2, 320, 0);
    // With the ship straight below at x 320, the tracker is lined up once it stops.
    PlayerShip.X = 320;
    while (e.Work[tracker::kStopped] == 0)
        Step();
    EXPECT_EQ(e.VY, 0.0f);
    Step(); // lines up: locks
    EXPECT_EQ(e.Work[tracker::kStreaming], 1);
    // While streaming, each pass adds exactly one shot.
    for (int32_t k = 1; k <= 5; ++k) {
        Step();
        ASSERT_EQ(EnemyShots.live, k);
    }
    EXPECT_EQ(EnemyShots[0].Kind, kShotTrailing);
    EXPECT_EQ(EnemyShots[0].Y, e.Y + 24);
    // Moving the ship 16 pixels aside breaks the lock: no shot comes and kStreaming drops to 0.
    PlayerShip.X = 336;
    Step();
    EXPECT_EQ(EnemyShots.live, 5);
    EXPECT_EQ(e.Work[tracker::kStreaming], 0);
    Step();
    EXPECT_EQ(e.VX, 4.0f) << "follows the ship again";
    EXPECT_EQ(EnemyShots.live, 5);
}

TEST_F(SmallFliersTest, OpenerFiresOnceAtTheStopAndClimbsAway) {
    Enemy& e = Spawn(kEnemyOpener, 0);
    e.RemoveOffscreen = -1;
    int32_t firedAt = -1;
    // The loop stops once the table empties. Since k counts passes from 0, firedAt 19 is the
    // twentieth pass.
    for (int32_t k = 0; k < 80 && Enemies.live > 0; ++k) {
        const int32_t before = EnemyShots.live;
        const float vy = e.VY;
        Step();
        if (EnemyShots.live > before) {
            EXPECT_EQ(firedAt, -1) << "fires only once";
            firedAt = k;
            // The shot comes on the pass that starts with vy at 1.
            EXPECT_EQ(vy, 1.0f);
            EXPECT_EQ(EnemyShots[0].Kind, kShotLarge);
            EXPECT_EQ(EnemyShots[0].Speed, 6.0f);
        }
    }
    EXPECT_EQ(firedAt, 19);
    EXPECT_EQ(e.Frame, 9) << "opens fully while slowing";
    EXPECT_EQ(Enemies.live, 0) << "climbed off the top";
    EXPECT_LT(e.Y, -48.0f);
}

TEST_F(SmallFliersTest, LeaderSpreadsItsSatellitesWhichOrbitAndFire) {
    // Starts at frame 0 rather than the fixture's frame 1.
    FrameCounter = 0;
    Enemy& leader = Spawn(kEnemyFormationLeader, 0, 320, 100);
    Step();
    // The leader's first pass adds four satellites, making five live enemies.
    ASSERT_EQ(Enemies.live, 5);
    const Enemy& right = Enemies[1];
    EXPECT_EQ(right.Type, 5);
    EXPECT_EQ(right.Work[satellite::kLeader], 0);
    EXPECT_EQ(right.RemoveOffscreen, 0);
    EXPECT_EQ(right.Facing, 349 + 4); // measured after the leader's move of 3 down
    EXPECT_EQ(EnemyShots.live, 4) << "each fires on its first frame";
    for (int32_t k = 0; k < 40; ++k)
        Step();
    EXPECT_FLOAT_EQ(right.Speed, 112.27882f) << "grows by 4 until past 112";
    // Each frame it stands at the leader (already moved, as it runs first) plus the offset.
    const Enemy before = right;
    Step();
    // The position uses the facing and speed the satellite had before this pass.
    const Offset o = PolarOffset(before.Facing, before.Speed);
    EXPECT_EQ(right.X, leader.X + o.dx);
    EXPECT_EQ(right.Y, leader.Y + o.dy);
}

TEST_F(SmallFliersTest, SeekerBrakesSpinningThenHomesAndKeepsItsLastVelocity) {
    FrameCounter = 2;
    Enemy& e = Spawn(kEnemySeeker, 1, 100, 100);
    PlayerShip.X = 400;
    PlayerShip.Y = 100; // to the right: 0 degrees
    for (int32_t k = 0; k < 18; ++k)
        Step();
    EXPECT_EQ(e.VX, 0.0f);
    // It spins 45 degrees a frame from 90 while braking: 90 + 18·45 = 900, and 900 mod 360 is 180.
    EXPECT_EQ(e.Facing, (90 + 18 * 45) % 360);
    Step(); // braking ends
    EXPECT_EQ(e.Work[seeker::kBraked], 1);
    // Keeps stepping to age 121, by which point lock-on is expected.
    while (Age(e) <= 120)
        Step();
    EXPECT_EQ(e.Work[seeker::kLockedOn], 1);
    // Once it is locked on, its velocity no longer changes.
    const float vx = e.VX, vy = e.VY;
    Step();
    Step();
    EXPECT_EQ(e.VX, vx);
    EXPECT_EQ(e.VY, vy);
}

} // namespace

namespace {

// Homing by one degree a frame stops one degree short of a target just above the heading.
TEST_F(SmallFliersTest, HomingSettlesOnTheTargetOrOneDegreeShort) {
    struct Case {
        int32_t target, settled;
    };
    // The facing starts at 10. Targets 11 and 14 settle one degree short, while 9 and 4 are
    // reached exactly.
    for (const Case c : {Case{11, 10}, Case{9, 9}, Case{14, 13}, Case{4, 4}}) {
        Enemies.Clear();
        FrameCounter = 1;
        Enemy& e = Spawn(kEnemySeeker, 0, 100, 100);
        Step();
        // Forcing both flags skips braking and lock-on, so homing starts at once from facing 10
        // with vx 0.
        e.Work[seeker::kBraked] = 1;   // done braking
        e.Work[seeker::kLockedOn] = 1; // locked on
        e.Facing = 10;
        e.VX = 0;
        // The target is 300 pixels away. The ship is moved again before each pass, so the bearing
        // stays fixed while the enemy drifts.
        const Offset o = PolarOffset(c.target, 300);
        // Eight passes cover the largest gap tried, four degrees, with room to spare.
        for (int32_t k = 0; k < 8; ++k) {
            PlayerShip.X = e.X + o.dx;
            PlayerShip.Y = e.Y + o.dy;
            Step();
        }
        EXPECT_EQ(e.Facing, c.settled) << "target " << c.target;
    }
}

} // namespace
