// Whole stages 1 and 2 of a normal run, flown headless by a scripted pilot that holds fire and
// follows the boss once it is there, recorded and played back to the same end.
#include "fixture.h"

#include "enemies/enemy.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "screens/play_frame.h"

#include <vector>

namespace {

struct EndState {
    int32_t frame = 0, stage = 0, score = 0;
    float shipX = 0, shipY = 0;
    uint64_t random = 0;
    std::vector<int32_t> advances; // frames played before each stage advance
    std::vector<int32_t> bossesSeen;
    bool operator==(const EndState&) const = default;
};

class StageRunTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        PracticeMode = 0;
        StartStage = 0;
    }
    void TearDown() override {
        for (int32_t key : {VK_Z, VK_LEFT, VK_RIGHT})
            headless::SetKey(key, false);
        GameTest::TearDown();
    }

    // The pilot: fire held; under the boss when there is one, else sweeping left and right.
    static void Steer(int64_t frame) {
        float target = frame % 240 < 120 ? 120.0f : 520.0f;
        for (const Enemy& e : Enemies.items)
            if ((e.State == kEnemyVulnerable || e.State == kEnemyShielded) &&
                (e.Type == kEnemyStage1Boss || e.Type == kEnemyStage2Boss))
                target = e.X;
        headless::SetKey(VK_Z, true);
        headless::SetKey(VK_LEFT, PlayerShip.X > target + 4);
        headless::SetKey(VK_RIGHT, PlayerShip.X < target - 4);
    }

    // Plays from the first frame until stage 3 begins (or a frame limit), in the given replay
    // mode; the development toggles make the ship untouchable and its shots ten times stronger.
    EndState Fly(int32_t mode, int32_t frames) {
        ReplayMode = mode;
        PreparePlay();
        MatchLess = -1;
        Power10X = -1;
        EndState s;
        int32_t stage = Stage;
        int32_t played = 0;
        for (; played < frames && Stage < 3; ++played) {
            if (mode != kReplayPlayback) Steer(played);
            if (!StepPlayFrame()) break;
            headless::Advance(25); // the clock the clear's music runs on
            for (const Enemy& e : Enemies.items)
                if (e.InUse && e.Type >= kEnemyStage1Boss && e.Type <= kEnemyStage2Boss &&
                    FrameCounter > 3300 && (s.bossesSeen.empty() || s.bossesSeen.back() != e.Type))
                    s.bossesSeen.push_back(e.Type);
            if (Stage != stage) {
                s.advances.push_back(played);
                stage = Stage;
            }
        }
        s.frame = played;
        s.stage = Stage;
        s.score = Score;
        s.shipX = PlayerShip.X;
        s.shipY = PlayerShip.Y;
        s.random = RandomStateForTest();
        EndPlay();
        return s;
    }
};

TEST_F(StageRunTest, StagesOneAndTwoReachTheirClearsAndPlayBackTheSame) {
    const EndState recorded = Fly(kReplayRecording, 20000);
    ASSERT_EQ(recorded.stage, 3) << "frames played " << recorded.frame;
    ASSERT_EQ(recorded.advances.size(), 2u);
    EXPECT_GT(recorded.advances[0], 3350); // after the stage-1 boss came and went
    EXPECT_GT(recorded.advances[1] - recorded.advances[0], 3400);
    EXPECT_EQ(recorded.bossesSeen, (std::vector<int32_t>{200, 201}));
    EXPECT_GT(recorded.score, 10000);
    ASSERT_TRUE(ReplayFileUsable());
    // Stage 2 was recorded into its own slot.
    int32_t stage2Inputs = 0;
    for (int32_t f = 0; f < 3000; ++f)
        stage2Inputs += ReplayInputByte(f, 1) != 0 ? 1 : 0;
    EXPECT_GT(stage2Inputs, 2000);

    const EndState replayed = Fly(kReplayPlayback, recorded.frame);
    EXPECT_EQ(replayed.advances, recorded.advances);
    EXPECT_EQ(replayed.score, recorded.score);
    EXPECT_EQ(replayed.shipX, recorded.shipX);
    EXPECT_EQ(replayed.random, recorded.random);
    EXPECT_TRUE(replayed == recorded);
}

// A practice run of either stage, as the launch pad starts it, flies that stage alone and ends
// after its clear.
TEST_F(StageRunTest, APracticeRunFliesOneStageAndEnds) {
    for (int32_t stage : {1, 2}) {
        SCOPED_TRACE(stage);
        PracticeMode = -1;
        StartStage = stage;
        ReplayMode = kReplayOff;
        PreparePlay();
        MatchLess = -1;
        Power10X = -1;
        ASSERT_EQ(Stage, stage);
        bool ended = false;
        for (int32_t played = 0; played < 8000; ++played) {
            Steer(played);
            headless::Advance(25);
            if (!StepPlayFrame()) {
                ended = true;
                break;
            }
        }
        EndPlay();
        EXPECT_TRUE(ended);
        EXPECT_NE(ReturnToTitle, 0);
        EXPECT_EQ(Stage, stage + 1);
        EXPECT_GE(RankingPosition, 0); // a practice clear enters the table
    }
}

} // namespace
