/*
 * Tests DrawHud by reading the headless draw log: which sheet regions are copied where for the
 * shield strip, the graze gauge, the boss gauge and clock, and the replay seed and playback sign.
 * Pictures redraws the HUD and drops sheets 2 and 3, which hold the text and digit glyphs; Glyphs
 * filters the same log for one of those sheets, so it follows a call to Pictures or DrawHud. Pic
 * builds an unscaled blit whose source size equals its destination. SetUp starts each test on
 * stage 1 with a zero score and fps.
 */
#include "fixture.h"

#include "enemies/enemy.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "render/hud.h"

using headless::DrawCall;

namespace {

class HudTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        Stage = 1;
        Score = 0;
        FpsValue = 0;
        headless::ClearDrawLog();
    }
    // The HUD's pictures, leaving out the glyphs of its texts and numbers.
    static std::vector<DrawCall> Pictures() {
        // The log is cleared first, so only this frame's calls are read.
        headless::ClearDrawLog();
        DrawHud();
        std::vector<DrawCall> p;
        for (const DrawCall& c : headless::DrawLog())
            if (c.src != 2 && c.src != 3) p.push_back(c);
        return p;
    }
    static std::vector<DrawCall> Glyphs(int32_t sheet) {
        std::vector<DrawCall> g;
        for (const DrawCall& c : headless::DrawLog())
            if (c.src == sheet) g.push_back(c);
        return g;
    }
    static DrawCall Pic(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sheet, int32_t sx,
                        int32_t sy) {
        return {DrawCall::Blit, x, y, w, h, sheet, sx, sy, w, h};
    }
};

TEST_F(HudTest, ShieldStripAndGrazeGaugeFollowTheState) {
    struct Case {
        int32_t shields, graze, target;
        std::vector<DrawCall> want;
    };
    const DrawCall box = Pic(375, 1, 252, 29, 1, 193, 320);
    const DrawCall frame = Pic(375, 32, 252, 24, 18, 0, 205);
    // The strip is 24 pixels a shield point: 3 gives 72, 8 gives 192, and -1 draws none, as 0
    // does. The gauge is 191 pixels when full: 150 of 300 is 95.5, drawn as 96.
    const Case cases[] = {
        {3,
         150,
         300,
         {box, Pic(419, 4, 72, 24, 1, 0, 320), frame, Pic(432, 35, 96, 17, 18, 253, 205)}},
        {0, 0, 300, {box, frame}},
        {8,
         450,
         450,
         {box, Pic(419, 4, 192, 24, 1, 0, 320), frame, Pic(432, 35, 191, 17, 18, 253, 205)}},
        {-1, 1, 1012, {box, frame}}, // 0.19 of a pixel rounds to nothing
    };
    for (const Case& c : cases) {
        PlayerShip.Shields = c.shields;
        GrazeCount = c.graze;
        GrazeTarget = c.target;
        EXPECT_EQ(Pictures(), c.want) << c.shields << " " << c.graze;
    }
}

TEST_F(HudTest, ScoreAndCountersAreWrittenAtTheLeft) {
    Score = 1205;
    FpsValue = 40;
    FrameCounter = 7;
    headless::ClearDrawLog();
    DrawHud();
    const std::vector<DrawCall> digits = Glyphs(3);
    ASSERT_EQ(digits.size(), 4u);
    EXPECT_EQ(digits[0], Pic(10, 5, 24, 24, 3, 24, 0));
    // The four digits of 1205 step 16 pixels apart from x 10 to 58; each digit's column on sheet 3
    // is 24 times its value, so 5 is at 120.
    EXPECT_EQ(digits[3], Pic(58, 5, 24, 24, 3, 120, 0));
    // "40 fps" at (5, 430) and "7 frames" at (5, 450), one glyph per character.
    const std::vector<DrawCall> text = Glyphs(2);
    ASSERT_EQ(text.size(), 6u + 8u);
    // Sheet 2 holds ten glyphs a row from character 32, each 24 pixels: column (c - 32) % 10, row
    // (c - 32) / 10.
    EXPECT_EQ(text[0], Pic(5, 430, 24, 24, 2, 24 * (('4' - 32) % 10), 24 * (('4' - 32) / 10)));
    EXPECT_EQ(text[6], Pic(5, 450, 24, 24, 2, 24 * (('7' - 32) % 10), 24 * (('7' - 32) / 10)));
    // The eighth character of "7 frames" lies seven 16-pixel steps from x 5.
    EXPECT_EQ(text[13].x, 5 + 7 * 16);
}

TEST_F(HudTest, BossGaugeShowsStrengthAndABlinkingClockUntilTheBossFalls) {
    Stage = 3;
    Enemies[4].InUse = -1;
    Enemies[4].HitPoints = 150;
    BossTimer = {-1, 400, 4, 20, 0};
    GrazeCount = 150;
    FrameCounter = 15; // the clock shows above 19 seconds whatever the frame
    std::vector<DrawCall> pics = Pictures();
    ASSERT_EQ(pics.size(), 7u);
    EXPECT_EQ(pics[4], Pic(10, 70, 21, 28, 1, 332 + 63, 444));
    EXPECT_EQ(pics[5], Pic(36, 70, 132, 26, 1, 0, 444)); // 352 * 150 / 400
    EXPECT_EQ(pics[6], Pic(36, 98, 352, 2, 1, 0, 470));
    std::vector<DrawCall> digits = Glyphs(3);
    ASSERT_EQ(digits.size(), 3u); // score 0, then 20 large, right-aligned: last digit first
    // The clock's digits are stretched from 24 to 48 pixels, right-aligned, so the 0 is drawn at
    // 570 before the 2 at 526.
    EXPECT_EQ(digits[1], (DrawCall{DrawCall::Stretch, 570, 55, 48, 48, 3, 0, 0, 24, 24}));
    EXPECT_EQ(digits[2], (DrawCall{DrawCall::Stretch, 526, 55, 48, 48, 3, 48, 0, 24, 24}));
    EXPECT_EQ(Glyphs(2)[0].x, 405);
    EXPECT_EQ(Glyphs(2)[0].y, 77);

    BossTimer.SecondsLeft = 19; // below 20 seconds the clock blinks: shown on 0..10 of 20
    for (int32_t f : {10, 11, 19, 20}) {
        FrameCounter = f;
        Pictures();
        // Frames 10 and 20 show the clock's two digits beside the score's one; frames 11 and 19
        // show only the score's.
        EXPECT_EQ(Glyphs(3).size(), f % 20 <= 10 ? 3u : 1u) << f;
    }
    EXPECT_EQ(BossTimer.Shown, -1);

    // On the frame the boss falls, the bar goes but the gauge is still drawn and Shown is cleared;
    // the next frame draws neither.
    Enemies[4].HitPoints = 0;
    pics = Pictures();
    EXPECT_EQ(pics.size(), 6u); // no bar, but the gauge is still drawn this frame
    EXPECT_EQ(BossTimer.Shown, 0);
    EXPECT_EQ(Pictures().size(), 4u);
}

TEST_F(HudTest, ReplaysShowTheSeedAndPlaybackItsBlinkingSign) {
    ReplayData.Seeds[2] = 8123;
    Stage = 2;
    ReplayMode = 1;
    FrameCounter = 0;
    EXPECT_EQ(Pictures().size(), 3u);
    const std::vector<DrawCall> text = Glyphs(2);
    // "0 fps", "0 frames", then "RndSeed = 8123" at (5, 410).
    ASSERT_EQ(text.size(), 5u + 8u + 14u);
    EXPECT_EQ(text[13].x, 5);
    EXPECT_EQ(text[13].y, 410);
    // Index 26 is the last of 5 + 8 + 14 glyphs, the 3 of 8123.
    EXPECT_EQ(text[26].sx, 24 * (('3' - 32) % 10));

    ReplayMode = 2;
    std::vector<DrawCall> pics = Pictures();
    ASSERT_EQ(pics.size(), 5u);
    // Playback adds two pictures on frame 0; at frame 20 the count drops by one.
    EXPECT_EQ(pics[3], Pic(450, 404, 184, 56, 18, 144, 390));
    EXPECT_EQ(pics[4], Pic(450, 458, 184, 15, 18, 144, 446));
    FrameCounter = 20;
    EXPECT_EQ(Pictures().size(), 4u);
    Stage = 0; // the launch pad shows no sign
    EXPECT_EQ(Pictures().size(), 3u);
}

} // namespace

namespace {

// A boss recorded without strength would divide by zero: the bar is left out, the rest drawn.
TEST_F(HudTest, ABossWithoutRecordedStrengthShowsNoBar) {
    Enemies[0].InUse = -1;
    Enemies[0].HitPoints = 30;
    BossTimer = {-1, 0, 0, 40, 0};
    const std::vector<DrawCall> pics = Pictures();
    // Without a bar, the stage mark and the base line are still drawn and the timer still shows.
    ASSERT_EQ(pics.size(), 5u);
    EXPECT_EQ(pics[3].sy, 444); // stage mark
    EXPECT_EQ(pics[4].sy, 470); // base line
    EXPECT_EQ(BossTimer.Shown, -1);
}

} // namespace
