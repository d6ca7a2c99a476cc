#include "enemies/behaviours.h"
#include "enemies/phase_enemy_slots.h"
#include "fixture.h"
#include "lone_enemy.h"
#include "player/ship.h"
#include "records/stage_state.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class MidBoss : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SeedRandom(149);
        StageScratch[kMidBossGoneFrame] = kMidBossNotGone;
        boss_ = PlaceLoneEnemy(&UpdatePhaseEnemy, kEnemyMidBoss, 320, -80, 2000, false, 320, 160);
    }
    Enemy& e() { return boss_.e(); }
    int32_t phase() { return e().Work[phase_enemy::kPhaseNumber]; }
    LoneEnemy boss_;
};

TEST_F(MidBoss, WingStreamsReachStraightDownTogetherOnThe67thFrame) {
    ASSERT_GT(boss_.RunUntil([&] { return phase() == 1; }), 0);
    EXPECT_EQ(e().Work[midboss::kStationY], std::nearbyint(e().Y)); // its station
    ASSERT_EQ(boss_.RunUntil([&] { return e().Work[midboss::kLeftStream] == 224; }),
              20); // the set-up
    std::vector<int32_t> left, right;
    const int32_t frames = boss_.RunUntil([&] {
        left.push_back(e().Work[midboss::kLeftStream]);
        right.push_back(e().Work[midboss::kRightStream]);
        return e().Work[midboss::kStreamsDown] == 1;
    });
    EXPECT_EQ(frames, 67);
    EXPECT_EQ(left.back(), 90);
    EXPECT_EQ(right.back(), 90);
    EXPECT_EQ(right[21], 0); // the right stream turns through 0
    EXPECT_EQ(left[65], 92);
    EXPECT_NE(right[65], 90);
}

TEST_F(MidBoss, LeavesOverTheTopAfterItsSixthCycleAndLetsTheStageGoOn) {
    int32_t cyclesSeen = 0;
    int32_t previousPhase = 0;
    bool onScreen = false;
    // Until it has left for good (its phase-4 end keeps it climbing).
    while (e().Y > -200) {
        const float y = e().Y; // where its behaviour sees it this frame
        onScreen = onScreen || y >= 0;
        boss_.Frame();
        if (phase() == 1 && previousPhase != 1) ++cyclesSeen;
        previousPhase = phase();
        if (!onScreen || y >= 0) { // coming in from above does not count
            ASSERT_EQ(StageScratch[kMidBossGoneFrame], kMidBossNotGone) << "frame " << FrameCounter;
        } else {
            // Marked on every frame once its centre is above the top edge.
            ASSERT_EQ(StageScratch[kMidBossGoneFrame], FrameCounter - 1);
            ASSERT_EQ(e().Work[midboss::kCyclesDone], 5);
        }
        ASSERT_LT(FrameCounter, 20000);
    }
    EXPECT_EQ(cyclesSeen, 6);
    EXPECT_EQ(phase(), 4);
}

TEST_F(MidBoss, OnlyItsOwnTypeMarksTheStage) {
    e().Type = 148;
    e().Work = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0}; // leaving
    e().Y = -1;
    e().SpawnFrame = -1000;
    boss_.Frame();
    EXPECT_EQ(StageScratch[kMidBossGoneFrame], kMidBossNotGone);
}

class Harasser : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SeedRandom(205);
        PlayerShip.X = 320;
        PlayerShip.Y = 400;
        h_ = PlaceLoneEnemy(&UpdatePhaseEnemy, kEnemyHarasser, 320, 480 + 40, 99999, true, 80, 80);
    }
    Enemy& e() { return h_.e(); }
    int32_t phase() { return e().Work[phase_enemy::kPhaseNumber]; }
    LoneEnemy h_;
};

TEST_F(Harasser, RunsItsSevenPhasesAndLeavesOverTheTop) {
    ASSERT_GT(h_.RunUntil([&] { return phase() == 1; }), 0);
    EXPECT_LE(e().Y, -40.0f); // rose through the screen
    EXPECT_EQ(e().State, kEnemyShielded);
    EXPECT_EQ(h_.RunUntil([&] { return e().State == kEnemyVulnerable; }), 50);

    ASSERT_GT(h_.RunUntil([&] { return phase() == 2; }), 0);
    EXPECT_EQ(e().VY, 0.0f);
    EXPECT_GE(e().Y, 80.0f);
    h_.RunUntil([&] { return e().Work[harasser::kStreamDown] == 260; });
    int32_t pairs = 0;
    while (phase() == 2) {
        const int32_t before = e().Work[harasser::kStreamDown];
        h_.Frame();
        if (e().Work[harasser::kStreamDown] != before) ++pairs;
    }
    EXPECT_EQ(pairs, 17); // the first stream swept round to 280, the second to 260
    EXPECT_EQ(e().Work[harasser::kStreamDown], 280);
    EXPECT_EQ(e().Work[harasser::kStreamUp], 260);

    std::vector<int32_t> lengths;
    int32_t entered = FrameCounter;
    int32_t last = phase();
    while (phase() != 7) {
        h_.Frame();
        if (phase() != last) {
            lengths.push_back(FrameCounter - entered);
            entered = FrameCounter;
            last = phase();
        }
        ASSERT_LT(FrameCounter, 20000);
    }
    ASSERT_EQ(lengths.size(), 4u); // phases 3, 4, 5 and 6
    EXPECT_EQ(lengths[0], 1 + 400);
    EXPECT_GT(lengths[1], 1 + 400); // then back to the centre
    EXPECT_NEAR(e().X, 320.0f, 2.0f);
    EXPECT_EQ(lengths[2], 1 + 250);
    EXPECT_GT(lengths[3], 30 + 600);
    EXPECT_NEAR(e().Y, 100.0f, 2.0f);

    // The dive: down past y 300, back up and out over the top.
    float lowest = e().Y;
    while (e().Y > -41) {
        h_.Frame();
        lowest = std::max(lowest, e().Y);
        ASSERT_LT(FrameCounter, 30000);
    }
    EXPECT_GT(lowest, 300.0f);
    EXPECT_LT(lowest, 480.0f);
    EXPECT_EQ(e().Work[harasser::kShellFired], 1); // its heavy shell went once, on the way out
}

} // namespace
