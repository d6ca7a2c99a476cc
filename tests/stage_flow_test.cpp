/*
 * Tests the flow around deaths and stage changes: how long each kind of dying enemy takes, a boss
 * that is shot down or timed out clearing the stage, the bonus screen's timed lines and payouts,
 * the advance to the next stage, and the stage banner and warning blink. The fixture opens a
 * display with assets, prepares play and seeds the generator. Frame runs only the collision,
 * dying, boss timer and draw steps, then advances FrameCounter and the headless clock by 25 ms, so
 * timing and music run in virtual time. Screen text is read back from the headless draw log by
 * line.
 */
#include "drawn_text.h"
#include "fixture.h"

#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "enemies/enemy.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "player/boss_time_limit.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/effects.h"
#include "render/stars.h"
#include "screens/play_frame.h"
#include "stages/reset_state.h"
#include "stages/stage_flow.h"

class StageFlowTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        PreparePlay();
        SeedRandom(1);
    }
    // Builds a bare enemy straight into a slot without spawning it, with DeathFrame set to the
    // current frame so a dying timeline counts from now. Recount brings Enemies.live up to date.
    Enemy& Place(size_t slot, int32_t type, int32_t state) {
        Enemy& e = Enemies[slot];
        e = Enemy{};
        e.InUse = -1;
        e.State = state;
        e.Type = type;
        e.X = 320;
        e.Y = 120;
        e.Width = e.Height = 64;
        e.HitWidth = e.HitHeight = 48;
        e.HitPoints = 1;
        e.DeathFrame = FrameCounter;
        Enemies.Recount();
        return e;
    }
    // The steps of a play frame that shooting a boss down, its time limit and the stage clear
    // take part in, with the clock running at 25 ms a frame.
    void Frame() {
        ShotsHitEnemies();
        UpdateDyingEnemies();
        UpdateBossTimer();
        DrawPlayFrame();
        ++FrameCounter;
        headless::Advance(25);
    }
    // Runs frames until the stage changes; returns how many ran.
    int32_t FramesUntilNextStage(int32_t limit) {
        const int32_t stage = Stage;
        for (int32_t n = 1; n <= limit; ++n) {
            Frame();
            if (Stage != stage) return n;
        }
        // Returns -1 when the stage never changes within the limit.
        return -1;
    }
};

TEST_F(StageFlowTest, DeathSequenceLengthsByTypeFamily) {
    struct Case {
        int32_t type;
        int32_t freedAfter; // frames after the death frame; -1 never
    } cases[] = {{0, 0}, {57, 0}, {99, 0}, {100, 61}, {149, 61}, {203, 200}, {401, 100}, {300, -1}};
    for (const Case& c : cases) {
        ResetGameState();
        FrameCounter = 1000;
        Enemy& e = Place(0, c.type, kEnemyDying);
        int32_t freed = -1;
        // d counts frames after the death frame. The loop ends when the enemy is freed or after
        // frame 220, so type 300 never frees within the window.
        for (int32_t d = 0; d <= 220 && freed < 0; ++d, ++FrameCounter) {
            UpdateDyingEnemies();
            if (!e.InUse) freed = d;
        }
        EXPECT_EQ(freed, c.freedAfter) << c.type;
        if (freed >= 0) {
            EXPECT_EQ(e.State, kEnemyFree);
            EXPECT_EQ(Enemies.live, 0);
        }
        // Of the types tried, only 203 sets StageCleared when its sequence ends.
        EXPECT_EQ(StageCleared != 0, c.type == 203) << c.type;
        if (c.type == 149) {
            // 1061 is the death frame 1000 plus the 61-frame sequence.
            EXPECT_EQ(StageScratch[kMidBossGoneFrame], 1061);
        }
    }
}

// The final boss can die after it has run the stars backward; its death sequence brings them
// forward again in steps of 0.1 added in double, and lights the engine once they move forward.
TEST_F(StageFlowTest, FinalBossDeathRunsTheStarsForwardAgain) {
    FrameCounter = 3000; // a multiple of 3: the first step comes on the death frame
    Place(0, kEnemyFinalBoss, kEnemyDying);
    StarSpeed = -4.40000343f; // where the backward run leaves it
    PlayerShip.EngineFlame = 0;
    float expected = StarSpeed;
    for (int32_t d = 0; d < 200; ++d, ++FrameCounter) {
        UpdateDyingEnemies();
        // The expectation adds 0.1 in double every third frame while below 6, the same way the
        // sequence does, so the float comparison is exact.
        if (d % 3 == 0 && expected < 6)
            expected = static_cast<float>(static_cast<double>(expected) + 0.1);
        ASSERT_EQ(StarSpeed, expected) << "d=" << d;
        EXPECT_EQ(PlayerShip.EngineFlame != 0, expected > 0) << "d=" << d;
    }
    EXPECT_NEAR(StarSpeed, 2.3f, 1e-4); // 67 steps, on d = 0, 3, ..., 198
}

TEST_F(StageFlowTest, SmallEnemiesBurstWithARingExceptType99) {
    for (int32_t type : {5, 99}) {
        ResetGameState();
        Place(0, type, kEnemyDying);
        UpdateDyingEnemies();
        // The ring of 8 directions by 3 rows plus one fireball, or the fireball alone.
        EXPECT_EQ(Effects.live, type == 99 ? 1 : 25) << type;
        // The explosion count varies between runs within 8 to 11, so only the range is checked.
        EXPECT_GE(Explosions.live, 8);
        EXPECT_LE(Explosions.live, 11);
    }
}

TEST_F(StageFlowTest, WallBoundWreckScrollsWithTheWalls) {
    WallScrollSpeed = 2.5f;
    Enemy& e = Place(0, kEnemyTwinMuzzleCraft, kEnemyDying);
    e.WallBound = -1;
    for (int i = 0; i < 4; ++i, ++FrameCounter)
        UpdateDyingEnemies();
    // Four dying frames at a wall speed of 2.5 move the wreck 10 pixels, from y 120 to 130.
    EXPECT_FLOAT_EQ(e.Y, 130.0f);
}

TEST_F(StageFlowTest, ShotDownAndTimedOutBossesBothClearTheStage) {
    for (bool timedOut : {false, true}) {
        PreparePlay();
        MusicOn = 0;
        FrameCounter = 5000;
        Enemy& boss = Place(3, kEnemyStage1Boss, kEnemyVulnerable);
        // The timer is bound to slot 3. Zero seconds left makes it time out, while 50 seconds
        // leaves room for the shot.
        BossTimer.Shown = -1;
        BossTimer.BossIndex = 3;
        BossTimer.SecondsLeft = timedOut ? 0 : 50;
        if (!timedOut) {
            // A 5-damage shot placed on the boss kills its single hit point on the first frame.
            PlayerShot& shot = PlayerShots[0];
            shot.InUse = -1;
            shot.Damage = 5;
            shot.X = boss.X;
            shot.Y = boss.Y;
            shot.HitWidth = shot.HitHeight = 8;
            PlayerShip.LiveShots = 1;
        }
        Frame();
        EXPECT_EQ(boss.State, kEnemyDying);
        EXPECT_EQ(boss.DeathFrame, 5000);
        // After 199 more frames the stage is still not clear; the clear lands exactly 200 frames
        // after the death frame.
        for (int i = 0; i < 199; ++i)
            Frame();
        EXPECT_EQ(StageCleared, 0) << timedOut;
        Frame(); // frame 5200
        EXPECT_NE(StageCleared, 0) << timedOut;
        EXPECT_EQ(StageClearFrame, 5200);
        EXPECT_EQ(boss.InUse, 0);
    }
}

TEST_F(StageFlowTest, BonusScreenLinesAppearOnTheirFramesAndPayAt375) {
    MusicOn = 0;
    Difficulty = 1;
    ShieldBonusRate = 2000;
    Score = 1000;
    PlayerShip.Shields = 7;
    MaxCombo = 12;
    RestoreCount = 1;
    StageCleared = -1;
    // The clear starts at frame 300, so index t of frames is t frames after the clear start.
    StageClearFrame = FrameCounter = 300;
    std::vector<std::vector<headless::DrawCall>> frames;
    for (int t = 0; t <= 376; ++t) {
        headless::ClearDrawLog();
        Frame();
        frames.push_back(headless::LastFrame());
        // The bonus has not been paid at t 374, and it has been paid by the end of the loop.
        if (t == 374) {
            EXPECT_EQ(Score, 1000);
        }
    }
    EXPECT_EQ(TextOnLine(frames[149], 60), "");
    EXPECT_EQ(TextOnLine(frames[150], 60), "--- STAGE CLEAR ---");
    EXPECT_EQ(DigitsOnLine(frames[150], 60), "1");
    EXPECT_EQ(TextOnLine(frames[200], 110), "STAGE BONUS");
    EXPECT_EQ(TextOnLine(frames[224], 150), "");
    EXPECT_EQ(TextOnLine(frames[225], 150), "Save Shield's = ");
    EXPECT_EQ(DigitsOnLine(frames[225], 150), "7");
    // The shield bonus is rate times shields, 2000 × 7 = 14000. The combo pays 12 × 100 and the
    // one restore pays 5000.
    EXPECT_EQ(TextOnLine(frames[300], 240), "2000 X 7 =");
    EXPECT_EQ(DigitsOnLine(frames[300], 240), "14000");
    EXPECT_EQ(TextOnLine(frames[325], 270), "12 X 100 =");
    EXPECT_EQ(DigitsOnLine(frames[325], 270), "1200");
    EXPECT_EQ(TextOnLine(frames[350], 300), "1 X 5000 =");
    EXPECT_EQ(DigitsOnLine(frames[350], 300), "5000");
    EXPECT_EQ(Score, 1000 + 14000 + 1200 + 5000);
    EXPECT_EQ(RankingPosition, -1); // a normal run is ranked only at game over
}

TEST_F(StageFlowTest, WithMusicOffTheNextStageStartsAtClearStartPlus501) {
    MusicOn = 0;
    Difficulty = 1;
    ShieldBonusRate = 2000;
    StageCleared = -1;
    StageClearFrame = FrameCounter = 700;
    EXPECT_EQ(FramesUntilNextStage(600), 502); // frames 700 .. 1201
    EXPECT_EQ(Stage, 2);
    // The shield bonus rate doubles from 2000 to 4000 on the advance.
    EXPECT_EQ(ShieldBonusRate, 4000);
    EXPECT_EQ(FrameCounter, 0); // -1 and the frame's own step
    EXPECT_EQ(StageCleared, 0);
    // The new stage starts with 8 shields.
    EXPECT_EQ(PlayerShip.Shields, 8);
    EXPECT_EQ(ReturnToTitle, 0);
}

TEST_F(StageFlowTest, TheClearTuneHoldsTheAdvanceUntilItEnds) {
    headless::SetPieceLength(20000); // plays well past clear start + 500
    StageCleared = -1;
    StageClearFrame = FrameCounter = 0;
    // The tune starts at t = 100 and lasts 800 frames.
    EXPECT_EQ(FramesUntilNextStage(1200), 901);
    bool started = false;
    // Scans the sound log for a MIDI read from the mid folder, which shows the clear tune started.
    for (const auto& c : headless::SoundLog())
        started |= c.routine == "MTReadFile" && c.path.find("mid/") != std::string::npos;
    EXPECT_TRUE(started);
}

TEST_F(StageFlowTest, PracticeAndStageFourEndTheRunAndAreRanked) {
    struct Case {
        int16_t practice;
        int32_t stage, replay;
        bool returns;
        int32_t ranking;
    } cases[] = {
        {0, 1, kReplayOff, false, -1},      {0, 4, kReplayOff, true, 0},
        {0, 4, kReplayPlayback, true, -1},  {-1, 2, kReplayOff, true, 0},
        {-1, 2, kReplayPlayback, true, -1}, {-1, 4, kReplayRecording, true, 0},
    };
    for (const Case& c : cases) {
        // ReplayMode is cleared before PreparePlay, and the case's mode is set only after it.
        ReplayMode = kReplayOff;
        PreparePlay();
        MusicOn = 0;
        // Default high scores, so that a score of 90000 ranks when ranking happens.
        SetDefaultHighScores();
        PracticeMode = c.practice;
        ReplayMode = c.replay;
        Stage = c.stage;
        Score = 90000;
        StageCleared = -1;
        StageClearFrame = FrameCounter = 0;
        std::string rankingLine;
        for (int n = 0; n < 502; ++n) {
            headless::ClearDrawLog();
            Frame();
            // The ranking line is read at frame 400 of the clear.
            if (n == 400) rankingLine = TextOnLine(headless::LastFrame(), 350);
        }
        EXPECT_EQ(Stage, c.stage + 1);
        EXPECT_EQ(ReturnToTitle != 0, c.returns) << c.practice << " " << c.stage;
        EXPECT_EQ(RankingPosition, c.ranking) << c.practice << " " << c.replay;
        // When ranked, 90000 goes to the top of HighScores[1]; otherwise that entry stays at or
        // below 25000.
        EXPECT_EQ(HighScores[1][0] > 25000, c.ranking == 0);
        EXPECT_EQ(rankingLine, c.ranking == 0 ? "Your Score is Ranking In !!" : "");
    }
    // Puts the shared modes back for the tests that follow.
    PracticeMode = 0;
    ReplayMode = kReplayOff;
}

TEST_F(StageFlowTest, GameOverDuringTheClearStopsItForGood) {
    MusicOn = 0;
    StageCleared = -1;
    StageClearFrame = FrameCounter = 0;
    for (int n = 0; n < 200; ++n)
        Frame();
    // Game over comes 200 frames into the clear, and the 600 frames after it never advance the
    // stage.
    GameOver = -1;
    GameOverFrame = FrameCounter;
    for (int n = 0; n < 600; ++n)
        Frame();
    EXPECT_EQ(Stage, 1);
    EXPECT_NE(StageCleared, 0);
}

TEST_F(StageFlowTest, StageBannerAndBlinkingWarning) {
    struct Case {
        int32_t frame;
        const char* start; // line 180
        const char* ready; // line 220
    } cases[] = {
        {0, "--- STAGE START ---", "READY !"},
        {80, "--- STAGE START ---", "READY !"},
        {81, "", ""},
    };
    Stage = 3;
    for (const Case& c : cases) {
        FrameCounter = c.frame;
        // With StageStartFrame at 0, the frame number is the banner's age: it shows through frame
        // 80 and is gone at 81.
        StageStartFrame = 0;
        headless::ClearDrawLog();
        ShowStageStart();
        EXPECT_EQ(TextOnLine(headless::DrawLog(), 180), c.start) << c.frame;
        EXPECT_EQ(TextOnLine(headless::DrawLog(), 220), c.ready) << c.frame;
    }
    headless::ClearDrawLog();
    FrameCounter = 40;
    ShowStageStart();
    // The banner's digits give the stage number, 3.
    EXPECT_EQ(DigitsOnLine(headless::DrawLog(), 180), "3");

    WarningFrame = 1000;
    std::string shown;
    // Samples 83 frames from the warning's start and marks each frame as shown or blank.
    for (FrameCounter = 1000; FrameCounter <= 1082; ++FrameCounter) {
        headless::ClearDrawLog();
        ShowWarning();
        shown += TextOnLine(headless::DrawLog(), 180).empty() ? '.' : 'W';
    }
    // 10 on, 10 off from frame 1000 (1000 mod 20 = 0) to frame 1080, then nothing.
    EXPECT_EQ(shown, std::string("WWWWWWWWWW..........WWWWWWWWWW..........WWWWWWWWWW..........") +
                         "WWWWWWWWWW..........W..");
}
