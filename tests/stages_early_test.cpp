/*
 * Runs stages 1 and 2 of the stage script frame by frame and checks which enemies appear on which
 * frames, where, and with what stats, plus the stage's other effects. The fixture sends spawns to
 * a recording sink, so nothing enters the pool except in the full-pool test, which restores
 * SpawnEnemy itself. Run sets Stage and steps the global FrameCounter over an inclusive range,
 * calling RunStageScript once per frame; Of picks recorded spawns by type and param in spawn
 * order. Beyond spawns, the tests cover the opening's stars and music, the boss approach's
 * warning, sounds and ramps, the GameOver gate, and the random draws a full pool still consumes.
 */
#include "fixture.h"
#include "spawn_log.h"

#include "base/game_screen.h"
#include "enemies/enemy.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "render/stars.h"
#include "stages/reset_state.h"
#include "stages/stage_rules.h"
#include "stages/stage_script.h"

#include <map>
#include <vector>

namespace {

class StageScripts : public GameTest {
  protected:
    // Assets are written because the script reads music files, seen as MTReadFile in the sound
    // log.
    void SetUp() override {
        GameTest::SetUp();
        WriteAssets();
        // A nonzero GameOver stops the script entirely, as the game-over test shows, so each test
        // clears it.
        GameOver = 0;
        gMade.clear();
        StageSpawnSink = &Record;
    }
    void TearDown() override {
        StageSpawnSink = &SpawnEnemy;
        GameOver = 0;
        GameTest::TearDown();
    }
    // The range includes to; FrameCounter is left at to + 1 afterwards.
    void Run(int32_t stage, int32_t from, int32_t to) {
        Stage = stage;
        for (FrameCounter = from; FrameCounter <= to; ++FrameCounter)
            RunStageScript();
    }
    std::vector<Made> Of(int32_t type, int32_t param) const {
        std::vector<Made> out;
        for (const Made& m : gMade)
            if (m.type == type && m.param == param) out.push_back(m);
        return out;
    }
};

} // namespace

TEST_F(StageScripts, StageOneFixedWavesComeOnTheirFrames) {
    // A fixed seed keeps the chance waves that share these frames repeatable; only fixed waves are
    // asserted.
    SeedRandom(1234);
    Run(1, 0, 1999);
    // The weaving column at x 320, 160 and 480, one every 10 frames for 16 frames each.
    std::map<float, std::vector<int32_t>> weavers;
    // Grouping by x splits the three columns; 600 to 750 every 10 frames is (750 - 600) / 10 + 1 =
    // 16 spawns.
    for (const Made& m : Of(3, 4))
        weavers[m.x].push_back(m.frame);
    ASSERT_EQ(weavers.size(), 3u);
    EXPECT_EQ(weavers[320].size(), 16u);
    EXPECT_EQ(weavers[320].front(), 600);
    EXPECT_EQ(weavers[320].back(), 750);
    EXPECT_EQ(weavers[160].front(), 800);
    EXPECT_EQ(weavers[480].back(), 1150);
    // Circlers from the left in pairs at y 200 then 350; from the right at W + 24.
    const auto left = Of(1, 0);
    // The left circlers come in pairs, the first of each at y 200 and the second at 350.
    ASSERT_EQ(left.size(), 32u);
    EXPECT_EQ(left[0].y, 200);
    EXPECT_EQ(left[1].y, 350);
    EXPECT_EQ(Of(1, 1).front().x, 664);
    // The three gunship waves.
    const auto gunships = [&] {
        // Param 0 gunships come first and param 1 after, so the list is not in frame order: index
        // 2 at 1710 follows index 1 at 1830.
        std::vector<Made> g = Of(100, 0);
        for (const Made& m : Of(100, 1))
            g.push_back(m);
        return g;
    }();
    ASSERT_EQ(gunships.size(), 4u);
    EXPECT_EQ(gunships[0].frame, 1600);
    EXPECT_EQ(gunships[1].frame, 1830);
    EXPECT_EQ(gunships[1].x, -95);
    EXPECT_EQ(gunships[2].frame, 1710);
    EXPECT_EQ(gunships[2].x, 688);
    EXPECT_EQ(gunships[3].x, 735);
    for (const Made& m : gunships) {
        EXPECT_EQ(m.hitPoints, 25);
        EXPECT_EQ(m.score, 600);
    }
}

TEST_F(StageScripts, ChanceWavesStayInTheirWindowsAndRanges) {
    SeedRandom(99);
    // Frames 0 to 520 hold only the two chance windows, so the loop below sees type 0 spawns
    // alone.
    Run(1, 0, 520);
    const auto a = Of(0, 1);
    const auto b = Of(0, 0);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // 76 chances of 3 in 9 for each kind in the two windows: far from none and from all.
    EXPECT_GT(a.size(), 20u);
    EXPECT_LT(a.size(), 80u);
    for (const Made& m : gMade) {
        // Every spawn falls on a multiple of 4, so windows that open at 150 and 350 spawn first at
        // 152 and 352.
        EXPECT_EQ(m.frame % 4, 0);
        EXPECT_EQ(m.y, -24);
        EXPECT_EQ(m.hitPoints, 2);
        // Frame 300 separates the two windows, and each param has its own x range in each: param 1
        // spans [160, 400) in the first and [400, 600) in the second.
        if (m.frame <= 300) {
            EXPECT_GE(m.frame, 152);
            EXPECT_GE(m.x, m.param == 1 ? 160 : 260);
            EXPECT_LT(m.x, m.param == 1 ? 400 : 480);
        } else {
            EXPECT_GE(m.frame, 352);
            EXPECT_GE(m.x, m.param == 0 ? 40 : 400);
            EXPECT_LT(m.x, m.param == 0 ? 240 : 600);
        }
    }
}

TEST_F(StageScripts, StageOneRowsOfNineAndElevenAndRisingShieldedFliers) {
    SeedRandom(5);
    Run(1, 2000, 2300);
    std::map<int32_t, int32_t> type3PerFrame;
    for (const Made& m : gMade)
        if (m.type == 3) ++type3PerFrame[m.frame];
    EXPECT_EQ(type3PerFrame[2060], 10); // the row of nine plus the every-10 dive
    EXPECT_EQ(type3PerFrame[2160], 12); // the every-10 param 1 dive and the row of eleven
    EXPECT_EQ(type3PerFrame[2170], 12);
    EXPECT_EQ(type3PerFrame[2180], 13); // single param 1, row of eleven, single param 2
    EXPECT_EQ(type3PerFrame[2210], 12);
    // The rising fliers start below the screen at y 504, shielded and with 0 hit points, every
    // third frame up to 2210.
    for (const Made& m : Of(2, 0)) {
        EXPECT_EQ(m.y, 504);
        EXPECT_EQ(m.shielded, -1);
        EXPECT_EQ(m.hitPoints, 0);
        EXPECT_EQ(m.frame % 3, 0);
        EXPECT_LE(m.frame, 2210);
    }
}

TEST_F(StageScripts, StageTwoAlternatingColumnsOnOffsetFrames) {
    SeedRandom(8);
    Run(2, 2790, 3110);
    const auto divers = Of(1, 4);
    ASSERT_EQ(divers.size(), (8u + 7u) * 4u); // 2819..3099 and 2839..3079, 40 apart
    // Frame 2819 fills columns 60 apart from 120: 120 + 3 * 60 = 300. Frame 2839 runs the other
    // way from 520: 520 - 3 * 60 = 340.
    EXPECT_EQ(divers[0].frame, 2819);
    EXPECT_EQ(divers[0].x, 120);
    EXPECT_EQ(divers[3].x, 300);
    EXPECT_EQ(divers[4].frame, 2839);
    EXPECT_EQ(divers[4].x, 520);
    EXPECT_EQ(divers[7].x, 340);
    EXPECT_EQ(divers.back().frame, 3099);
    EXPECT_EQ(divers[0].hitPoints, 4);
    EXPECT_EQ(divers[0].score, 400);
}

TEST_F(StageScripts, OpeningSetsStarsBannerAndMusic) {
    for (int32_t stage : {1, 2}) {
        headless::ClearSoundLog();
        // Resetting before each stage keeps stage 1's star count and music calls out of stage 2's
        // check.
        ResetGameState();
        Run(stage, 0, 0);
        EXPECT_EQ(StarCount, stage == 1 ? 64 : 24);
        EXPECT_EQ(StarSpeed, 1.0f);
        EXPECT_EQ(StageStartFrame, 0);
        // The log was cleared before this stage, so the first three calls are this opening's: read
        // the piece, set its loop, play count 0.
        const auto& log = headless::SoundLog();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0].routine, "MTReadFile");
        EXPECT_NE(log[0].path.find(stage == 1 ? "dayandda" : "cheerful"), std::string::npos);
        EXPECT_EQ(log[1].routine, "MTSetLoop");
        EXPECT_EQ(log[2].routine, "MTSetPlayCount");
        EXPECT_EQ(log[2].a, 0);
    }
}

TEST_F(StageScripts, BossApproachWarnsFlamesChangesMusicAndSpawnsTheBoss) {
    struct Case {
        int32_t stage, boss, hitPoints;
        int16_t shielded;
        float topSpeed;
        int32_t stepsByBoss; // star speed steps from B - 100 to B
    } cases[] = {{1, 3350, 500, 0, 2, 10}, {2, 3400, 650, -1, 2, 10}};
    for (const Case& c : cases) {
        ResetGameState();
        gMade.clear();
        // Running frame 0 first applies the opening, so the star speed ramps from 1.
        Run(c.stage, 0, 0);
        SeedRandom(1);
        Stage = c.stage;
        std::map<int32_t, std::vector<std::string>> sounds;
        // The sound log is cleared every frame, so each entry in sounds holds only that frame's
        // calls.
        for (FrameCounter = c.boss - 210; FrameCounter <= c.boss + 40; ++FrameCounter) {
            headless::ClearSoundLog();
            RunStageScript();
            for (const auto& call : headless::SoundLog())
                sounds[FrameCounter].push_back(call.routine + (call.routine == "STPlay"
                                                                   ? std::to_string(call.a)
                                                                   : std::string()));
            if (FrameCounter == c.boss - 101) {
                EXPECT_EQ(PlayerShip.EngineFlame, 0);
            }
            // Stage 1 steps on every frame from B - 100, ten steps taking 1 to 2 by B - 91. Stage
            // 2 steps on even frames only: 3300 to 3308 gives five, so 1.5.
            if (FrameCounter == c.boss - 91) { // stage 2 ramps on even frames only
                EXPECT_NEAR(StarSpeed, c.stage == 1 ? 2.0f : 1.5f, 1e-5);
            }
        }
        // The approach is keyed to the boss frame: warning at B - 200, flames and two effect-4
        // plays at B - 100, the new piece read at B - 50.
        EXPECT_EQ(WarningFrame, c.boss - 200);
        EXPECT_EQ(PlayerShip.EngineFlame, -1);
        EXPECT_EQ(sounds[c.boss - 200], (std::vector<std::string>{"MTFadeOut", "STPlay3"}));
        EXPECT_EQ(sounds[c.boss - 100], (std::vector<std::string>{"STPlay4", "STPlay4"}));
        ASSERT_GE(sounds[c.boss - 50].size(), 1u);
        EXPECT_EQ(sounds[c.boss - 50][0], "MTReadFile");
        EXPECT_EQ(sounds[c.boss], (std::vector<std::string>{"STPlay4"}));
        EXPECT_NEAR(StarSpeed, c.topSpeed, 1e-5);
        // No other wave spawns from B - 210 to B + 40, so the boss is the only record, of type 200
        // or 201 at x 320, above the top at y -96.
        ASSERT_EQ(gMade.size(), 1u);
        EXPECT_EQ(gMade[0].frame, c.boss);
        EXPECT_EQ(gMade[0].type, 199 + c.stage);
        EXPECT_EQ(gMade[0].x, 320);
        EXPECT_EQ(gMade[0].y, -96);
        EXPECT_EQ(gMade[0].hitPoints, c.hitPoints);
        EXPECT_EQ(gMade[0].score, 5000);
        EXPECT_EQ(gMade[0].shielded, c.shielded);
        EXPECT_EQ(gMade[0].removeOffscreen, 0);
    }
}

TEST_F(StageScripts, NothingRunsOnceTheGameIsOver) {
    // The weavers otherwise appear from frame 600, inside the range run here.
    GameOver = -1;
    Run(1, 590, 760);
    EXPECT_TRUE(gMade.empty());
}

// With the pool full nothing is made, yet every chance and position is drawn as usual.
TEST_F(StageScripts, AFullPoolStillConsumesTheSameDraws) {
    // The real sink is used so that live enemies are counted and the first run's generator state
    // can serve as the reference.
    StageSpawnSink = &SpawnEnemy;
    SeedRandom(77);
    Run(1, 140, 520);
    const int32_t made = Enemies.live;
    const uint64_t drawn = RandomStateForTest();
    EXPECT_GT(made, 10);

    ResetGameState();
    // Every slot is taken by a vulnerable type 7; Recount brings the live count into line with the
    // slots.
    for (Enemy& e : Enemies.items) {
        e.InUse = -1;
        e.State = kEnemyVulnerable;
        e.Type = 7;
    }
    Enemies.Recount();
    SeedRandom(77);
    Run(1, 140, 520);
    // An equal state means the same numbers were drawn though no spawn could be placed.
    EXPECT_EQ(RandomStateForTest(), drawn);
    // No slot was overwritten by a spawn that found the pool full.
    for (const Enemy& e : Enemies.items)
        ASSERT_EQ(e.Type, 7);
}
