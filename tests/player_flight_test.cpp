// The player's side of a real stage: the live stage script, enemies and bullets, with fire held
// and the ship weaving. The ship is kept alive so that the run does not stop at the continue
// prompt; hits themselves are covered by the collision tests.
#include "fixture.h"

#include "enemies/enemy_shots.h"
#include "platform/system.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "screens/play_frame.h"

namespace {

class PlayerFlightTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        ReplayMode = 0;
        PracticeMode = -1;
        headless::OnUpdate([](int64_t n) {
            if (n == 20000) headless::RequestWindowClose();
        });
    }
    void TearDown() override {
        for (int32_t key : {VK_Z, VK_LEFT, VK_RIGHT})
            headless::SetKey(key, false);
        GameTest::TearDown();
    }
};

TEST_F(PlayerFlightTest, FiringThroughAStageKeepsTheCountsTrueAndScores) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        SCOPED_TRACE(stage);
        StartStage = stage;
        PreparePlay();
        MatchLess = -1;
        headless::SetKey(VK_Z, true);
        int32_t maxGraze = 0;
        for (int frame = 0; frame < 2400; ++frame) {
            headless::SetKey(VK_LEFT, frame % 160 < 40);
            headless::SetKey(VK_RIGHT, frame % 160 >= 80 && frame % 160 < 120);
            ASSERT_TRUE(StepPlayFrame());
            int32_t shots = 0;
            for (const PlayerShot& s : PlayerShots.items)
                shots += s.InUse ? 1 : 0;
            ASSERT_EQ(shots, PlayerShip.LiveShots) << frame;
            int32_t bullets = 0;
            for (const EnemyShot& s : EnemyShots.items)
                bullets += s.InUse ? 1 : 0;
            ASSERT_EQ(bullets, EnemyShots.live) << frame;
            ASSERT_LE(GrazeCount, GrazeTarget);
            ASSERT_GE(PlayerShip.X, 32);
            ASSERT_LE(PlayerShip.X, 608);
            maxGraze = std::max(maxGraze, GrazeCount);
        }
        EXPECT_GT(Score, 0);
        EXPECT_GT(MaxCombo, 0);
        EXPECT_EQ(PlayerShip.Shields, 8);
        EXPECT_GT(maxGraze + RestoreCount, 0);
    }
}

} // namespace
