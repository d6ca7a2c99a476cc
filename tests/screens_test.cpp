/*
 * Runs the title, ranking and options screens headlessly. Each test queues key holds by frame with
 * Hold, then runs a screen function until it returns the next screen. It then checks that result,
 * the settings changed, the draw calls of the last frame and the logged sound routines. Presses in
 * these tests sit four frames apart, because a key taken too soon after another accepted key is
 * refused. A test that runs a screen again resets globals the earlier run touched, such as
 * LastAcceptedKeyTime and QuitRequested.
 */
#include "fixture.h"

#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "records/input.h"
#include "records/play_state.h"
#include "screens/screens.h"
#include "shell/main_program.h"

using headless::DrawCall;

class ScreensTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // frames_ keeps the count CloseAfter's callback last passed in; the title test expects 9
        // after Z is held over frames 8 to 9.
        CloseAfter(800, [this](int64_t n) { frames_ = n; });
    }
    // A second MTReadFile in the log would mean the title piece was read again.
    int32_t MusicLoads() {
        int32_t n = 0;
        for (const auto& c : headless::SoundLog())
            n += c.routine == "MTReadFile";
        return n;
    }
    // Matches every field, so a copy one pixel off or taken from another sheet is not found.
    static bool Has(const std::vector<DrawCall>& frame, DrawCall call) {
        return std::find(frame.begin(), frame.end(), call) != frame.end();
    }
    // An unscaled copy from sheet 1: the source width and height repeat w and h.
    static DrawCall Sheet1(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
        return {DrawCall::Blit, x, y, w, h, 1, sx, sy, w, h};
    }
    int64_t frames_ = 0;
};

TEST_F(ScreensTest, TitleDrawsLogoMenuAndCursor) {
    // One arrow press moves the cursor from the first entry to the second, which Z then picks as
    // kScreenRanking.
    Hold(VK_DOWN, 0, 1);
    Hold(VK_X, 4, 5); // an X on the title does nothing
    Hold(VK_Z, 8, 9);
    EXPECT_EQ(TitleScreen(), kScreenRanking);
    const auto frame = headless::LastFrame();
    EXPECT_TRUE(Has(frame, Sheet1(0, 0, 640, 160, 0, 0)));
    EXPECT_TRUE(Has(frame, Sheet1(150, 230, 320, 48, 0, 160)));
    EXPECT_TRUE(Has(frame, Sheet1(240, 380, 160, 48, 320, 208)));
    // The cursor is drawn twice from one source, at x 90 and 485 on y 278, 48 below the strip at y
    // 230.
    EXPECT_TRUE(Has(frame, Sheet1(90, 278, 48, 48, 480, 208)));
    EXPECT_TRUE(Has(frame, Sheet1(485, 278, 48, 48, 480, 208)));
    EXPECT_EQ(std::count_if(frame.begin(), frame.end(),
                            [](const DrawCall& c) { return c.sx == 444 && c.sy == 304; }),
              32); // the star field
    EXPECT_EQ(frames_, 9);
}

TEST_F(ScreensTest, TitleCursorStopsAtBothEndsAndChoosesItsEntry) {
    // A held arrow repeats. 8 frames of down go two entries on to kScreenOptions, 40 frames run
    // into the last entry and stop there, and 40 more of up bring the cursor back to the first.
    struct Case {
        int downFrames, upFrames;
        int32_t result;
    } cases[] = {{0, 0, kScreenLaunchPad},
                 {8, 0, kScreenOptions},
                 {40, 0, kScreenQuit},
                 {40, 40, kScreenLaunchPad}};
    for (const Case& c : cases) {
        headless::Reset();
        OpenDisplayWithAssets();
        StartClock();
        // Each case gets a fresh display and clock; zeroing LastAcceptedKeyTime keeps the last
        // case's final key from guarding this case's first press.
        LastAcceptedKeyTime = 0;
        Hold(VK_DOWN, 0, c.downFrames);
        Hold(VK_UP, c.downFrames, c.downFrames + c.upFrames);
        Hold(VK_Z, c.downFrames + c.upFrames + 4, c.downFrames + c.upFrames + 5);
        EXPECT_EQ(TitleScreen(), c.result) << c.downFrames << "/" << c.upFrames;
    }
}

// Z held with the arrow at frame 0 and again at frame 2 is refused, and only the one at frame 6 is
// taken. The down press still counts, so the result is kScreenRanking.
TEST_F(ScreensTest, ConfirmInTheSameFrameAsAnArrowIsRefused) {
    Hold(VK_DOWN, 0, 1);
    Hold(VK_Z, 0, 1);
    Hold(VK_Z, 2, 3); // 50 ms after the arrow: still guarded
    Hold(VK_Z, 6, 7);
    EXPECT_EQ(TitleScreen(), kScreenRanking);
    EXPECT_EQ(frames_, 7);
}

TEST_F(ScreensTest, TitleMusicStartsOnceAndSurvivesTheRanking) {
    Hold(VK_DOWN, 0, 1);
    Hold(VK_Z, 4, 5);
    EXPECT_EQ(TitleScreen(), kScreenRanking);
    StartClock();
    Hold(VK_X, 4, 5);
    EXPECT_EQ(RankingScreen(), kScreenTitle);
    StartClock();
    Hold(VK_F12, 4, 5);
    TitleScreen();
    // Only one MTReadFile over title, ranking and the second title, so returning to the title does
    // not load the piece again.
    EXPECT_EQ(MusicLoads(), 1);
    EXPECT_EQ(headless::SoundLog()[2].routine, "MTSetLoop");
    EXPECT_EQ(headless::SoundLog()[2].a, -1);
    EXPECT_EQ(headless::SoundLog()[3].a, 250);

    // With the music switched off the title asks, but loads and starts nothing.
    MusicOn = 0;
    headless::ClearSoundLog();
    // Cleared so that the quit from the earlier F12 does not carry into this title run.
    QuitRequested = 0;
    StartClock();
    Hold(VK_F12, 4, 5);
    TitleScreen();
    ASSERT_FALSE(headless::SoundLog().empty());
    EXPECT_EQ(headless::SoundLog()[0].routine, "MTIsPlay");
    EXPECT_EQ(MusicLoads(), 0);
}

TEST_F(ScreensTest, RankingPagesBetweenLevelsFromTheConfiguredOne) {
    Difficulty = 2;
    // The five NORMAL scores; the fifth, 1234, is the one checked on the fifth row.
    HighScores[1] = {9, 8, 7, 6, 1234};
    Hold(VK_RIGHT, 0, 1); // nothing beyond HARD
    Hold(VK_LEFT, 4, 5);  // NORMAL
    Hold(VK_X, 8, 9);
    EXPECT_EQ(RankingScreen(), kScreenTitle);
    // Level-name glyphs advance 16 px from x 135, so the 18th lands at 135 + 17 * 16 = 407.
    const auto frame = headless::LastFrame();
    // "LEVEL of Score = NORMAL": the 'N' of NORMAL is the 18th glyph.
    EXPECT_TRUE(
        Has(frame, {DrawCall::Blit, 135 + 17 * 16, 100, 24, 24, 2, 24 * 6, 24 * 4, 24, 24}));
    // The fifth row: place 5 at (245, 384), the score's last digit at x 400.
    EXPECT_TRUE(Has(frame, {DrawCall::Blit, 245, 384, 24, 24, 3, 120, 0, 24, 24}));
    // Digits are 24 px cells on sheet 3 at sx = digit * 24, drawn 16 px apart. 1234 ends at x 400,
    // so its 1 sits at 400 - 3 * 16 = 352 with sx 24, and place 5 uses sx 120.
    EXPECT_TRUE(Has(frame, {DrawCall::Blit, 400, 384, 24, 24, 3, 96, 0, 24, 24}));
    EXPECT_TRUE(Has(frame, {DrawCall::Blit, 352, 384, 24, 24, 3, 24, 0, 24, 24}));
    EXPECT_TRUE(Has(frame, Sheet1(153, 30, 320, 48, 320, 160)));
    EXPECT_EQ(Difficulty, 2); // the shown level is not stored
}

TEST_F(ScreensTest, OptionsChangeSettingsWithinTheirRanges) {
    Difficulty = 1;
    Hold(VK_RIGHT, 0, 1);
    Hold(VK_RIGHT, 4, 5); // stops at HARD
    Hold(VK_DOWN, 8, 9);
    Hold(VK_RIGHT, 12, 13);
    Hold(VK_DOWN, 16, 17);
    // On the music row each left flips the setting, so three lefts end with it off.
    Hold(VK_LEFT, 20, 21);
    Hold(VK_LEFT, 24, 25); // music back on
    Hold(VK_LEFT, 28, 29); // and off again
    Hold(VK_X, 32, 33);
    EXPECT_EQ(OptionsScreen(), kScreenTitle);
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(SoundEffectsOn, 0);
    EXPECT_EQ(MusicOn, 0);
    EXPECT_EQ(headless::SoundLog().back().routine, "MTStop"); // music off stops the title piece
    const auto frame = headless::LastFrame();
    // The difficulty label is a 192-wide strip picked by level: HARD is the third, at sx 2 * 192 =
    // 384.
    EXPECT_TRUE(Has(frame, Sheet1(420, 232, 192, 32, 384, 414)));
    EXPECT_TRUE(Has(frame, Sheet1(420, 282, 96, 32, 320, 381)));
    EXPECT_TRUE(Has(frame, Sheet1(60, 318, 48, 48, 480, 208)));

    // This run starts from the 2 the first run left, and three lefts stop at 0.
    StartClock();
    Hold(VK_LEFT, 0, 1);
    Hold(VK_LEFT, 4, 5);
    Hold(VK_LEFT, 8, 9); // stops at EASY
    Hold(VK_X, 12, 13);
    OptionsScreen();
    EXPECT_EQ(Difficulty, 0);
}

TEST_F(ScreensTest, OptionsShowAChangeFromTheNextFrameOn) {
    Difficulty = 0;
    Hold(VK_RIGHT, 0, 1);
    headless::OnUpdate([](int64_t n) {
        const auto frame = headless::LastFrame();
        // The change made over frames 0 to 1 is not yet shown in the frame at update 1, which
        // keeps EASY's strip at sx 0. Update 2 shows NORMAL at sx 192.
        const int32_t shown = n == 1 ? 0 : 192;
        EXPECT_TRUE(std::find(frame.begin(), frame.end(),
                              DrawCall{DrawCall::Blit, 420, 232, 192, 32, 1, shown, 414, 192,
                                       32}) != frame.end())
            << n;
        if (n == 2) headless::RequestWindowClose();
    });
    OptionsScreen();
    EXPECT_EQ(Difficulty, 1);
}

TEST_F(ScreensTest, JoystickDrivesTheMenus) {
    JoystickPresent = -1;
    // Y at 65535 with x centred at 32767 holds down, so the cursor runs to the last entry. At
    // update 20 the axes centre and button 1 confirms kScreenQuit.
    headless::SetJoystick(true, {32767, 65535, 0}); // held down
    headless::OnUpdate([](int64_t n) {
        if (n == 20) headless::SetJoystick(true, {32767, 32767, 1}); // button 1
    });
    EXPECT_EQ(TitleScreen(), kScreenQuit);
}
