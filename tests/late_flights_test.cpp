// Whole flights through stages 3 and 4 on the real play loop, flown by a scripted pilot that
// cannot be hit and hits hard, recorded and played back.
#include "big_enemy_pilot.h"
#include "fixture.h"

#include "audio/sound_service.h"
#include "enemies/enemy.h"
#include "enemies/phase_enemy_slots.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/system.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "screens/play_frame.h"

#include <array>
#include <vector>

namespace {

// Holds what one flight ends with, so that a recording and its playback can be compared.
struct FlightEnd {
    int32_t score = 0;
    int32_t maxCombo = 0;
    int32_t stage = 0;
    int64_t frames = 0;
    std::vector<int32_t> clearedStages;
    std::vector<int32_t> bossTypes; // bosses met, in order
    bool midBossGone = false;
    // A copy of HighScores after EndPlay, indexed by Difficulty and then by rank.
    std::array<std::array<int32_t, 5>, 3> table{};
};

// midBossGone is left out of the comparison, so a playback must match on everything else.
bool operator==(const FlightEnd& a, const FlightEnd& b) {
    return a.score == b.score && a.maxCombo == b.maxCombo && a.stage == b.stage &&
           a.frames == b.frames && a.clearedStages == b.clearedStages &&
           a.bossTypes == b.bossTypes && a.table == b.table;
}

class LateFlights : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        // Between tests, the keys a flight holds are released so that none carries over into the
        // next test.
        MusicOn = 0; // a stage clear waits for the music to end
    }
    void TearDown() override {
        for (int32_t key : {VK_Z, VK_LEFT, VK_RIGHT})
            headless::SetKey(key, false);
        GameTest::TearDown();
    }

    // Runs one flight. A StartStage of 0 gives a normal run, and any other value gives a practice
    // of that stage. MatchLess and Power10X are set after PreparePlay, and Z is held for the whole
    // flight.
    FlightEnd Fly(int32_t replayMode, int32_t startStage) {
        ReplayMode = replayMode;
        PracticeMode = startStage != 0 ? -1 : 0;
        StartStage = startStage;
        PreparePlay();
        MatchLess = -1;
        Power10X = -1;
        headless::SetKey(VK_Z, true);
        FlightEnd end;
        int32_t lastStage = Stage;
        for (int64_t frame = 0;; ++frame) {
            SteerAtTheBigEnemy(frame);
            const bool goOn = StepPlayFrame();
            // A boss type is added only when it differs from the last one added, so a boss that
            // stays on screen for many frames counts once.
            for (const Enemy& e : Enemies.items)
                if (e.State != kEnemyFree && e.Type >= kEnemyStage1Boss &&
                    e.Type <= kEnemyFinalBoss &&
                    (end.bossTypes.empty() || end.bossTypes.back() != e.Type))
                    end.bossTypes.push_back(e.Type);
            // The scratch slot counts as a departure only when it holds something other than
            // kMidBossNotGone and other than 0.
            if (Stage == 4 && StageScratch[kMidBossGoneFrame] != kMidBossNotGone &&
                StageScratch[kMidBossGoneFrame] != 0)
                end.midBossGone = true;
            // A change of stage logs the stage just left, so a practice of stage 3 logs {3}.
            if (Stage != lastStage) {
                end.clearedStages.push_back(lastStage);
                lastStage = Stage;
            }
            // The flight stops when StepPlayFrame ends the play, or at frame 200001 as a cap.
            // frames holds the index of that last frame.
            if (!goOn || frame > 200000) {
                end.frames = frame;
                break;
            }
        }
        // Score, combo, stage and table are read only after EndPlay.
        EndPlay();
        end.score = Score;
        end.maxCombo = MaxCombo;
        end.stage = Stage;
        end.table = HighScores;
        headless::SetKey(VK_Z, false);
        return end;
    }
};

// Each stage starts from the default table, so its practice score must land at rank 0. Each
// practice must clear only its own stage, end on stage+1, meet only boss 202 or 203, and play back
// to an identical end.
TEST_F(LateFlights, PracticeStagesThreeAndFourReachTheirClearAndPlayBackIdentically) {
    for (int32_t stage : {3, 4}) {
        SCOPED_TRACE(stage);
        SetDefaultHighScores();
        const FlightEnd recorded = Fly(kReplayRecording, stage);
        EXPECT_EQ(recorded.clearedStages, std::vector<int32_t>{stage});
        EXPECT_EQ(recorded.stage, stage + 1);
        EXPECT_EQ(recorded.bossTypes, std::vector<int32_t>{stage == 3 ? 202 : 203});
        EXPECT_EQ(ReturnToTitle, -1);
        EXPECT_GT(recorded.score, 0);
        EXPECT_EQ(recorded.table[Difficulty][0], recorded.score); // a practice clear ranks
        if (stage == 4) {
            EXPECT_TRUE(recorded.midBossGone); // destroyed or left: the approach went on
        }

        const FlightEnd replayed = Fly(kReplayPlayback, stage);
        EXPECT_EQ(replayed, recorded)
            << "score " << replayed.score << " vs " << recorded.score << ", frames "
            << replayed.frames << " vs " << recorded.frames;
    }
}

// A normal run clears stages 1 to 4 against bosses 200 to 203 and ends on stage 5, and its score
// must replace the defaults at rank 0.
TEST_F(LateFlights, ANormalRunFliesAllFourStagesAndPlaysBackToTheSameEnd) {
    SetDefaultHighScores();
    const auto defaults = HighScores;
    const FlightEnd recorded = Fly(kReplayRecording, 0);
    EXPECT_EQ(recorded.clearedStages, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(recorded.bossTypes, (std::vector<int32_t>{200, 201, 202, 203}));
    EXPECT_EQ(recorded.stage, 5);
    EXPECT_EQ(ReturnToTitle, -1);
    EXPECT_GT(recorded.score, 0);
    // A run that clears stage 4 is ranked at its last clear.
    EXPECT_NE(recorded.table, defaults);
    EXPECT_EQ(recorded.table[Difficulty][0], recorded.score);

    const FlightEnd replayed = Fly(kReplayPlayback, 0);
    EXPECT_EQ(replayed, recorded) << "score " << replayed.score << " vs " << recorded.score;
}

// Flies stage 4 until the final boss appears, or for at most 30000 frames. On every frame the
// mid-boss is active, the scratch slot must hold the current frame exactly when its position
// before that frame's move (Y - VY) is above the top and it has done five cycles. Otherwise the
// slot must hold kMidBossNotGone.
TEST_F(LateFlights, AMidBossLeftAloneLeavesOverTheTopAndTheBossFollows) {
    PracticeMode = -1;
    StartStage = 4;
    PreparePlay();
    MatchLess = -1; // no fire: it is never hit
    int32_t lastRun = -1;
    bool destroyed = false;
    const Enemy* boss = nullptr;
    while (boss == nullptr && FrameCounter < 30000) {
        const int32_t frame = FrameCounter;
        ASSERT_TRUE(StepPlayFrame());
        for (const Enemy& e : Enemies.items) {
            if (e.Type == kEnemyMidBoss &&
                (e.State == kEnemyVulnerable || e.State == kEnemyShielded)) {
                lastRun = frame;
                ASSERT_EQ(StageScratch[kMidBossGoneFrame],
                          e.Y - e.VY < 0 && e.Work[midboss::kCyclesDone] == 5 ? frame
                                                                              : kMidBossNotGone)
                    << frame;
            }
            // Any dying frame of the mid-boss marks it as destroyed, and the test expects this
            // never to happen.
            destroyed = destroyed || (e.Type == kEnemyMidBoss && e.State == kEnemyDying);
            if (e.Type == kEnemyFinalBoss && e.State != kEnemyFree) boss = &e;
        }
    }
    ASSERT_NE(boss, nullptr);
    EXPECT_FALSE(destroyed);
    // The bound is 8100 + 7200 = 15300.
    EXPECT_GT(lastRun, 8100 + 6 * 1200); // six cycles of its attacks
    EXPECT_EQ(StageScratch[kMidBossGoneFrame],
              lastRun); // the last mark, on the frame before it was removed
    // The warning comes 200 frames and the boss 400 frames after the last mark. For a last mark at
    // 15400, that is 15600 and 15800.
    EXPECT_EQ(boss->SpawnFrame, lastRun + 400);
    EXPECT_EQ(WarningFrame, lastRun + 200);
}

} // namespace
