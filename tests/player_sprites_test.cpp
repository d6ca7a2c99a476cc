/*
 * Checks DrawPlayerShip and DrawPlayerShots by the exact blits they leave in the headless draw
 * log. Pic builds the expected unscaled blit, whose source size equals its target size.
 */
#include "fixture.h"

#include "player/ship.h"
#include "player/shots.h"
#include "records/play_state.h"
#include "render/sprites.h"

using headless::DrawCall;

namespace {

class PlayerSpritesTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        Stage = 1;
        headless::ClearDrawLog();
    }
    static std::vector<DrawCall> Draw(void (*pass)()) {
        headless::ClearDrawLog();
        pass();
        return headless::DrawLog();
    }
    static DrawCall Pic(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sheet, int32_t sx,
                        int32_t sy) {
        // The source rectangle takes the same width and height as the target, so the blit is a
        // plain copy with no stretching.
        return {DrawCall::Blit, x, y, w, h, sheet, sx, sy, w, h};
    }
};

// Every stage starts invulnerable at frame 0, so the ship shows one frame in three until
// frame 100.
TEST_F(PlayerSpritesTest, TheShipBlinksForAHundredFramesAfterItsPeriodBegins) {
    PlayerShip.X = 300.5f; // 268.5 rounds to 268
    PlayerShip.BankFrame = 5;
    std::vector<int32_t> shown;
    // Inside the invulnerable period only frames divisible by 3 draw here (96 and 99); from frame
    // 100 on, every frame draws. The source x is BankFrame × 64: 5 gives 320, and 3 gives 192.
    for (FrameCounter = 94; FrameCounter <= 101; ++FrameCounter) {
        const std::vector<DrawCall> log = Draw(DrawPlayerShip);
        if (!log.empty()) {
            shown.push_back(FrameCounter);
            EXPECT_EQ(log, (std::vector<DrawCall>{Pic(268, 328, 64, 64, 1, 320, 257)}));
        }
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{96, 99, 100, 101}));
    // With Present cleared, nothing is drawn at all, even outside the blink.
    PlayerShip.Present = 0;
    EXPECT_TRUE(Draw(DrawPlayerShip).empty());
}

TEST_F(PlayerSpritesTest, FlamesBurnUnderTheShipAndAnimateEvenWhileHidden) {
    PlayerShip.EngineFlame = -1;
    PlayerShip.InvulnerableSince = -200;
    PlayerShip.BankFrame = 3;
    FrameCounter = 10;
    // The two 15 × 39 flames are drawn before the ship. The draw at frame 10 uses source x 529 and
    // leaves FlameFrame at 1; the draw after it uses 544, 15 further on.
    EXPECT_EQ(Draw(DrawPlayerShip), (std::vector<DrawCall>{Pic(301, 370, 15, 39, 1, 529, 208),
                                                           Pic(324, 370, 15, 39, 1, 529, 208),
                                                           Pic(288, 328, 64, 64, 1, 192, 257)}));
    EXPECT_EQ(PlayerShip.FlameFrame, 1);

    // Banked, the flames close in by a pixel each.
    PlayerShip.BankFrame = 0;
    FrameCounter = 11; // odd: the flame frame stays
    std::vector<DrawCall> log = Draw(DrawPlayerShip);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], Pic(302, 370, 15, 39, 1, 544, 208));
    EXPECT_EQ(log[1], Pic(323, 370, 15, 39, 1, 544, 208));

    // Blinking: on frame 101 of the period nothing shows, but the flame still advances and
    // wraps after frame 2.
    PlayerShip.FlameFrame = 2;
    PlayerShip.InvulnerableSince = 0;
    // Frame 4 falls in the blink's hidden frames, yet on this even frame the flame still advances,
    // wrapping from 2 to 0.
    FrameCounter = 4;
    EXPECT_TRUE(Draw(DrawPlayerShip).empty());
    EXPECT_EQ(PlayerShip.FlameFrame, 0);
}

TEST_F(PlayerSpritesTest, OnTheLaunchPadThePlatformIsDrawnUnderANonBlinkingShip) {
    Stage = 0;
    PadX = 320;
    PadY = 520.5f;
    PlayerShip.X = 319;
    PlayerShip.Y = 500;
    FrameCounter = 1; // inside the first invulnerable period, but no blink here
    // The 144 × 128 platform is centred on the pad (320 − 72 = 248) and drawn before the ship. The
    // ship sits at 319 − 32 = 287 and 500 − 32 = 468.
    EXPECT_EQ(Draw(DrawPlayerShip), (std::vector<DrawCall>{Pic(248, 456, 144, 128, 18, 0, 388),
                                                           Pic(287, 468, 64, 64, 1, 192, 257)}));
}

TEST_F(PlayerSpritesTest, ShotsAreDrawnByFrameInPoolOrder) {
    EXPECT_TRUE(Draw(DrawPlayerShots).empty());
    PlayerShots[1] = {-1, 1, 100, 200, 32, 32, 28, 28, 0, -20, 4};
    PlayerShots[0] = {-1, 1, 50.5f, 60, 32, 32, 28, 28, 0, -20, 0};
    PlayerShip.LiveShots = 2;
    // Shots are drawn in slot order, centred on their point (50.5 − 16 rounds to 34). The source x
    // is 449 + 32 × Frame, so frame 4 reads from 577.
    EXPECT_EQ(Draw(DrawPlayerShots), (std::vector<DrawCall>{Pic(34, 44, 32, 32, 1, 449, 257),
                                                            Pic(84, 184, 32, 32, 1, 577, 257)}));
}

} // namespace
