/*
 * Tests the scoring rules: shield restores when the graze gauge fills, the gauge's reset after a
 * destruction, the stage bonus and the continue penalty. Each test starts from score 0 at frame
 * 700 with a normal ship. The Restore helper fills the gauge, runs ShieldRestore and reads back
 * the floating text it spawned.
 */
#include "fixture.h"

#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "render/text.h"

namespace {

class ScoreTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        Score = 0;
        FrameCounter = 700;
        PlayerShip.State = kShipNormal;
    }
    // Fills the gauge and runs the restore; returns the restore's text.
    static std::string Restore() {
        FloatingTexts.Clear();
        GrazeCount = GrazeTarget;
        ShieldRestore();
        // Gives an empty string when the restore spawned no text, so a missing text fails the
        // comparison instead of reading an unused slot.
        return FloatingTexts[0].InUse ? FloatingTexts[0].Text : std::string();
    }
};

TEST_F(ScoreTest, RestoresPayMoreEachTimeInALifeAndGrowTheGauge) {
    struct Step {
        int32_t shields;
        const char* text;
        int32_t score, shieldsAfter, nextTarget;
    };
    // Full shield three times, then a restore that gives a point, then one that pays 50000:
    // every earlier restore of the life counts.
    const Step steps[] = {
        {8, "1 X 10000 pts.", 10000, 8, 450},   {8, "2 X 10000 pts.", 30000, 8, 675},
        {8, "3 X 10000 pts.", 60000, 8, 1012},  {5, "Shield Restore !", 60000, 6, 1518},
        {8, "5 X 10000 pts.", 110000, 8, 2277}, {7, "Shield Restore !", 110000, 8, 3416},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        PlayerShip.Shields = s.shields;
        PlayerShip.State = kShipNormal;
        headless::ClearSoundLog();
        EXPECT_EQ(Restore(), s.text);
        EXPECT_EQ(Score, s.score);
        EXPECT_EQ(PlayerShip.Shields, s.shieldsAfter);
        EXPECT_EQ(GrazeTarget, s.nextTarget);
        EXPECT_EQ(GrazeCount, 0);
        EXPECT_EQ(PlayerShip.State, kShipInvulnerable);
        EXPECT_EQ(PlayerShip.InvulnerableSince, 700);
        ASSERT_EQ(headless::SoundLog().size(), 1u);
        // A restore plays exactly one sound, with argument 6.
        EXPECT_EQ(headless::SoundLog()[0].a, 6);
        // Centred on (502, 66) and shown for 80 frames.
        const auto n = static_cast<float>(std::string(s.text).size());
        // The text is centred by width 16 per glyph plus 24 for the last one: "1 X 10000 pts." has
        // 14 characters, so its width is 232 and X is 386.
        EXPECT_EQ(FloatingTexts[0].X, 502 - (16 * (n - 1) + 24) / 2);
        EXPECT_EQ(FloatingTexts[0].Y, 54);
        EXPECT_EQ(FloatingTexts[0].Lifetime, 80);
    }
    EXPECT_EQ(RestoreCount, 6);
}

TEST_F(ScoreTest, NoRestoreBeforeTheGaugeIsFull) {
    GrazeCount = GrazeTarget - 1;
    ShieldRestore();
    EXPECT_EQ(RestoreCount, 0);
    EXPECT_EQ(PlayerShip.State, kShipNormal);
    EXPECT_EQ(FloatingTexts.live, 0);
}

TEST_F(ScoreTest, AfterADestructionTheGaugeStartsAgainFrom200) {
    Restore();
    ResetScoringOnDestruction();
    // The gauge starts again from 200, then grows 200 to 300 to 450 as it does before a
    // destruction.
    EXPECT_EQ(GrazeTarget, 200);
    PlayerShip.Shields = 8;
    EXPECT_EQ(Restore(), "1 X 10000 pts.");
    EXPECT_EQ(GrazeTarget, 300);
    Restore();
    EXPECT_EQ(GrazeTarget, 450);
}

TEST_F(ScoreTest, StageBonusPaysShieldsBestComboAndRestores) {
    Score = 12345;
    PlayerShip.Shields = 6;
    ShieldBonusRate = 3000;
    MaxCombo = 42;
    Combo = 7;
    RestoreCount = 3;
    PayStageBonus();
    // 6 shields × 3000 is 18000, best combo 42 × 100 is 4200, and 3 restores × 5000 is 15000. The
    // current combo of 7 adds nothing.
    EXPECT_EQ(Score, 12345 + 18000 + 4200 + 15000);
}

TEST_F(ScoreTest, EachContinueHalvesTheScoreDroppingTheHalfPoint) {
    Score = 12347;
    ApplyContinuePenalty();
    // 12347 / 2 drops the half to give 6173, and 6173 / 2 gives 3086.
    EXPECT_EQ(Score, 6173);
    ApplyContinuePenalty();
    EXPECT_EQ(Score, 3086);
}

} // namespace
