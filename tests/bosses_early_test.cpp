/*
 * Drives the stage 1 and stage 2 bosses frame by frame through the craft fixture's `Step` with
 * their update routines. Each boss is placed either directly or through `SpawnEnemy`, and its
 * `Work` slots, part count and shots are watched. The tests check the movement envelopes, the
 * stage 1 cycle counter, the stage 2 boss's overshoot and its transformation 101 frames after its
 * turrets fall, the spiral angles, the ring volleys and the parts created for the second form.
 * Several tests set `PartCount` or `Work` slots by hand to skip straight to a state.
 */
#include "craft_fixture.h"

#include "base/shell_flags.h"
#include "enemies/boss_slots_early.h"
#include "enemies/enemy_shots.h"
#include "enemies/part_kinds.h"

#include <algorithm>
#include <cmath>
#include <vector>

TEST_F(CraftTest, Stage1BossDropsInThenSweepsAndBobsBetween48And240) {
    Enemy& e = Place(0, kEnemyStage1Boss, 0, 320, -96, 144, 192);
    e.PartCount = 2;
    // The entry runs until the in-place flag is set. Only then are the sweep speeds of 5 across
    // and 1 down checked.
    while (e.Work[stage1boss::kInPlace] == 0)
        Step(0, UpdateStage1Boss);
    EXPECT_EQ(std::abs(e.VX), 5);
    EXPECT_EQ(std::abs(e.VY), 1);
    float top = 1000, bottom = -1000, left = 1000, right = -1000;
    for (int32_t t = 0; t < 2000; ++t) {
        Step(0, UpdateStage1Boss);
        top = std::min(top, e.Y);
        bottom = std::max(bottom, e.Y);
        left = std::min(left, e.X);
        right = std::max(right, e.X);
        // The counter stays in 1..200 while the parts remain, so the cycle restarts rather than
        // growing.
        ASSERT_GE(e.Work[stage1boss::kCycleFrame], 1);
        ASSERT_LE(e.Work[stage1boss::kCycleFrame],
                  200); // the 200-frame cycle restarts while the cannons stand
    }
    EXPECT_GE(top, 47);
    EXPECT_LE(bottom, 241);
    EXPECT_GT(bottom - top, 150);
    EXPECT_GT(left, 0);
    EXPECT_LT(right, PlayfieldWidth);
    EXPECT_GT(right - left, 200);
}

TEST_F(CraftTest, Stage1BossWithoutCannonsKeepsCountingItsCycle) {
    Enemy& e = Place(0, kEnemyStage1Boss, 0, 320, -96, 144, 192);
    e.PartCount = 2;
    for (int32_t t = 0; t < 100; ++t)
        Step(0, UpdateStage1Boss);
    // With no parts left, the counter no longer wraps: 300 further frames add exactly 300.
    e.PartCount = 0;
    const int32_t before = e.Work[stage1boss::kCycleFrame];
    for (int32_t t = 0; t < 300; ++t)
        Step(0, UpdateStage1Boss);
    EXPECT_EQ(e.Work[stage1boss::kCycleFrame], before + 300);
}

TEST_F(CraftTest, Stage2BossOvershootsClimbsBackAndBounces) {
    Enemy& e = Place(0, kEnemyStage2Boss, 0, 320, -96, 144, 192, kEnemyShielded);
    e.PartCount = 2;
    float lowest = -1000;
    while (e.Work[stage2boss::kInPlace] == 0) {
        Step(0, UpdateStage2Boss);
        lowest = std::max(lowest, e.Y);
        ASSERT_LT(FrameCounter, 1200);
    }
    // 30 down to -14 by ones, then back up to 0.
    EXPECT_EQ(FrameCounter - 1000, 45 + 14);
    // The deepest point reached lies below where it finally settles, which shows it overshot and
    // climbed back.
    EXPECT_GT(lowest, e.Y);
    EXPECT_EQ(std::abs(e.VX), 1);
    EXPECT_EQ(e.State, kEnemyShielded);
}

// Transforms exactly 101 frames after the last first-form turret died, opening its body and
// counting its two new turrets.
TEST_F(CraftTest, Stage2BossTransformsExactly101FramesAfterItsLastTurret) {
    Enemy& e = Place(0, kEnemyStage2Boss, 0, 320, -96, 144, 192, kEnemyShielded);
    e.PartCount = 2;
    for (int32_t t = 0; t < 200; ++t)
        Step(0, UpdateStage2Boss);
    const float x = e.X;
    const int32_t died = FrameCounter - 1; // shot in the collision pass of the last frame
    e.PartCount = 0;
    // Until it opens, it stays shielded and holds its x position with no sideways speed.
    while (e.Work[stage2boss::kOpened] == 0) {
        Step(0, UpdateStage2Boss);
        if (e.Work[stage2boss::kOpened] == 0) {
            ASSERT_EQ(e.VX, 0);
            ASSERT_EQ(e.X, x);
            ASSERT_EQ(e.State, kEnemyShielded);
        }
        ASSERT_LT(FrameCounter, died + 200);
    }
    EXPECT_EQ(FrameCounter - 1, died + 101);
    EXPECT_EQ(e.State, kEnemyVulnerable);
    EXPECT_EQ(e.PartCount, 2);
    EXPECT_EQ(std::abs(e.VX), 4);
    EXPECT_EQ(std::abs(e.VY), 2);
    EXPECT_EQ(e.Work[stage2boss::kRightSpiral], 90);
    EXPECT_EQ(e.Work[stage2boss::kLeftSpiral], 90);
}

TEST_F(CraftTest, Stage2BossSecondFormSpiralsTurnOppositeWaysOnceItsTurretsAreGone) {
    Enemy& e = Place(0, kEnemyStage2Boss, 0, 320, 150, 144, 192);
    e.Work[stage2boss::kInPlace] = 1;
    e.Work[stage2boss::kOpened] = 1;
    e.Work[stage2boss::kRightSpiral] = 90;
    e.Work[stage2boss::kLeftSpiral] = 90;
    e.SpawnFrame = FrameCounter - 500;
    e.PartCount = 0;
    FrameCounter = 1600; // a multiple of 8
    for (int32_t t = 0; t < 8 * 20; ++t)
        Step(0, UpdateStage2Boss);
    // 20 steps of 8 frames: the right spiral gains 5 each step (90 + 100 = 190), and the left
    // loses 5 (90 - 100 = -10, which wraps to 350).
    EXPECT_EQ(e.Work[stage2boss::kRightSpiral], 190);
    EXPECT_EQ(e.Work[stage2boss::kLeftSpiral], 350);
    // It stays in its box: within the width of the edges and above the middle.
    for (int32_t t = 0; t < 2000; ++t) {
        Step(0, UpdateStage2Boss);
        ASSERT_GT(e.X, 0);
        ASSERT_LT(e.X, PlayfieldWidth);
        ASSERT_LT(e.Y, PlayfieldHeight / 2 + 10);
    }
}

TEST_F(CraftTest, Stage1BossWithBothCannonsDestroyedFiresOnlyRingsEvery18Frames) {
    SpawnEnemy(
        {.Type = kEnemyStage1Boss, .X = 320, .Y = -96, .HitPoints = 500, .ScoreValue = 5000});
    Enemy& e = Enemies[0];
    for (int32_t t = 0; t < 60; ++t)
        Step(0, UpdateStage1Boss);
    // Removing both cannon parts leaves `PartCount` at zero, which switches it to rings only.
    RemoveEnemyPart(e.PartSlots[1], 0);
    RemoveEnemyPart(e.PartSlots[2], 0);
    ASSERT_EQ(e.PartCount, 0);
    ClearEnemyShots();
    std::vector<int32_t> volleys;
    size_t ringFrames = 0;
    for (int32_t t = 0; t < 400; ++t) {
        const int32_t before = EnemyShots.live;
        const int32_t now = FrameCounter;
        // Counts the frames divisible by 18 before each step. Matching this count against the
        // volleys shows exactly one ring fires on each such frame and none in between.
        ringFrames += now % 18 == 0 ? 1 : 0;
        Step(0, UpdateStage1Boss);
        const int32_t fired = EnemyShots.live - before;
        if (fired > 0) {
            volleys.push_back(now);
            EXPECT_GE(fired, 12); // one ring of 12..15
            EXPECT_LE(fired, 15);
        }
    }
    ASSERT_FALSE(volleys.empty());
    for (int32_t f : volleys)
        EXPECT_EQ(f % 18, 0) << f;
    EXPECT_EQ(volleys.size(), ringFrames);
}

TEST_F(CraftTest, Stage2BossSecondFormComesWithLiveTurretsAndANoseZone) {
    SpawnEnemy({.Type = kEnemyStage2Boss,
                .X = 320,
                .Y = -96,
                .HitPoints = 650,
                .ScoreValue = 5000,
                .Shielded = -1});
    Enemy& e = Enemies[0];
    for (int32_t t = 0; t < 80; ++t)
        Step(0, UpdateStage2Boss);
    // `Held` 0 means the turret is already firing.
    EXPECT_EQ(EnemyParts[static_cast<size_t>(e.PartSlots[0])].Held, 0); // started on arrival
    RemoveEnemyPart(e.PartSlots[0], 0);
    RemoveEnemyPart(e.PartSlots[1], 0);
    while (e.Work[stage2boss::kOpened] == 0)
        Step(0, UpdateStage2Boss);
    // The transformation happened in the previous frame's update.
    const int32_t transformed = FrameCounter - 1;
    ASSERT_EQ(e.PartCount, 2);
    for (int32_t slot = 0; slot < 2; ++slot) {
        const EnemyPart& p = EnemyParts[static_cast<size_t>(e.PartSlots[slot])];
        EXPECT_TRUE(p.InUse);
        EXPECT_EQ(p.HitZone, 0);
        EXPECT_EQ(p.Kind, kPartTwinTurret);
        EXPECT_EQ(p.Held, 0); // firing at once
        EXPECT_EQ(p.HitPoints, 25);
        EXPECT_EQ(p.SpawnFrame, transformed);
    }
    const EnemyPart& nose = EnemyParts[static_cast<size_t>(e.PartSlots[2])];
    EXPECT_EQ(nose.HitZone, 1);
    EXPECT_EQ(nose.HitWidth, 112);
    EXPECT_EQ(nose.HitHeight, 32);
    // The nose sits 40 above the body's position from before this frame's move.
    EXPECT_FLOAT_EQ(nose.Y, e.Y - e.VY - 40);
}
