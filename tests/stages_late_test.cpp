/*
 * Covers stages 3 and 4 of the stage script, run frame by frame through RunStageScript with spawns
 * recorded rather than pooled. Each test sets the global state the script reads before running the
 * frames. Stage 3 chooses a wave by PlayerShip.X, and its wall banks and divers depend on
 * StageScratch. Stage 4 holds its final boss until StageScratch[kMidBossGoneFrame] records a
 * frame. Run steps FrameCounter over an inclusive range; OnFrame picks the recorded spawns of one
 * frame whose type is in the given set. Tests that draw random numbers reseed and redraw by hand
 * to pin the order of draws.
 */
#include "fixture.h"
#include "spawn_log.h"

#include "enemies/enemy.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "render/stars.h"
#include "stages/stage_rules.h"
#include "stages/stage_script.h"

#include <set>
#include <vector>

namespace {

class LateStageScripts : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        WriteAssets();
        GameOver = 0; // a flight's start clears it, not the reset
        gMade.clear();
        StageSpawnSink = &Record;
    }
    void TearDown() override {
        StageSpawnSink = &SpawnEnemy;
        GameTest::TearDown();
    }
    // Leaves FrameCounter at to + 1; the script reads only the global Stage and FrameCounter set
    // here.
    void Run(int32_t stage, int32_t from, int32_t to) {
        Stage = stage;
        for (FrameCounter = from; FrameCounter <= to; ++FrameCounter)
            RunStageScript();
    }
    // Keeps spawn order, which the pair and diver checks below rely on.
    std::vector<Made> OnFrame(int32_t frame, std::set<int32_t> types) const {
        std::vector<Made> out;
        for (const Made& m : gMade)
            if (m.frame == frame && types.count(m.type)) out.push_back(m);
        return out;
    }
};

TEST_F(LateStageScripts, StageThreeChoosesByTheShipsLaneAtFrame2000) {
    struct Case {
        float shipX;
        std::vector<int32_t> types;
    };
    // Left of 210 or right of 430 sends a pair of 100s; strictly between sends one 101; exactly
    // 210 or 430 sends nothing.
    const Case cases[] = {
        {100, {100, 100}}, {209.5f, {100, 100}}, {210, {}}, {210.5f, {101}},
        {320, {101}},      {429.5f, {101}},      {430, {}}, {430.5f, {100, 100}},
    };
    for (const Case& c : cases) {
        gMade.clear();
        PlayerShip.X = c.shipX;
        Run(3, 2000, 2000);
        std::vector<int32_t> types;
        for (const Made& m : OnFrame(2000, {100, 101}))
            types.push_back(m.type);
        EXPECT_EQ(types, c.types) << "ship at " << c.shipX;
    }
    PlayerShip.X = 100;
    gMade.clear();
    Run(3, 2000, 2000);
    const auto pair = OnFrame(2000, {100});
    ASSERT_EQ(pair.size(), 2u);
    // The pair enters from both sides just off screen: param 1 at 640 + 32, the other at -32.
    EXPECT_EQ(pair[0].param, 1);
    EXPECT_EQ(pair[0].x, 640 + 32.0f);
    EXPECT_EQ(pair[1].x, -32.0f);
    EXPECT_EQ(pair[1].hitPoints, 60);
    PlayerShip.X = 300;
    gMade.clear();
    Run(3, 1999, 2001); // only on its one frame
    ASSERT_EQ(OnFrame(2000, {101}).size(), 1u);
    EXPECT_EQ(OnFrame(2000, {101})[0].hitPoints, 140);
    EXPECT_TRUE(OnFrame(1999, {100, 101}).empty());
    EXPECT_TRUE(OnFrame(2001, {100, 101}).empty());
}

TEST_F(LateStageScripts, StageThreeWallBanksAndDiversAlternate) {
    Run(3, 3400, 4449);
    StageScratch[0] = 1; // left over; frame 4500 starts the second bank afresh
    StageScratch[1] = 1; // and frame 4800 the divers
    Run(3, 4450, 5679);
    // Wall banks only: the walls at the edges and the closing walls are left out.
    std::vector<std::pair<int32_t, std::vector<float>>> banks;
    for (const Made& m : gMade) {
        // Edge walls at x 20 and 620 and frames off the 150 beat are skipped, leaving only the
        // bank spawns.
        if (m.type != 7 || m.x == 20 || m.x == 620 || m.frame % 150 != 0) continue;
        // Spawns of one frame arrive together, so a new group starts whenever the frame changes.
        if (banks.empty() || banks.back().first != m.frame) banks.push_back({m.frame, {}});
        banks.back().second.push_back(m.x);
    }
    const std::vector<float> left = {60, 100, 140, 180, 220, 260, 300, 340};
    // The right bank is the left mirrored about 320: 640 - 60 = 580, down to 640 - 340 = 300.
    const std::vector<float> right = {580, 540, 500, 460, 420, 380, 340, 300};
    // From 4500 banks alternate between the four outer walls on each side and the six in the
    // middle.
    const std::vector<float> sides = {60, 100, 140, 180, 580, 540, 500, 460};
    const std::vector<float> centre = {220, 260, 300, 340, 380, 420};
    const std::vector<std::pair<int32_t, std::vector<float>>> expected = {
        {3600, left},  {3750, right},  {3900, left},   {4050, right}, {4200, left},
        {4350, right}, {4500, sides},  {4650, centre}, {4800, sides}, {4950, centre},
        {5100, sides}, {5250, centre}, {5400, sides},  {5550, centre}};
    EXPECT_EQ(banks, expected);

    std::vector<std::pair<int32_t, float>> divers;
    for (const Made& m : gMade)
        if (m.type == 2 && m.param >= 5) divers.push_back({m.param, m.x});
    ASSERT_EQ(divers.size(), 10u); // frames divisible by 75 from 4850 to 5600
    for (size_t i = 0; i < divers.size(); ++i) {
        // Divers alternate params 5 and 6, entering 48 from the left and the right edge.
        EXPECT_EQ(divers[i].first, i % 2 == 0 ? 5 : 6);
        EXPECT_EQ(divers[i].second, i % 2 == 0 ? 48.0f : 640 - 48.0f);
    }
}

// Spawns that draw more than their position keep the draws in the order replays depend on.
TEST_F(LateStageScripts, ExtraDrawsComeBeforeThePosition) {
    // Type 8 draws its param, then its x, then type 9 does the same; the script must keep this
    // order.
    SeedRandom(77);
    const int32_t p8 = RandomInt(0, 1);
    const float x8 = RandomFloat(120, 520);
    const int32_t p9 = RandomInt(0, 1);
    const float x9 = RandomFloat(120, 520);
    SeedRandom(77);
    Run(3, 2650, 2650);
    const auto pair = OnFrame(2650, {8, 9});
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0].type, 8);
    EXPECT_EQ(pair[0].param, p8);
    EXPECT_EQ(pair[0].x, x8);
    EXPECT_EQ(pair[0].hitPoints, 6);
    EXPECT_EQ(pair[1].param, p9);
    EXPECT_EQ(pair[1].x, x9);
    EXPECT_EQ(pair[1].hitPoints, 4);

    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SeedRandom(static_cast<int32_t>(seed));
        // The hunter's count is drawn before its x; above 6 gives param 1, so n = 7 yields param 1
        // and n = 6 param 0.
        const int32_t n = RandomInt(2, 12);
        const float x = RandomFloat(180, 460);
        SeedRandom(static_cast<int32_t>(seed));
        gMade.clear();
        // Stage 4's hunter on frame 7150 is one record of type 112 starting at y -48.
        Run(4, 7150, 7150);
        const auto hunter = OnFrame(7150, {112});
        ASSERT_EQ(hunter.size(), 1u);
        EXPECT_EQ(hunter[0].param, n > 6 ? 1 : 0);
        EXPECT_EQ(hunter[0].x, x);
        EXPECT_EQ(hunter[0].y, -48.0f);
    }
}

TEST_F(LateStageScripts, StageFourOpensWithTheEscapeAndNoBanner) {
    Run(4, 0, 3349);
    // The opening leaves the mid-boss marked as not gone, which the final approach below waits on.
    EXPECT_EQ(StageScratch[kMidBossGoneFrame], kMidBossNotGone);
    EXPECT_EQ(StageStartFrame, -100);
    EXPECT_NEAR(StarSpeed, 1.0f, 0.11f); // raced up to 8 and came back down to 1
    // The harasser rises from below, 40 past the bottom edge, with 99999 hit points and shielded.
    const auto harasser = OnFrame(450, {205});
    ASSERT_EQ(harasser.size(), 1u);
    EXPECT_EQ(harasser[0].y, 480 + 40.0f);
    EXPECT_EQ(harasser[0].hitPoints, 99999);
    EXPECT_NE(harasser[0].shielded, 0);
    EXPECT_EQ(gMade.size(), 1u); // nothing else for the first 3000 frames
    Run(4, 3350, 3350);
    EXPECT_EQ(StageStartFrame, 3350);
}

TEST_F(LateStageScripts, FinalApproachWaitsForTheMidBoss) {
    // With the mid-boss not gone, frames 8000 to 9000 bring the 149 at 8100 but no warning and no
    // final boss.
    Run(4, 8000, 9000);
    EXPECT_EQ(OnFrame(8100, {149}).size(), 1u);
    EXPECT_EQ(WarningFrame, -100);
    for (const Made& m : gMade)
        ASSERT_NE(m.type, 203);
    const float stars = StarSpeed;

    // Once the gone frame is 9100, the warning here comes at 9300 and the boss at 9500.
    StageScratch[kMidBossGoneFrame] = 9100; // the mid-boss is gone
    Run(4, 9001, 9500);
    const auto boss = OnFrame(9500, {203});
    ASSERT_EQ(boss.size(), 1u);
    EXPECT_EQ(boss[0].x, 320.0f);
    EXPECT_EQ(boss[0].y, 480 + 176.0f);
    EXPECT_EQ(boss[0].hitPoints, 1500);
    EXPECT_EQ(boss[0].score, 15000);
    EXPECT_NE(boss[0].shielded, 0);
    EXPECT_EQ(WarningFrame, 9300);
    // The approach sets NextWall to -1, and the stars and walls speed up alongside.
    EXPECT_EQ(NextWall, -1);
    EXPECT_GT(StarSpeed, stars);
    EXPECT_GE(StarSpeed, 6.0f);
    EXPECT_LT(StarSpeed, 6.1f);
    EXPECT_GE(WallScrollSpeed, 12.0f); // ramped 100 frames from 4 toward 16

    // Running another 200 frames checks that the boss spawns only once.
    gMade.clear();
    Run(4, 9501, 9700);
    for (const Made& m : gMade)
        ASSERT_NE(m.type, 203) << "a second boss";
}

} // namespace
