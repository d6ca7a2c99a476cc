#include "craft_fixture.h"

#include "base/shell_flags.h"

#include <cmath>

TEST_F(CraftTest, GunshipCrossesBrakesToItsStopAndLeavesAfter160Frames) {
    struct Case {
        int32_t param;
        float x, stopX;
    } cases[] = {{0, -48, 492}, {1, 688, 148}};
    for (const Case& c : cases) {
        Enemy& e = Place(0, 100, c.param, c.x, 128, 96, 128);
        int32_t activeAt = -1;
        for (int32_t t = 0; t < 160; ++t) {
            Step(0, UpdateMidSizeCraft);
            if (activeAt < 0 && e.Work[2] != 0) activeAt = t;
        }
        EXPECT_EQ(e.X, c.stopX) << c.param;
        EXPECT_EQ(activeAt, 26); // 20 frames at 24, 6 braking, then it holds
        EXPECT_EQ(e.VX, 0);
        EXPECT_EQ(e.VY, -1);         // drifts up while active
        Step(0, UpdateMidSizeCraft); // t = 160: away
        EXPECT_EQ(e.VY, 8);
        EXPECT_EQ(e.VX, c.param == 0 ? -1 : 1);
    }
}

TEST_F(CraftTest, DroppingGunshipBrakesToADriftOfOne) {
    Enemy& e = Place(0, 100, 2, 320, -64, 96, 128);
    for (int32_t t = 0; t < 20; ++t)
        Step(0, UpdateMidSizeCraft);
    EXPECT_NE(e.Work[2], 0);
    EXPECT_EQ(e.VY, 1);
    EXPECT_EQ(e.Y, -64 + (15 + 14 + 13 + 12 + 11 + 10 + 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1) + 5);
}

// The armoured rover's bounce window (y < 64 or y > 48) always holds, so it trembles in place
// vertically while it drifts sideways; losing a part freezes it for 100 frames, then it sinks.
TEST_F(CraftTest, ArmouredRoverTremblesAndFreezesWhenAPartIsLost) {
    Enemy& e = Place(0, 104, 0, 320, -64, 96, 128);
    e.PartCount = 3;
    for (int32_t t = 0; t <= 20; ++t) // brakes from 20 to 0, then picks its drift
        Step(0, UpdateMidSizeCraft);
    ASSERT_NE(e.Work[0], 0);
    EXPECT_EQ(std::abs(e.VX), 5);
    float lastVy = e.VY;
    const float y0 = e.Y;
    for (int32_t t = 0; t < 30; ++t) {
        Step(0, UpdateMidSizeCraft);
        EXPECT_EQ(e.VY, -lastVy) << t;
        lastVy = e.VY;
        EXPECT_LE(std::abs(e.Y - y0), 1.0f);
    }
    const float xBefore = e.X;
    EXPECT_NE(xBefore, 320); // it did drift sideways
    e.PartCount = 2;         // a part was shot off at the end of the last frame
    const int32_t lost = FrameCounter;
    const float yStop = e.Y;
    while (FrameCounter < lost + 99) {
        Step(0, UpdateMidSizeCraft);
        ASSERT_EQ(e.VX, 0);
        ASSERT_EQ(e.VY, 0);
    }
    EXPECT_EQ(e.Y, yStop);
    Step(0, UpdateMidSizeCraft);
    Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.VY, 2); // sinking away
}

TEST_F(CraftTest, HoldersStopTheirProgramWhenAPartIsLost) {
    Enemy& e = Place(0, 104, 1, 320, -64, 96, 128);
    e.PartCount = 3;
    for (int32_t t = 0; t < 30; ++t)
        Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.VY, -0.5f); // braked after 23 frames, now creeping up
    e.PartCount = 2;
    Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.VY, 0);
    for (int32_t t = 0; t < 300; ++t)
        Step(0, UpdateMidSizeCraft);
    EXPECT_GT(e.VY, 0); // leaves after its 300 frames whatever happened
}

TEST_F(CraftTest, HeavyGunshipShakesThroughItsAimedPhaseThenPausesForRings) {
    Enemy& e = Place(0, 101, 0, 320, -64, 96, 128);
    for (int32_t t = 0; t <= 21; ++t) // 21 frames of braking, then it starts
        Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.Work[1], 1);
    EXPECT_EQ(e.VY, -0.5f);
    // Aimed phase: vx flips every frame while ten pairs go out on frames FC mod 4 = 0.
    int32_t flips = 0;
    float last = e.VX;
    while (e.Work[3] == 0) {
        Step(0, UpdateMidSizeCraft);
        if (e.VX == -last) ++flips;
        last = e.VX;
    }
    EXPECT_GE(flips, 36); // ten volleys four frames apart
    EXPECT_EQ(e.Work[2], 2);
    // Ring phase: it holds still until two double rings are out, then drifts right again.
    while (e.Work[3] != 0) {
        Step(0, UpdateMidSizeCraft);
        if (e.Work[3] != 0) {
            ASSERT_EQ(e.VX, 0);
        }
    }
    EXPECT_EQ(e.VX, 1);
    EXPECT_EQ(e.Work[2], 10);
}

TEST_F(CraftTest, OpeningPodRisesBrakesAndOpensItsArms26PixelsIn26Frames) {
    Enemy& e = Place(0, 113, 0, 320, 560, 96, 128);
    EnemyParts[0] = EnemyPart{};
    EnemyParts[0].InUse = -1;
    EnemyParts[0].X = 320 - 22;
    EnemyParts[1] = EnemyPart{};
    EnemyParts[1].InUse = -1;
    EnemyParts[1].X = 320 + 22;
    e.PartSlots[0] = 0;
    e.PartSlots[1] = 1;
    e.PartCount = 2;
    while (e.Work[0] == 0)
        Step(0, UpdateMidSizeCraft);
    EXPECT_LT(e.Y, PlayfieldHeight / 2);
    EXPECT_EQ(e.VY, 0);
    int32_t frames = 0;
    while (e.Work[2] == 0) {
        Step(0, UpdateMidSizeCraft);
        ++frames;
    }
    EXPECT_EQ(frames, 27); // 26 frames of sliding, noticed on the next
    EXPECT_EQ(EnemyParts[0].X, 320 - 48);
    EXPECT_EQ(EnemyParts[1].X, 320 + 48);
    // Open for 200 frames, drifting to its side; then it closes and climbs away.
    for (int32_t t = 0; t < 199; ++t)
        Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.VX, 1);
    Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.VX, 0);
    EXPECT_EQ(EnemyParts[0].X, 320 - 48 + 0.5f);
    EXPECT_LT(e.VY, 0);
}

TEST_F(CraftTest, RisingGunshipCreatedShieldedTurnsVulnerableWhenItReachesMidScreen) {
    Enemy& e = Place(0, 116, 0, 320, PlayfieldHeight + 96, 192, 192, kEnemyShielded);
    while (e.State == kEnemyShielded) {
        const float y = e.Y;
        Step(0, UpdateMidSizeCraft);
        if (e.State == kEnemyVulnerable) {
            EXPECT_LE(y, PlayfieldHeight / 2);
        } else {
            EXPECT_GT(y, PlayfieldHeight / 2);
        }
        ASSERT_LT(FrameCounter, 1100);
    }
}

TEST_F(CraftTest, EntriesAndStops) {
    // type, param, start, frames; then where it is and how it moves once it holds.
    struct Case {
        int32_t type, param;
        float x, y;
        int32_t frames;
        float vx, vy;
    } cases[] = {
        {102, 0, 320, -48, 16, 0, 1},     // drops at 16 and brakes to a drift of 1
        {110, 1, 688, 96, 27, 0, -0.3f},  // crosses in like the gunship, drifts up
        {111, 0, -48, 96, 28, -2, -0.3f}, // cruises back the way it came
        {117, 1, 520, -116, 25, 0, 0},    // brakes from 23 and holds
        {401, 0, -80, 280, 31, 0, 2 + 29 * 0.05f - 0.1f},
    };
    for (const Case& c : cases) {
        Enemy& e = Place(0, c.type, c.param, c.x, c.y, 96, 96);
        for (int32_t t = 0; t < c.frames; ++t)
            Step(0, UpdateMidSizeCraft);
        EXPECT_EQ(e.VX, c.vx) << c.type;
        EXPECT_NEAR(e.VY, c.vy, 1e-4) << c.type;
    }
}

TEST_F(CraftTest, CurvingCraftCreatedMidPassNeverSetsItselfUp) {
    // Created by a later slot during the pass, its first run already has t = 1.
    Enemy& e = Place(0, 112, 0, 200, -32, 96, 96);
    e.Facing = 3;
    e.SpawnFrame = FrameCounter - 1;
    for (int32_t t = 0; t < 50; ++t)
        Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.X, 200);
    EXPECT_EQ(e.Y, -32);
    // Set up normally, it curves from 90 to 146 degrees two at a time.
    Enemy& f = Place(1, 112, 0, 200, -32, 96, 96);
    for (int32_t t = 0; t < 60; ++t)
        Step(1, UpdateMidSizeCraft);
    EXPECT_EQ(f.Facing, 146);
}

TEST_F(CraftTest, ArmouredRoverRestartsItsSideTurretsEveryFrameOfItsStop) {
    SpawnEnemy(104, 0, 320, -64, 30, 1500, 0, -1, 0, -1);
    Enemy& e = Enemies[0];
    ASSERT_EQ(e.PartCount, 3);
    for (int32_t t = 0; t < 40; ++t)
        Step(0, UpdateMidSizeCraft);
    const int32_t left = e.PartSlots[1];
    const int32_t right = e.PartSlots[2];
    EXPECT_NE(EnemyParts[static_cast<size_t>(left)].Held, 0); // held while all parts stand
    RemoveEnemyPart(e.PartSlots[0], 0);                       // the core is shot off
    ASSERT_EQ(e.PartCount, 2);
    for (int32_t t = 0; t < 99; ++t) {
        const int32_t now = FrameCounter;
        Step(0, UpdateMidSizeCraft);
        ASSERT_EQ(EnemyParts[static_cast<size_t>(left)].Held, 0);
        ASSERT_EQ(EnemyParts[static_cast<size_t>(right)].SpawnFrame, now);
    }
    const int32_t lastRestart = EnemyParts[static_cast<size_t>(right)].SpawnFrame;
    Step(0, UpdateMidSizeCraft);
    Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(EnemyParts[static_cast<size_t>(right)].SpawnFrame, lastRestart);
}
