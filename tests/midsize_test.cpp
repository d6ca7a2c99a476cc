#include "craft_fixture.h"

#include "base/shell_flags.h"
#include "enemies/enemy_shots.h"
#include "enemies/midsize_slots.h"
#include "enemies/part_kinds.h"

#include <cmath>
#include <utility>
#include <vector>

TEST_F(CraftTest, GunshipCrossesBrakesToItsStopAndLeavesAfter160Frames) {
    struct Case {
        int32_t param;
        float x, stopX;
    } cases[] = {{0, -48, 492}, {1, 688, 148}};
    for (const Case& c : cases) {
        Enemy& e = Place(0, kEnemyGunship, c.param, c.x, 128, 96, 128);
        int32_t activeAt = -1;
        for (int32_t t = 0; t < 160; ++t) {
            Step(0, UpdateMidSizeCraft);
            if (activeAt < 0 && e.Work[gunship::kActive] != 0) activeAt = t;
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
    Enemy& e = Place(0, kEnemyGunship, 2, 320, -64, 96, 128);
    for (int32_t t = 0; t < 20; ++t)
        Step(0, UpdateMidSizeCraft);
    EXPECT_NE(e.Work[gunship::kActive], 0);
    EXPECT_EQ(e.VY, 1);
    EXPECT_EQ(e.Y, -64 + (15 + 14 + 13 + 12 + 11 + 10 + 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1) + 5);
}

// The armoured rover's bounce window (y < 64 or y > 48) always holds, so it trembles in place
// vertically while it drifts sideways; losing a part freezes it for 100 frames, then it sinks.
TEST_F(CraftTest, ArmouredRoverTremblesAndFreezesWhenAPartIsLost) {
    Enemy& e = Place(0, kEnemyArmouredRover, 0, 320, -64, 96, 128);
    e.PartCount = 3;
    for (int32_t t = 0; t <= 20; ++t) // brakes from 20 to 0, then picks its drift
        Step(0, UpdateMidSizeCraft);
    ASSERT_NE(e.Work[rover::kActive], 0);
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
    Enemy& e = Place(0, kEnemyArmouredRover, 1, 320, -64, 96, 128);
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
    Enemy& e = Place(0, kEnemyHeavyGunship, 0, 320, -64, 96, 128);
    for (int32_t t = 0; t <= 21; ++t) // 21 frames of braking, then it starts
        Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.Work[heavy_gunship::kActive], 1);
    EXPECT_EQ(e.VY, -0.5f);
    // Aimed phase: vx flips every frame while ten pairs go out on frames FC mod 4 = 0.
    int32_t flips = 0;
    float last = e.VX;
    while (e.Work[heavy_gunship::kRingPhase] == 0) {
        Step(0, UpdateMidSizeCraft);
        if (e.VX == -last) ++flips;
        last = e.VX;
    }
    EXPECT_GE(flips, 36); // ten volleys four frames apart
    EXPECT_EQ(e.Work[heavy_gunship::kRingsLeft], 2);
    // Ring phase: it holds still until two double rings are out, then drifts right again.
    while (e.Work[heavy_gunship::kRingPhase] != 0) {
        Step(0, UpdateMidSizeCraft);
        if (e.Work[heavy_gunship::kRingPhase] != 0) {
            ASSERT_EQ(e.VX, 0);
        }
    }
    EXPECT_EQ(e.VX, 1);
    EXPECT_EQ(e.Work[heavy_gunship::kPairsLeft], 10);
}

TEST_F(CraftTest, OpeningPodRisesBrakesAndOpensItsArms26PixelsIn26Frames) {
    Enemy& e = Place(0, kEnemyOpeningPod, 0, 320, 560, 96, 128);
    EnemyParts[0] = EnemyPart{};
    EnemyParts[0].InUse = -1;
    EnemyParts[0].X = 320 - 22;
    EnemyParts[1] = EnemyPart{};
    EnemyParts[1].InUse = -1;
    EnemyParts[1].X = 320 + 22;
    e.PartSlots[0] = 0;
    e.PartSlots[1] = 1;
    e.PartCount = 2;
    while (e.Work[pod::kStopped] == 0)
        Step(0, UpdateMidSizeCraft);
    EXPECT_LT(e.Y, PlayfieldHeight / 2);
    EXPECT_EQ(e.VY, 0);
    int32_t frames = 0;
    while (e.Work[pod::kArmsOpen] == 0) {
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
    Enemy& e =
        Place(0, kEnemyRisingGunship, 0, 320, PlayfieldHeight + 96, 192, 192, kEnemyShielded);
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
    Enemy& e = Place(0, kEnemyCurvingCraft, 0, 200, -32, 96, 96);
    e.Facing = 3;
    e.SpawnFrame = FrameCounter - 1;
    for (int32_t t = 0; t < 50; ++t)
        Step(0, UpdateMidSizeCraft);
    EXPECT_EQ(e.X, 200);
    EXPECT_EQ(e.Y, -32);
    // Set up normally, it curves from 90 to 146 degrees two at a time.
    Enemy& f = Place(1, kEnemyCurvingCraft, 0, 200, -32, 96, 96);
    for (int32_t t = 0; t < 60; ++t)
        Step(1, UpdateMidSizeCraft);
    EXPECT_EQ(f.Facing, 146);
}

TEST_F(CraftTest, ArmouredRoverRestartsItsSideTurretsEveryFrameOfItsStop) {
    SpawnEnemy({.Type = kEnemyArmouredRover,
                .X = 320,
                .Y = -64,
                .HitPoints = 30,
                .ScoreValue = 1500,
                .RemoveOffscreen = -1});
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

// One frame of each craft's firing program, with the craft already in its active phase: what
// comes out of which muzzle. The muzzles are placed straight above the ship where the aim matters,
// so the aimed angle is 90.
TEST_F(CraftTest, ActiveCraftFireFromTheirMuzzles) {
    struct Shot {
        int32_t index, kind;
        float dx, dy; // from the craft's centre
        int32_t angle;
        float speed; // below 0: random, not checked
    };
    struct Case {
        int32_t type, param;
        float x;
        int32_t frame, age, partCount;
        std::vector<std::pair<int32_t, int32_t>> work;
        int32_t count; // below 0: a random ring, not counted
        std::vector<Shot> shots;
    };
    const Case cases[] = {
        // Both muzzles aim from the left one (x - 14): the right one fires at 90 too.
        {100,
         0,
         334,
         1200,
         50,
         0,
         {{2, 1}, {4, 0}},
         3,
         {{0, 0, -14, 56, 90, 6}, {1, 0, -14, 56, 120, 6}, {2, 0, -14, 56, 60, 6}}},
        {100, 0, 334, 1200, 50, 0, {{2, 1}, {4, 1}}, 3, {{0, 0, 14, 56, 90, 6}}},
        {100, 0, 334, 1201, 50, 0, {{2, 1}}, 0, {}},
        // Ten shaking aimed pairs, both aimed from the left muzzle with their own spread.
        {101,
         0,
         300,
         1200,
         50,
         0,
         {{1, 1}, {2, 5}},
         2,
         {{0, 0, -44, -8, -1, -1}, {1, 0, 43, -8, -1, -1}}},
        {102, 0, 300, 1201, 50, 0, {{1, 1}}, 1, {{0, 3, 0, 68, 90, 16}}},
        {102, 3, 300, 1201, 50, 0, {{1, 1}}, 0, {}},
        {102, 0, 300, 1200, 50, 0, {{1, 1}}, -1, {{0, 0, 0, -1, 0, -1}}},
        // Two columns 30 degrees either side of the aim, from the left muzzle first.
        {103,
         0,
         330,
         1200,
         50,
         0,
         {{0, 1}, {1, 1}, {3, 0}},
         8,
         {{0, 1, -10, -32, 60, 10}, {3, 1, -10, -32, 60, 7}, {4, 1, -10, -32, 120, 10}}},
        {104,
         0,
         300,
         1200,
         30,
         3,
         {{0, 1}, {2, 5}, {3, 0}, {9, 0}},
         3,
         {{0, 0, -16, 72, 90, 12}, {1, 0, 16, 72, 90, 12}, {2, 3, 2, 32, 90, 15}}},
        {104, 2, 300, 1201, 30, 3, {{0, 1}}, 1, {{0, 3, 2, 32, 90, 15}}},
        {104, 2, 300, 1201, 30, 2, {{0, 1}}, 0, {}},
        // Aimed columns from both muzzles: (255, 150) sees the ship at R(75.43) = 75.
        {110,
         0,
         288,
         1200,
         50,
         0,
         {{2, 1}, {4, 1}, {5, 1}},
         12,
         {{0, 0, -33, 0, 75, 14}, {5, 0, -33, 0, 75, 9}, {6, 0, 32, 0, 90, 14}}},
        {111,
         0,
         320,
         1200,
         50,
         0,
         {{2, 1}, {4, 1}},
         3,
         {{0, 1, 0, -19, 90, 8}, {1, 1, 0, -19, 110, 8}, {2, 1, 0, -19, 70, 8}}},
        {115,
         0,
         300,
         1200,
         50,
         0,
         {{0, 0}},
         14,
         {{0, 1, -19, -86, 270, 4}, {1, 1, 18, -86, 270, 4}, {2, 2, -38, 68, 0, 4}}},
        {115, 0, 300, 1200, 50, 0, {{0, 1}}, 14, {{2, 2, 38, 68, 0, 4}}},
        // Fans of two-bullet columns, 12 then 10.
        {116,
         0,
         373,
         1200,
         50,
         0,
         {{0, 1}, {1, 0}, {2, 0}},
         6,
         {{0, 1, -53, 24, 90, 12}, {1, 1, -53, 24, 90, 10}, {2, 1, -53, 24, 115, 12}}},
        {117,
         1,
         305,
         1201,
         50,
         0,
         {{0, 1}, {1, 0}},
         4,
         {{0, 4, -13, 114, 90, 32}, {1, 1, 15, -34, 90, 8}, {3, 1, 15, -34, 65, 8}}},
        {401,
         0,
         362,
         1201,
         145,
         0,
         {{0, 1}},
         37,
         {{0, 9, -42, -44, 90, 2}, {1, 2, 42, -44, 0, 6}, {36, 2, 42, -44, 350, 6}}},
    };
    for (const Case& c : cases) {
        EnemyShots.Clear();
        FrameCounter = c.frame;
        Enemy& e = Place(0, c.type, c.param, c.x, 150, 96, 128);
        e.SpawnFrame = c.frame - c.age;
        e.PartCount = c.partCount;
        for (const auto& [index, value] : c.work)
            e.Work[static_cast<size_t>(index)] = value;
        UpdateMidSizeCraft(0, c.param);
        if (c.count >= 0) {
            EXPECT_EQ(EnemyShots.live, c.count) << c.type << "/" << c.param;
        }
        for (const Shot& s : c.shots) {
            const EnemyShot& got = EnemyShots[static_cast<size_t>(s.index)];
            ASSERT_TRUE(got.InUse) << c.type << " shot " << s.index;
            EXPECT_EQ(got.Kind, s.kind) << c.type << " shot " << s.index;
            EXPECT_FLOAT_EQ(got.X, c.x + s.dx) << c.type << " shot " << s.index;
            EXPECT_FLOAT_EQ(got.Y, 150 + s.dy) << c.type << " shot " << s.index;
            if (s.angle >= 0) {
                EXPECT_EQ(got.Angle, s.angle) << c.type << " shot " << s.index;
            }
            if (s.speed >= 0) {
                EXPECT_FLOAT_EQ(got.Speed, s.speed) << c.type << " shot " << s.index;
            }
        }
    }
}

TEST_F(CraftTest, OpenPodRingsFromTheArmStillStanding) {
    for (const bool armAlive : {true, false}) {
        EnemyShots.Clear();
        FrameCounter = 1200;
        Enemy& e = Place(0, kEnemyOpeningPod, 0, 300, 150, 96, 128);
        e.SpawnFrame = FrameCounter - 50;
        e.Work[pod::kStopped] = 1;      // stopped
        e.Work[pod::kArmsOpen] = 1;     // arms open
        e.Work[pod::kRightArmNext] = 1; // the right arm's turn
        EnemyParts[1] = EnemyPart{};
        EnemyParts[1].InUse = armAlive ? -1 : 0;
        EnemyParts[1].X = 348;
        EnemyParts[1].Y = 156;
        e.PartSlots[0] = -1;
        e.PartSlots[1] = 1;
        UpdateMidSizeCraft(0, 0);
        // A 15-way ring from the arm's muzzle, then the two downward shots from the body.
        ASSERT_EQ(EnemyShots.live, armAlive ? 17 : 2);
        const EnemyShot& last = EnemyShots[static_cast<size_t>(EnemyShots.live - 1)];
        EXPECT_EQ(last.Kind, kPartRoverHolder);
        EXPECT_FLOAT_EQ(last.X, 318);
        EXPECT_FLOAT_EQ(last.Y, 214);
        if (armAlive) {
            EXPECT_FLOAT_EQ(EnemyShots[0].X, 345);
            EXPECT_FLOAT_EQ(EnemyShots[0].Y, 127);
            EXPECT_EQ(EnemyShots[1].Angle, 24);
        }
        EXPECT_EQ(e.Work[pod::kRightArmNext], 0); // the turn passes to the other arm either way
    }
}
