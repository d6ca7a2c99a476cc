/*
 * Checks bitmap text, numbers, floating texts and stars by reading back the headless draw log;
 * each case draws, compares the logged calls with expected rectangles and sheet cells, then clears
 * the log. Text glyphs come from sheet 2 at column (c - 32) % 10 and row (c - 32) / 10 of 24-pixel
 * cells, and digits from row 0 of sheet 3.
 */
#include "fixture.h"

#include "base/shell_flags.h"
#include "records/play_state.h"
#include "render/stars.h"
#include "render/text.h"

using headless::DrawCall;

class TextTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Drawing needs the display and its sheets, and the log is cleared afterwards so each test
        // sees only its own calls.
        OpenDisplayWithAssets();
        headless::ClearDrawLog();
    }
    // Expected log entry for one unscaled glyph: a 24 x 24 blit from cell (sx, sy) of the sheet to
    // (x, y).
    static DrawCall Glyph(int32_t x, int32_t y, int32_t sheet, int32_t sx, int32_t sy) {
        return {DrawCall::Blit, x, y, 24, 24, sheet, sx, sy, 24, 24};
    }
};

TEST_F(TextTest, TextAndNumbersArePlacedAsTheScreensExpect) {
    // 'A' is character 33, so column 3 and row 3 give cell (72, 72); 'B' lands 16 pixels right,
    // the spacing argument.
    DrawBitmapText("AB", 100, 50, 16, 0, 0);
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{Glyph(100, 50, 2, 72, 72), Glyph(116, 50, 2, 96, 72)}));
    headless::ClearDrawLog();

    // Centred with the last argument -1: ten glyphs span 9 x 16 + 24 = 168 pixels, so x starts 84
    // left of 320, at 236, and y rises half a glyph to 78.
    DrawBitmapText("LAUNCH PAD", 320, 90, 16, 0, -1);
    ASSERT_EQ(headless::DrawLog().size(), 10u);
    EXPECT_EQ(headless::DrawLog()[0],
              Glyph(236, 78, 2, 24 * (('L' - 32) % 10), 24 * (('L' - 32) / 10)));
    EXPECT_EQ(headless::DrawLog()[5].sx, 0); // the space is cell 0
    headless::ClearDrawLog();

    // Digits run right to left from x: the 4 at 400 with cell 4 x 24 = 96, then each higher digit
    // 16 further left.
    DrawNumber(1234, 400, 10, -1, 16, 0, 0);
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{Glyph(400, 10, 3, 96, 0), Glyph(384, 10, 3, 72, 0),
                                     Glyph(368, 10, 3, 48, 0), Glyph(352, 10, 3, 24, 0)}));
    headless::ClearDrawLog();

    // Here the digit's 24 x 24 cell (7 x 24 = 168) is stretched to 48 x 48 at the given corner.
    DrawNumber(7, 570, 55, -1, 44, -1, 0);
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{{DrawCall::Stretch, 570, 55, 48, 48, 3, 168, 0, 24, 24}}));
    headless::ClearDrawLog();

    // '~' is character 94, cell (96, 216); '0' is 16, cell (144, 24); 'a' is 65, cell (120, 144).
    DrawBitmapText("~0a ", 0, 0, 24, 0, 0);
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{Glyph(0, 0, 2, 96, 216), Glyph(24, 0, 2, 144, 24),
                                     Glyph(48, 0, 2, 120, 144), Glyph(72, 0, 2, 0, 0)}));
}

TEST_F(TextTest, HalfPixelPositionsRoundToEven) {
    DrawBitmapText("A", 10.5f, 11.5f, 16, 0, 0);
    DrawNumber(5, 0, 0, 0, 16, 0, -1); // centred 24 x 24 box: drawn at (-12, -12)
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{Glyph(10, 12, 2, 72, 72), Glyph(-12, -12, 3, 120, 0)}));
}

TEST_F(TextTest, FloatingTextsLiveBlinkAndKeepTheirCentredPlace) {
    FrameCounter = 0;
    SpawnFloatingText({.Text = "Shield Restore !",
                       .X = 502,
                       .Y = 66,
                       .Lifetime = 80,
                       .Spacing = 16,
                       .Centred = -1});
    // Centring happens once, at spawn: 16 characters span 15 x 16 + 24 = 264, so X moves back 132
    // from 502 to 370 and Y up 12 to 54.
    EXPECT_EQ(FloatingTexts[0].X, 370);
    EXPECT_EQ(FloatingTexts[0].Y, 54);
    FloatingTexts.Clear();

    SpawnFloatingText({.Text = "X", .Lifetime = 80, .Blink = -1, .Spacing = 16});
    std::vector<int> drawn;
    for (FrameCounter = 0; FrameCounter <= 82; ++FrameCounter) {
        headless::ClearDrawLog();
        DrawFloatingTexts();
        if (!headless::DrawLog().empty()) drawn.push_back(FrameCounter);
    }
    std::vector<int> expected;
    // Blinking shows the text in the first ten frames of every twenty; it is drawn through frame
    // 80, its lifetime, and then freed.
    for (int f = 0; f <= 80; ++f)
        if (f % 20 <= 9) expected.push_back(f);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(FloatingTexts.live, 0);

    for (int i = 0; i < 33; ++i)
        SpawnFloatingText({.Text = "T", .Lifetime = 10, .Spacing = 16});
    EXPECT_EQ(FloatingTexts.live, 32);
}

TEST_F(TextTest, StarsDriftWrapAndDraw) {
    SetUpStarField(1, 100, 100, 0, 0, 0, 0, 1, 1); // equal bounds: exact values, no draws
    ASSERT_EQ(StarCount, 1);
    EXPECT_EQ(Stars[0].X, 0); // an empty range gives 0
    Stars[0] = {-1, 100, PlayfieldHeight + 8, 0, 1};
    StarSpeed = 0;
    MoveStars();
    EXPECT_EQ(Stars[0].Y, PlayfieldHeight + 8);
    StarSpeed = 0.5f;
    MoveStars();
    // A star exactly at PlayfieldHeight + 8 stays put, but half a pixel past it restarts at -8;
    // the next move then adds the full 24.
    EXPECT_EQ(Stars[0].Y, -8);
    StarSpeed = 24;
    MoveStars();
    EXPECT_EQ(Stars[0].Y, 16);
    Stars[0].X = 100.5f;
    DrawStars();
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{{DrawCall::Blit, 92, 8, 16, 16, 1, 444, 304, 16, 16}}));

    SetUpStarField(0, 8, 632, 8, 472, 0, 0, 1, 3);
    headless::ClearDrawLog();
    MoveStars();
    DrawStars();
    EXPECT_TRUE(headless::DrawLog().empty());
}
