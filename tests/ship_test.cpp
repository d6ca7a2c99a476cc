/*
 * Checks the player ship's per-frame rules, with the globals set by hand and FrameCounter as the
 * current frame. MovePlayerShip reads InputState, moves the ship, clamps it and steps BankFrame.
 * UpdateInvulnerability ends the invulnerable state after its period. UpdateShipDeath plays the
 * dying frames, then destroys the ship and resets the scoring counters.
 */
#include "fixture.h"

#include "player/score.h"
#include "player/ship.h"
#include "records/input_state.h"
#include "records/math.h"
#include "records/play_state.h"
#include "render/effects.h"

namespace {

class ShipTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Stage 1 is clamped to the playfield; a case sets Stage 0 for the unclamped launch pad.
        Stage = 1;
    }
};

struct MoveCase {
    const char* name;
    int32_t stage, state;
    float x, y;
    int32_t bank;
    bool up, down, left, right;
    float wantX, wantY;
    int32_t wantBank;
};

TEST_F(ShipTest, MovesBanksAndStaysOnThePlayfield) {
    // From the cases: a step is 5 per axis and up lowers Y. X is held in 32..608 and Y in 32..448,
    // so 34 - 5 = 29 becomes 32. BankFrame runs 0..6 with 3 as level, and states 1 and 0 set it
    // straight to 3.
    const MoveCase cases[] = {
        {"left and right cancel, full left bank creeps to 1", 1, 2, 300, 300, 0, 0, 0, 1, 1, 300,
         300, 1},
        {"left and right at full right bank", 1, 2, 300, 300, 6, 0, 0, 1, 1, 300, 300, 6},
        {"left and right when level", 1, 3, 300, 300, 3, 0, 0, 1, 1, 300, 300, 3},
        {"up and right move 5 on each axis", 1, 2, 300, 300, 3, 1, 0, 0, 1, 305, 295, 4},
        {"up and down cancel", 1, 2, 300, 300, 3, 1, 1, 0, 0, 300, 300, 3},
        {"no direction eases a bank toward level", 1, 2, 300, 300, 6, 0, 0, 0, 0, 300, 300, 5},
        {"no direction eases from the left too", 1, 2, 300, 300, 0, 0, 0, 0, 0, 300, 300, 1},
        {"left edge", 1, 2, 34, 300, 3, 0, 0, 1, 0, 32, 300, 2},
        {"right edge", 1, 2, 606, 300, 3, 0, 0, 0, 1, 608, 300, 4},
        {"top edge", 1, 2, 300, 34, 3, 1, 0, 0, 0, 300, 32, 3},
        {"bottom edge", 1, 2, 300, 446, 3, 0, 1, 0, 0, 300, 448, 3},
        {"launch pad has no clamp", 0, 3, 34, 548, 3, 0, 1, 1, 0, 29, 553, 2},
        {"dying ignores directions and levels the bank", 1, 1, 300, 300, 0, 1, 0, 1, 0, 300, 300,
         3},
        {"destroyed likewise", 1, 0, 300, 300, 6, 0, 0, 0, 1, 300, 300, 3},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage = c.stage;
        PlayerShip.State = c.state;
        PlayerShip.X = c.x;
        PlayerShip.Y = c.y;
        PlayerShip.BankFrame = c.bank;
        // A pressed direction is -1 and a released one 0; the last two fields stay 0.
        InputState = {c.up ? int16_t(-1) : int16_t(0),
                      c.down ? int16_t(-1) : int16_t(0),
                      c.left ? int16_t(-1) : int16_t(0),
                      c.right ? int16_t(-1) : int16_t(0),
                      0,
                      0};
        MovePlayerShip();
        EXPECT_EQ(PlayerShip.X, c.wantX);
        EXPECT_EQ(PlayerShip.Y, c.wantY);
        EXPECT_EQ(PlayerShip.BankFrame, c.wantBank);
    }
}

TEST_F(ShipTest, AFullBankTakesThreeFramesEachWay) {
    InputState.Left = -1;
    std::vector<int32_t> banks;
    for (int i = 0; i < 4; ++i) {
        MovePlayerShip();
        banks.push_back(PlayerShip.BankFrame);
    }
    InputState.Left = 0;
    for (int i = 0; i < 4; ++i) {
        MovePlayerShip();
        banks.push_back(PlayerShip.BankFrame);
    }
    // From 3, held left lowers the bank one per frame to 0 and holds there; released, it climbs
    // back to 3 in three frames.
    EXPECT_EQ(banks, (std::vector<int32_t>{2, 1, 0, 0, 1, 2, 3, 3}));
}

TEST_F(ShipTest, InvulnerabilityEndsAfterFrame100OfItsPeriod) {
    PlayerShip.InvulnerableSince = 40;
    // Frames 40 to 140 inclusive, InvulnerableSince + 100, stay invulnerable.
    for (FrameCounter = 40; FrameCounter <= 140; ++FrameCounter) {
        UpdateInvulnerability();
        ASSERT_EQ(PlayerShip.State, kShipInvulnerable) << FrameCounter;
    }
    UpdateInvulnerability(); // frame 141
    EXPECT_EQ(PlayerShip.State, kShipNormal);
}

// 60 dying frames: a spark and a puff on every even frame (six draws each), the small blast
// sound on every third, then the big blast (two draws) and the end of the ship.
TEST_F(ShipTest, DyingRunsSixtyFramesThenDestroysTheShipAndItsScoringState) {
    // Non-zero counters, so the reset at destruction shows.
    Combo = 9;
    MaxCombo = 12;
    GrazeCount = 40;
    GrazeTarget = 450;
    RestoreCount = 1;
    PlayerShip.State = kShipDying;
    PlayerShip.DyingSince = 101; // starts on an odd frame
    SeedRandom(5);
    headless::ClearSoundLog();
    // Of frames 101 to 160 the even ones, 102 to 160, are 30. That gives 30 live Explosions, 30
    // live Effects and 30 * 6 draws.
    for (FrameCounter = 101; FrameCounter < 161; ++FrameCounter) {
        UpdateShipDeath();
        ASSERT_EQ(PlayerShip.State, kShipDying);
    }
    EXPECT_EQ(DrawsSinceSeed(5), 30 * 6);
    EXPECT_EQ(Explosions.live, 30);
    EXPECT_EQ(Effects.live, 30);
    int smallBlasts = 0;
    for (const auto& call : headless::SoundLog())
        if (call.routine == "STPlay" && call.a == 1) ++smallBlasts;
    EXPECT_EQ(smallBlasts, 20); // 102, 105, ..., 159

    headless::ClearSoundLog();
    UpdateShipDeath(); // frame 161 = DyingSince + 60
    EXPECT_EQ(PlayerShip.State, kShipDestroyed);
    EXPECT_EQ(PlayerShip.Present, 0);
    EXPECT_EQ(PlayerShip.DestroyedSince, 161);
    EXPECT_EQ(Effects.live, 31);
    // The big blast's explosion count comes from random draws, so only its range is checked.
    EXPECT_GE(Explosions.live, 30 + 24);
    EXPECT_LE(Explosions.live, 30 + 47);
    ASSERT_EQ(headless::SoundLog().size(), 1u);
    EXPECT_EQ(headless::SoundLog()[0].a, 2);
    // Destruction zeroes these counters but sets GrazeTarget back to 200.
    EXPECT_EQ(Combo, 0);
    EXPECT_EQ(MaxCombo, 0);
    EXPECT_EQ(GrazeCount, 0);
    EXPECT_EQ(GrazeTarget, 200);
    EXPECT_EQ(RestoreCount, 0);

    // Once destroyed, a later frame leaves DestroyedSince at 161, and the ship ignores input and
    // stays at X 320.
    FrameCounter = 162;
    UpdateShipDeath();
    InputState.Left = -1;
    MovePlayerShip();
    EXPECT_EQ(PlayerShip.DestroyedSince, 161);
    EXPECT_EQ(PlayerShip.X, 320);
}

} // namespace
