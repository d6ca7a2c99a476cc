/*
 * Tests the stage rule tables: frame windows, rows of spawns run through RunRows, and ramps that
 * nudge a float once per frame. The StageRules fixture points StageSpawnSink at Record, so each
 * spawn lands in the global gMade instead of the enemy pool, and points it back at SpawnEnemy
 * afterwards. The draw-order test rebuilds the expected RandomInt/RandomFloat sequence by hand
 * from the same seed. It then compares both the spawns and the generator state RunRows leaves, so
 * any change in how many numbers a row draws, or in their order, fails it.
 */
#include "stages/stage_rules.h"

#include "enemies/enemy.h"
#include "records/math.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds the spawn fields the tests compare; for the two flags, -1 means set and 0 clear, with a
// plain spawn carrying shielded 0 and removeOffscreen -1.
struct Made {
    int32_t type, param;
    float x, y;
    int32_t hitPoints, score;
    int16_t shielded, removeOffscreen;
};
std::vector<Made> gMade;

// Fails the running test for any spawn whose work fields are not WorkValue 0 and WorkIndex -1,
// then keeps a copy in spawn order.
void Record(const EnemySpawn& s) {
    EXPECT_EQ(s.WorkValue, 0);
    EXPECT_EQ(s.WorkIndex, -1);
    gMade.push_back(
        {s.Type, s.Param, s.X, s.Y, s.HitPoints, s.ScoreValue, s.Shielded, s.RemoveOffscreen});
}

class StageRules : public ::testing::Test {
  protected:
    void SetUp() override {
        gMade.clear();
        // gMade is global, so each test starts it empty before redirecting the sink.
        StageSpawnSink = &Record;
    }
    // Restores the real sink so tests outside this fixture spawn into the pool again.
    void TearDown() override { StageSpawnSink = &SpawnEnemy; }
};

// Fixes hit points at 2 and score at 200, so expected records can write them as constants.
Spawn Basic(int32_t type, Coord x, Coord y) {
    Spawn s;
    s.type = type;
    s.x = x;
    s.y = y;
    s.hitPoints = 2;
    s.score = 200;
    return s;
}

} // namespace

TEST(FrameWindows, HoldOnTheirFramesOnly) {
    // Every(first, last, step, offset) holds on frames from first to last inclusive whose
    // remainder by step equals the offset, 0 if none is given: 2819 % 40 = 19 holds, 2800 % 40 = 0
    // does not. At holds on one frame; From has no upper end.
    struct Case {
        FrameWindow w;
        int32_t f;
        bool holds;
    } cases[] = {
        {Every(150, 300, 4), 150, false}, // 150 is not a multiple of 4
        {Every(150, 300, 4), 152, true},
        {Every(150, 300, 4), 300, true},
        {Every(150, 300, 4), 304, false},
        {Every(2800, 3100, 40, 19), 2819, true},
        {Every(2800, 3100, 40, 19), 2800, false},
        {Every(2800, 3100, 40, 39), 3079, true},
        {At(1600), 1600, true},
        {At(1600), 1601, false},
        {From(3300, 2), 3301, false},
        {From(3300, 2), 100000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.w.Holds(c.f), c.holds) << c.w.first << ".." << c.w.last << " f=" << c.f;
}

// The chance is drawn first, the position only for a spawn that is made, x before y; a failed
// chance draws nothing more.
TEST_F(StageRules, ChanceIsDrawnBeforeThePositionXBeforeY) {
    // One row on frame 10: type 0 draws both x and y, and type 1 has a fixed y, so it draws x
    // only.
    const std::vector<StageRow> rows = {
        {At(10),
         {Basic(0, Range(100, 200), Range(-48, -24)).Chance(5),
          Basic(1, Range(300, 400), Fixed(-24)).Chance(5)}},
    };
    for (int32_t seed = 1; seed <= 20; ++seed) {
        gMade.clear();
        SeedRandom(seed);
        std::vector<Made> expected;
        // Chance(5) is checked here as RandomInt(1, 10) <= 5, drawn before any position.
        if (RandomInt(1, 10) <= 5) {
            const float x = RandomFloat(100, 200);
            const float y = RandomFloat(-48, -24);
            expected.push_back({0, 0, x, y, 2, 200, 0, -1});
        }
        if (RandomInt(1, 10) <= 5)
            expected.push_back({1, 0, RandomFloat(300, 400), -24, 2, 200, 0, -1});
        // If RunRows ends at this same state, it drew neither more nor fewer numbers than this
        // sequence.
        const uint64_t after = RandomStateForTest();

        // Reseeding gives RunRows the same stream the expected list was built from.
        SeedRandom(seed);
        RunRows(rows, 10);
        ASSERT_EQ(gMade.size(), expected.size()) << "seed " << seed;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(gMade[i].type, expected[i].type);
            EXPECT_EQ(gMade[i].x, expected[i].x);
            EXPECT_EQ(gMade[i].y, expected[i].y);
        }
        EXPECT_EQ(RandomStateForTest(), after);
    }
}

TEST_F(StageRules, RowsSpreadEdgesAndFlagsReachTheSpawn) {
    // Row(9, 64) lays nine spawns 64 apart from x 60, each moved by a jitter in [-16, 16): spawn 8
    // lands in [556, 588). FromRight(24) and FromBottom(24) give 664 and 504, checked below.
    const std::vector<StageRow> rows = {
        {At(0),
         {Basic(3, Jitter(60, -16, 16), Fixed(-30)).Row(9, 64),
          Basic(2, FromRight(24), FromBottom(24)).Shielded().Kept()}},
    };
    SeedRandom(3);
    RunRows(rows, 0);
    ASSERT_EQ(gMade.size(), 10u);
    for (int k = 0; k < 9; ++k) {
        EXPECT_GE(gMade[k].x, 60 + 64 * k - 16);
        EXPECT_LT(gMade[k].x, 60 + 64 * k + 16);
        EXPECT_EQ(gMade[k].removeOffscreen, -1);
        EXPECT_EQ(gMade[k].shielded, 0);
    }
    EXPECT_EQ(gMade[9].x, 664);
    EXPECT_EQ(gMade[9].y, 504);
    // Shielded sets the flag to -1, and Kept clears removeOffscreen to 0.
    EXPECT_EQ(gMade[9].shielded, -1);
    EXPECT_EQ(gMade[9].removeOffscreen, 0);
}

TEST(Ramps, StepWhileShortOfTheLimitAndNeverSetBack) {
    float up = 1;
    // Ramp fields: window, target, step, limit; from 1 by 0.1 toward 2 takes ten steps, all on
    // frame 100 or later.
    const Ramp rampUp{From(100), &up, 0.1, 2};
    int32_t steps = 0;
    for (int32_t f = 0; f < 200; ++f) {
        const float before = up;
        ApplyRamp(rampUp, f);
        if (up != before) {
            ++steps;
            EXPECT_GE(f, 100);
        }
    }
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(up, 2.0f, 1e-5);

    float down = 3; // a value already past its limit stays where it is
    // A step of +0.1 toward 2 from 3 would move away from the limit, so it is not applied.
    ApplyRamp({From(0), &down, 0.1, 2}, 5);
    EXPECT_EQ(down, 3.0f);
    // Frame 3 falls outside Every(0, 10, 2), so nothing moves; frame 4 holds and steps 3 down to
    // 2.5.
    ApplyRamp({Every(0, 10, 2), &down, -0.5, 2}, 3); // odd frame of an even-frame ramp
    EXPECT_EQ(down, 3.0f);
    ApplyRamp({Every(0, 10, 2), &down, -0.5, 2}, 4);
    EXPECT_EQ(down, 2.5f);
}
