/*
 * Tests the development overlay: the padded number format, the F7, F8, F9 and F11 toggles that
 * only answer in development mode, the counter lines, and the hit-box outlines for crafts, the
 * ship, parts and enemy shots. Each test opens a headless display and compares the draw and
 * outline logs with blits made by drawing the expected text directly through TextAt, so no glyph
 * position is written out by hand. Toggles read -1 when on and 0 when off, and the development
 * flag uses the same values.
 */
#include "fixture.h"

#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "render/debug_overlay.h"
#include "render/text.h"
#include "screens/play_frame.h"

using headless::DrawCall;
using headless::OutlineCall;

class DebugOverlayTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        headless::ClearDrawLog();
        headless::ClearOutlineLog();
    }
    // The blits DrawBitmapText makes for `text` at (5, y), to compare the overlay's lines with.
    static std::vector<DrawCall> TextAt(const std::string& text, float x, float y) {
        // Only the blits added by this call are returned; the caller clears the log afterwards,
        // because these blits land in the same log as the overlay's.
        const size_t before = headless::DrawLog().size();
        DrawBitmapText(text, x, y, 16, 0, 0);
        std::vector<DrawCall> calls(headless::DrawLog().begin() + static_cast<long>(before),
                                    headless::DrawLog().end());
        return calls;
    }
    // Holds `key` for one overlay frame, 100 ms after the last so the repeat guard lets it in.
    static void PressDuring(int32_t key) {
        headless::Advance(100);
        headless::SetKey(key, true);
        // The key is released after this single overlay call, so each press flips its toggle once.
        DrawDebugOverlay();
        headless::SetKey(key, false);
    }
};

TEST(DebugOverlayFormat, NumbersHaveAtLeastThreeDigits) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{0, "000"}, {7, "007"}, {42, "042"}, {1234, "1234"}, {-7, "-007"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatAtLeastThreeDigits(c.value), c.text) << c.value;
}

TEST_F(DebugOverlayTest, ReleaseModeIgnoresTheToggleKeys) {
    DevelopmentMode = 0;
    for (int32_t key : {VK_F7, VK_F8, VK_F9, VK_F11})
        PressDuring(key);
    // In release mode none of the four toggles moves and the overlay draws nothing at all.
    EXPECT_FALSE(CounterOverlay || Power10X || MatchLess || HitBoxOverlay);
    EXPECT_TRUE(headless::DrawLog().empty());
}

TEST_F(DebugOverlayTest, EachKeyFlipsItsToggleAndTheLabelsFollow) {
    DevelopmentMode = -1;
    PressDuring(VK_F9);
    EXPECT_EQ(MatchLess, -1);
    headless::ClearDrawLog();
    DrawDebugOverlay();
    const std::vector<DrawCall> drawn = headless::DrawLog();
    // The overlay's blits are copied and cleared first, because TextAt appends its own blits to
    // the same log.
    headless::ClearDrawLog();
    EXPECT_EQ(drawn, TextAt("MyShip = MatchLess", 5, 320));

    PressDuring(VK_F9);
    EXPECT_EQ(MatchLess, 0);
    headless::ClearDrawLog();
    DrawDebugOverlay();
    // With every toggle off again there is no label line left to draw.
    EXPECT_TRUE(headless::DrawLog().empty());

    PressDuring(VK_F8);
    PressDuring(VK_F11);
    PressDuring(VK_F7);
    EXPECT_EQ(Power10X, -1);
    EXPECT_EQ(HitBoxOverlay, -1);
    EXPECT_EQ(CounterOverlay, -1);
}

TEST_F(DebugOverlayTest, CountersListLiveObjectsAndTimings) {
    DevelopmentMode = -1;
    CounterOverlay = -1;
    DrawDebugOverlay();
    std::vector<DrawCall> drawn = headless::DrawLog();
    headless::ClearDrawLog();
    // Only the first line is compared here, since the timing lines follow it in the same frame.
    std::vector<DrawCall> expected = TextAt("Char  :000", 5, 160);
    ASSERT_GE(drawn.size(), expected.size());
    EXPECT_EQ(
        std::vector<DrawCall>(drawn.begin(), drawn.begin() + static_cast<long>(expected.size())),
        expected);

    PlayerShip.LiveShots = 4;
    EnemyShots.live = 300;
    Enemies.live = 12;
    EnemyParts.live = 5;
    FrameTiming = {25, 3, 7};
    headless::ClearDrawLog();
    DrawDebugOverlay();
    drawn = headless::DrawLog();
    headless::ClearDrawLog();
    expected.clear();
    // Char is the sum of the four live counts: 4 + 300 + 12 + 5 = 321. Lines sit 20 pixels apart,
    // from y 160 to y 300.
    const std::pair<float, std::string> lines[] = {{160, "Char  :321"},    {180, "MyShot:004"},
                                                   {200, "EmShot:300"},    {220, "Enemy :012"},
                                                   {240, "Parts :005"},    {260, "LoopTime :025"},
                                                   {280, "MathTime :003"}, {300, "DrawTime :007"}};
    for (const auto& [y, text] : lines) {
        const auto glyphs = TextAt(text, 5, y);
        expected.insert(expected.end(), glyphs.begin(), glyphs.end());
    }
    EXPECT_EQ(drawn, expected);
}

TEST_F(DebugOverlayTest, EnemyBoxIsOutlinedWithItsHitPointsUnderIt) {
    Enemy& e = Enemies[3];
    e.InUse = -1;
    e.State = kEnemyVulnerable;
    e.X = 100.5f;
    e.Y = 50;
    e.HitWidth = 33; // half rounded down: 16
    e.HitHeight = 20;
    e.Height = 48;
    e.HitPoints = 7;

    // HitBoxOverlay is still off at this point, so the live craft gets no outline.
    OverlayEnemyBox(3, true, true);
    EXPECT_TRUE(headless::OutlineLog().empty()) << "drawn only while the overlay is on";

    HitBoxOverlay = -1;
    OverlayEnemyBox(2, true, true); // not in use
    EXPECT_TRUE(headless::OutlineLog().empty());

    OverlayEnemyBox(3, true, true);
    // The box spans X ± 16 (84.5 to 116.5) and Y ± 10 (40 to 60), with 10 being half of HitHeight
    // 20.
    ASSERT_EQ(headless::OutlineLog().size(), 1u);
    const OutlineCall& box = headless::OutlineLog()[0];
    // 84.5 and 116.5 round to even.
    EXPECT_EQ(box, (OutlineCall{1, 84, 40, 116, 60, 1, 0xFFFF, 0, true}));
    const std::vector<DrawCall> numbers = headless::DrawLog();
    headless::ClearDrawLog();
    // The hit points are drawn 27 pixels left of X and 24 pixels below Y for this craft.
    EXPECT_EQ(numbers, TextAt("007", 100.5f - 27, 50 + 24));
    // No text is blitted while the outline holds its drawing context.
    EXPECT_EQ(headless::BlitsWhileContextTaken(), 0);

    // The outline is on the back buffer: yellow along the inside of [84, 116) x [40, 60).
    const Surface& back = headless::Surfaces().BackBuffer();
    auto at = [&](int x, int y) { return back.pixels[static_cast<size_t>(y) * 640 + x]; };
    // The right and bottom edges are exclusive, so column 116 stays unlit and the inside of the
    // box is not filled.
    EXPECT_EQ(at(84, 40), 0xFFFF00u);
    EXPECT_EQ(at(115, 59), 0xFFFF00u);
    EXPECT_EQ(at(100, 59), 0xFFFF00u);
    EXPECT_NE(at(116, 50), 0xFFFF00u);
    EXPECT_NE(at(100, 50), 0xFFFF00u);

    // The large-craft pass leaves the numbers out.
    headless::ClearOutlineLog();
    headless::ClearDrawLog();
    // With false as its second argument the call draws the outline but no numbers.
    OverlayEnemyBox(3, false, true);
    EXPECT_EQ(headless::OutlineLog().size(), 1u);
    EXPECT_TRUE(headless::DrawLog().empty());
}

TEST_F(DebugOverlayTest, MirrorGetsTheOutlinesExceptFromTheRockPass) {
    HitBoxOverlay = -1;
    DebugMirror = -1;
    ShowDebugWindow();
    Enemy& e = Enemies[0];
    e.InUse = -1;
    e.X = 200;
    e.Y = 200;
    e.HitWidth = 10;
    e.HitHeight = 10;

    // With the mirror window shown, a false third argument keeps the outline on context 1 only.
    OverlayEnemyBox(0, true, false); // rocks
    ASSERT_EQ(headless::OutlineLog().size(), 1u);
    EXPECT_EQ(headless::OutlineLog()[0].dc, 1);

    headless::ClearOutlineLog();
    OverlayEnemyBox(0, true, true);
    ASSERT_EQ(headless::OutlineLog().size(), 2u);
    EXPECT_EQ(headless::OutlineLog()[1].dc, 2);
    // The second outline goes to the mirror on context 2, with left = 200 - 5.
    EXPECT_EQ(headless::OutlineLog()[1].left, 195);
}

TEST_F(DebugOverlayTest, ShipCentreAndGrazeBoxPartsAndShots) {
    HitBoxOverlay = -1;
    PlayerShip.X = 320;
    PlayerShip.Y = 360;
    OverlayShipBoxes();
    ASSERT_EQ(headless::OutlineLog().size(), 2u);
    // The centre mark spans one pixel either way (319 to 321); the graze box spans 32 either way
    // (288 to 352) and uses a second colour.
    EXPECT_EQ(headless::OutlineLog()[0], (OutlineCall{1, 319, 359, 321, 361, 1, 0xFFFF, 0, true}));
    EXPECT_EQ(headless::OutlineLog()[1], (OutlineCall{1, 288, 328, 352, 392, 1, 0xFF00, 0, true}));

    headless::ClearOutlineLog();
    EnemyPart& p = EnemyParts[1];
    p.InUse = -1;
    p.X = 50;
    p.Y = 60;
    p.HitWidth = 16;
    p.HitHeight = 16;
    p.Height = 32;
    p.HitPoints = 120;
    OverlayPartBox(1);
    EnemyShot& s = EnemyShots[5];
    s.InUse = -1;
    s.X = 10;
    s.Y = 10;
    s.HitWidth = 4;
    s.HitHeight = 4;
    OverlayEnemyShotBox(5);
    OverlayEnemyShotBox(6); // free
    ASSERT_EQ(headless::OutlineLog().size(), 2u);
    // The part's left edge is 50 - 8. The shot box spans 10 ± 2. The drawIndex is copied from the
    // log because it is not under test.
    EXPECT_EQ(headless::OutlineLog()[0].left, 42);
    EXPECT_EQ(headless::OutlineLog()[1],
              (OutlineCall{1, 8, 8, 12, 12, 1, 0xFFFF, headless::OutlineLog()[1].drawIndex, true}));
}

TEST_F(DebugOverlayTest, APlayStartsWithTheTogglesOffAndF9WorksInFlight) {
    DevelopmentMode = -1;
    CounterOverlay = Power10X = MatchLess = HitBoxOverlay = -1;
    // PreparePlay switches all four toggles off, whatever they were set to before.
    PreparePlay();
    EXPECT_FALSE(CounterOverlay || Power10X || MatchLess || HitBoxOverlay);

    headless::SetKey(VK_F9, true);
    // Up to three frames run with F9 held, and the loop stops as soon as MatchLess turns on, so a
    // later frame cannot flip it back.
    for (int i = 0; i < 3 && !MatchLess; ++i) {
        headless::Advance(100);
        ASSERT_TRUE(StepPlayFrame());
    }
    EXPECT_EQ(MatchLess, -1);
    headless::SetKey(VK_F9, false);

    // In release mode three frames with F9 held leave MatchLess off.
    DevelopmentMode = 0;
    PreparePlay();
    headless::SetKey(VK_F9, true);
    for (int i = 0; i < 3; ++i) {
        headless::Advance(100);
        ASSERT_TRUE(StepPlayFrame());
    }
    EXPECT_EQ(MatchLess, 0);
}
