/*
 * Drives the ship's firing and the shot pool through FirePlayerShots, MovePlayerShip and
 * MovePlayerShots. These share the PlayerShots slots, PlayerShip.LiveShots (which must match the
 * count of in-use slots) and LastVolleyFrame. The tests pin down the volley interval, the straight
 * and wide layouts, damage by difficulty and the tenfold toggle, which ship states may fire, the
 * rule that a volley needs four free slots, the rate limit set by a full pool, and where shots
 * leave the screen.
 */
#include "fixture.h"

#include "persist/config.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/input_state.h"
#include "records/play_state.h"

#include <cmath>

namespace {

class PlayerShotsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        Stage = 1;
    }
    // Lists the Frame of each in-use shot in pool order. The frame tells the straight shot (2)
    // apart from the four fan angles (0, 1, 3, 4).
    static std::vector<int32_t> Frames() {
        std::vector<int32_t> f;
        for (const PlayerShot& s : PlayerShots.items)
            if (s.InUse) f.push_back(s.Frame);
        return f;
    }
    // One frame of the ship's part of the logic phase.
    static void RunFrame() {
        // Firing comes before the moves. In the held-fire test, a shot that leaves in a frame
        // therefore frees its slot only after that frame's fire.
        FirePlayerShots();
        MovePlayerShip();
        MovePlayerShots();
    }
};

// From frame 0 with fire held, volleys come only at frames 3, 6 and 9.
TEST_F(PlayerShotsTest, FirstVolleyOfAStageComesAtFrame3AndRepeatsEveryThirdFrame) {
    InputState.ShotStraight = -1;
    std::vector<int32_t> volleys;
    for (FrameCounter = 0; FrameCounter < 10; ++FrameCounter) {
        const int32_t before = PlayerShip.LiveShots;
        FirePlayerShots();
        if (PlayerShip.LiveShots > before) volleys.push_back(FrameCounter);
    }
    EXPECT_EQ(volleys, (std::vector<int32_t>{3, 6, 9}));

    // A straight volley from the start position: four parallel shots from the ship's top edge.
    const float xs[] = {304, 312, 328, 336};
    for (int i = 0; i < 4; ++i) {
        const PlayerShot& s = PlayerShots[static_cast<size_t>(i)];
        EXPECT_EQ(s.X, xs[i]);
        EXPECT_EQ(s.Y, 328);
        EXPECT_NEAR(s.VX, 0, 1e-5);
        EXPECT_EQ(s.VY, -20);
        EXPECT_EQ(s.Frame, 2);
        EXPECT_EQ(s.Damage, 1);
        EXPECT_EQ(s.HitWidth, 28);
        EXPECT_EQ(s.Width, 32);
    }
}

TEST_F(PlayerShotsTest, WideButtonFansTheVolleyEvenWithStraightHeld) {
    InputState.ShotWide = -1;
    InputState.ShotStraight = -1;
    FrameCounter = 3;
    FirePlayerShots();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 1, 3, 4}));
    // The outer shots fly at speed 20, 30° off vertical: 20 × sin 30° = 10 and 20 × cos 30° =
    // 17.3205. The inner shots fly 15° off vertical: 20 × sin 15° = 5.1764.
    EXPECT_NEAR(PlayerShots[0].VX, -10, 1e-4);
    EXPECT_NEAR(PlayerShots[0].VY, -17.3205f, 1e-4);
    EXPECT_NEAR(PlayerShots[1].VX, -5.1764f, 1e-4);
    EXPECT_NEAR(PlayerShots[2].VX, 5.1764f, 1e-4);
    EXPECT_NEAR(PlayerShots[3].VY, -17.3205f, 1e-4);
}

TEST_F(PlayerShotsTest, DamageFollowsDifficultyAndTheTenfoldToggle) {
    struct Case {
        int16_t difficulty, power;
        int32_t damage;
    };
    // Difficulty 0 gives damage 2 and harder settings give 1. A true Power10X multiplies this by
    // ten, giving 20 and 10.
    for (const Case c :
         {Case{0, 0, 2}, Case{1, 0, 1}, Case{2, 0, 1}, Case{0, -1, 20}, Case{2, -1, 10}}) {
        // The pool, live count and LastVolleyFrame are reset before each case so that every case
        // fires a fresh volley at frame 3.
        PlayerShots.Clear();
        PlayerShip.LiveShots = 0;
        LastVolleyFrame = 0;
        Difficulty = c.difficulty;
        Power10X = c.power;
        InputState.ShotWide = -1;
        FrameCounter = 3;
        FirePlayerShots();
        EXPECT_EQ(PlayerShots[3].Damage, c.damage) << c.difficulty << " " << c.power;
    }
    // Power10X is a global, so it is switched back off for the tests that follow.
    Power10X = 0;
}

TEST_F(PlayerShotsTest, OnlyALivingShipFires) {
    InputState.ShotStraight = -1;
    for (int32_t state : {kShipDestroyed, kShipDying, kShipNormal, kShipInvulnerable}) {
        PlayerShots.Clear();
        PlayerShip.LiveShots = 0;
        PlayerShip.State = state;
        LastVolleyFrame = 0;
        FrameCounter = 10;
        FirePlayerShots();
        // Only the states at or above kShipNormal fire here: normal and invulnerable. The
        // destroyed and dying states neither fire nor set LastVolleyFrame.
        EXPECT_EQ(PlayerShip.LiveShots, state >= kShipNormal ? 4 : 0) << state;
        EXPECT_EQ(LastVolleyFrame, state >= kShipNormal ? 10 : 0) << state;
    }
}

TEST_F(PlayerShotsTest, AVolleyWaitsForFourFreeSlotsAndFillsTheLowestFirst) {
    // Slots 0 to 20 and slot 23 are taken, with slot 2 freed. That leaves only 2, 21 and 22 free
    // in the 24-slot pool, one short of a volley.
    for (size_t i = 0; i < 21; ++i)
        PlayerShots[i].InUse = -1;
    PlayerShots[2].InUse = 0; // holes at 2, 21, 22, 23 once one more is freed
    PlayerShots[23].InUse = -1;
    PlayerShip.LiveShots = 21;
    InputState.ShotStraight = -1;
    FrameCounter = 30;
    FirePlayerShots();
    EXPECT_EQ(PlayerShip.LiveShots, 21);
    EXPECT_EQ(LastVolleyFrame, 0); // a refused volley does not restart the interval

    // Freeing slot 5 makes four free slots, and the volley takes them lowest first: 2, 5, 21 and
    // 22.
    PlayerShots[5].InUse = 0;
    PlayerShip.LiveShots = 20;
    FrameCounter = 31;
    FirePlayerShots();
    EXPECT_EQ(PlayerShip.LiveShots, 24);
    EXPECT_EQ(LastVolleyFrame, 31);
    for (size_t i : {2u, 5u, 21u, 22u})
        EXPECT_EQ(PlayerShots[i].Frame, 2) << i;
}

// Held fire from the start position: a straight shot lives 19 frames, so the pool, not the
// interval, sets the rate.
TEST_F(PlayerShotsTest, HeldFireAtTheStartPositionIsLimitedByThePool) {
    InputState.ShotStraight = -1;
    std::vector<int32_t> volleys;
    for (FrameCounter = 0; FrameCounter < 40; ++FrameCounter) {
        const int32_t last = LastVolleyFrame;
        RunFrame();
        if (LastVolleyFrame != last) volleys.push_back(FrameCounter);
        int32_t inUse = 0;
        for (const PlayerShot& s : PlayerShots.items)
            inUse += s.InUse ? 1 : 0;
        ASSERT_EQ(inUse, PlayerShip.LiveShots);
    }
    // Six volleys fill the pool by frame 18; the first volley leaves in frame 21 (its 19th),
    // but after that frame's fire, so the seventh volley waits for frame 22.
    EXPECT_EQ(volleys, (std::vector<int32_t>{3, 6, 9, 12, 15, 18, 22, 25, 28, 31, 34, 37}));
    // Slot 0 was refilled at frame 22 and moved 18 times by frame 39: 328 − 20 × 18 = −32.
    EXPECT_EQ(PlayerShots[0].Y, 328 - 20 * (39 - 22 + 1));
}

TEST_F(PlayerShotsTest, ShotsAreRemovedOnlyOnceBeyondAnEdge) {
    struct Case {
        float x, y, vx;
        bool kept;
    };
    // The removal check looks at the position before this frame's move. At x −16 the shot is kept
    // and then moved to −26, while at −16.5 it is already removed.
    const Case cases[] = {{-16, 100, -10, true},  {-16.5f, 100, -10, false},
                          {656, 100, 10, true},   {656.5f, 100, 10, false},
                          {300, -16, 0, true},    {300, -16.5f, 0, false},
                          {300, 496.5f, 0, false}};
    for (const Case& c : cases) {
        PlayerShots.Clear();
        PlayerShots[0] = {-1, 1, c.x, c.y, 32, 32, 28, 28, c.vx, -20, 0};
        PlayerShip.LiveShots = 1;
        MovePlayerShots();
        EXPECT_EQ(PlayerShots[0].InUse != 0, c.kept) << c.x << "," << c.y;
        EXPECT_EQ(PlayerShip.LiveShots, c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(PlayerShots[0].X, c.x + c.vx);
        }
    }
}

} // namespace
