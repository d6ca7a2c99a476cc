// The display's settings file and where the picture goes on screens of every common size.
#include "platform/common/display_settings.h"
#include "scaling.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

using kvsdl::PictureRect;

// Each row is checked three ways: WindowScale picks the largest multiple of 640 x 480 that fits,
// the window's own size must map to itself, and PlacePicture centres the picture on the desktop.
// For 1920 x 1080, scale 3 would need 1440 lines, so it is 2. Whole gives 1280 x 960 at
// ((1920-1280)/2, (1080-960)/2) = (320, 60). Smooth keeps 4:3 at full height, so it is 1080 * 4 /
// 3 = 1440 wide at x = 240.
TEST(ScalingTest, WindowAndFullScreenForDesktopSizes) {
    // The 1920 x 1040 row shows how smooth sizes are rounded: 1040 * 4 / 3 is 1386.67, expected as
    // 1387 wide, and (1920 - 1387) / 2 = 266.5 lands at 266.
    const struct {
        int width, height;  // the desktop (its usable area for the window)
        int windowScale;    // window client = 640 x 480 times this
        PictureRect whole;  // full screen, largest whole multiple on black
        PictureRect smooth; // full screen, smooth fill
    } cases[] = {
        {1024, 768, 1, {192, 144, 640, 480}, {0, 0, 1024, 768}},
        {1280, 1024, 2, {0, 32, 1280, 960}, {0, 32, 1280, 960}},
        {1366, 768, 1, {363, 144, 640, 480}, {171, 0, 1024, 768}},
        {1600, 1200, 2, {160, 120, 1280, 960}, {0, 0, 1600, 1200}},
        {1920, 1080, 2, {320, 60, 1280, 960}, {240, 0, 1440, 1080}},
        {1920, 1040, 2, {320, 40, 1280, 960}, {266, 0, 1387, 1040}}, // a panel takes 40 lines
        {2560, 1440, 3, {320, 0, 1920, 1440}, {320, 0, 1920, 1440}},
        {3840, 2160, 4, {640, 120, 2560, 1920}, {480, 0, 2880, 2160}},
        {800, 600, 1, {80, 60, 640, 480}, {0, 0, 800, 600}},
        {640, 480, 1, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {640, 400, 1, {53, 0, 533, 400}, {53, 0, 533, 400}}, // smaller than the picture: shrunk
    };
    for (const auto& c : cases) {
        // Names the desktop in any failure message, since all rows share one loop.
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The two-argument form has no chosen scale, so it returns the largest that fits; at 640 x
        // 400 even scale 1 does not fit, and 1 is still expected.
        const int scale = kvsdl::WindowScale(c.width, c.height);
        EXPECT_EQ(scale, c.windowScale);
        // The window shows its picture edge to edge.
        EXPECT_EQ(kvsdl::PlacePicture(640 * scale, 480 * scale, false),
                  (PictureRect{0, 0, 640 * scale, 480 * scale}));
        // With false the picture only grows by whole factors: 1366 x 768 allows only 1, so 640 x
        // 480 sits at (363, 144). When the desktop is smaller than the picture, as at 640 x 400,
        // both modes shrink it to the same 533 x 400.
        EXPECT_EQ(kvsdl::PlacePicture(c.width, c.height, false), c.whole);
        EXPECT_EQ(kvsdl::PlacePicture(c.width, c.height, true), c.smooth);
    }
}

// A chosen scale is kept when 640 x 480 times it fits; otherwise the largest fitting scale
// replaces it. A smaller choice is never raised toward the largest.
TEST(ScalingTest, ChosenWindowScaleIsKeptOnlyWhenItFits) {
    EXPECT_EQ(kvsdl::WindowScale(3840, 2160, 2), 2);
    EXPECT_EQ(kvsdl::WindowScale(3840, 2160, 4), 4);
    // At 5 the width 3200 fits in 3840, but 2400 lines exceed 2160, so the result is 4.
    EXPECT_EQ(kvsdl::WindowScale(3840, 2160, 5), 4);
    // 1024 x 768 fits only scale 1, so a choice of 3 falls all the way to it.
    EXPECT_EQ(kvsdl::WindowScale(1024, 768, 3), 1);
}

// The window's and full screen's whole multiples are drawn by ScaleWhole: the same pixels SDL's
// nearest stretch gives, at a place inside a wider surface.
TEST(ScalingTest, WholeFactorsGiveSdlsNearestStretch) {
    std::vector<uint32_t> picture(640 * 480);
    // A fixed seed keeps the picture the same on every run, so a failure repeats.
    std::mt19937 random(29);
    for (uint32_t& p : picture)
        p = random() & 0xFFFFFF;
    // The surface wraps the vector's pixels in place, so picture must outlive from, which is freed
    // at the end.
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), 640, 480, 32, 640 * 4,
                                                           SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(from, nullptr);
    for (int factor = 1; factor <= 4; ++factor) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        // The surface is 21 columns and 10 lines wider than the scaled picture, and the picture is
        // placed at (7, 5). A pitch or offset mistake in ScaleWhole therefore shows as differing
        // pixels instead of hiding at the edges.
        const int width = 640 * factor + 21, height = 480 * factor + 10;
        SDL_Surface* sdl =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(sdl, nullptr);
        SDL_Rect place{7, 5, 640 * factor, 480 * factor};
        ASSERT_EQ(SDL_BlitScaled(from, nullptr, sdl, &place), 0);
        const int pitch = sdl->pitch / 4;
        // Our buffer uses SDL's pitch in pixels, so the same index reaches the same pixel in both.
        // It starts at zero and its margins are compared too, so ScaleWhole must write nothing
        // outside its rectangle.
        std::vector<uint32_t> ours(static_cast<size_t>(pitch) * height, 0);
        // The destination pointer is moved 5 lines and 7 columns in, the same place as the
        // SDL_Rect; the third 640 is the source's pitch in pixels.
        kvsdl::ScaleWhole(picture.data(), 640, 480, 640, factor, ours.data() + 5 * pitch + 7,
                          pitch);
        const auto* theirs = static_cast<const uint32_t*>(sdl->pixels);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += ours[static_cast<size_t>(y) * pitch + x] !=
                             (theirs[static_cast<size_t>(y) * pitch + x] & 0xFFFFFF);
        EXPECT_EQ(differing, 0);
        SDL_FreeSurface(sdl);
    }
    SDL_FreeSurface(from);
}

// A frame drawn only where it changed is copied only there: the areas over the last picture must
// give the whole new picture, at every whole factor and wherever the picture sits.
TEST(ScalingTest, ChangedAreasOverTheLastPictureGiveTheWholeNewOne) {
    std::mt19937 random(31);
    std::vector<uint32_t> last(640 * 480), now;
    for (uint32_t& p : last)
        p = random() & 0xFFFFFF;
    now = last;
    // The areas reach the top left corner, the whole right-hand strip, the bottom edge and the
    // middle, so every border is exercised. Every pixel changed below lies inside one of them.
    const std::vector<PictureArea> areas = {
        {0, 0, 16, 16}, {624, 0, 16, 480}, {32, 464, 64, 16}, {304, 208, 48, 32}};
    for (const PictureArea& a : areas)
        for (int y = a.y; y < a.y + a.height; ++y)
            for (int x = a.x; x < a.x + a.width; ++x)
                now[static_cast<size_t>(y) * 640 + x] = random() & 0xFFFFFF;
    for (int factor = 1; factor <= 3; ++factor) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        // The extra 13 columns and 9 lines make the pitch differ from the picture's width at every
        // factor.
        const int pitch = 640 * factor + 13, height = 480 * factor + 9;
        const size_t at = static_cast<size_t>(4) * pitch + 9; // the picture's top left corner
        // The nonzero fill marks everything outside the picture. Both buffers start equal, so a
        // stray write by ScaleAreas outside the scaled areas makes them differ.
        std::vector<uint32_t> shown(static_cast<size_t>(pitch) * height, 0x123456);
        std::vector<uint32_t> whole = shown;
        // shown first holds the last picture scaled whole, and ScaleAreas then redraws only the
        // areas from now. whole gets now scaled whole in one pass. Equality means the areas,
        // scaled by the factor, cover every changed pixel and land at the same place.
        kvsdl::ScaleWhole(last.data(), 640, 480, 640, factor, shown.data() + at, pitch);
        kvsdl::ScaleAreas(now.data(), 640, areas, factor, shown.data() + at, pitch);
        kvsdl::ScaleWhole(now.data(), 640, 480, 640, factor, whole.data() + at, pitch);
        EXPECT_TRUE(shown == whole);
    }
}

// Parsing never fails. Each rejected line leaves the earlier value in place, so damaged text
// yields the defaults, and a windowScale of 0 is what window = auto gives.
TEST(DisplaySettingsTest, ReadsChoicesAndIgnoresDamage) {
    // The default soundFont is read from a default-constructed struct, so the cases hold whatever
    // that default is.
    const kvsdl::DisplaySettings defaults;
    const struct {
        const char* name;
        std::string text;
        int windowScale;
        bool smoothFill;
        std::string soundFont;
    } cases[] = {
        {"empty", "", 0, false, defaults.soundFont},
        {"all three, with comments and spaces",
         "# display\nwindow = 2\r\n  FullScreen_Fill=Smooth\n; a comment\nsoundfont = /x/y.sf2\n",
         2, true, "/x/y.sf2"},
        {"auto window", "window=auto\nfullscreen_fill=whole", 0, false, defaults.soundFont},
        {"bad values keep the defaults",
         "window = 0\nwindow = -3\nwindow = 99999999999\nwindow = two\nfullscreen_fill = "
         "stretched\nsoundfont =\n",
         0, false, defaults.soundFont},
        {"lines without a key or an equals sign", "=3\nwindow\n\x01\xff garbage\n", 0, false,
         defaults.soundFont},
        {"the last good value wins", "window = 3\nwindow = 17\n", 3, false, defaults.soundFont},
        {"binary noise", std::string("\0\0window = 2\0\n", 15), 0, false, defaults.soundFont},
    };
    // 99999999999 is past any 32-bit int and is rejected along with 0, negatives and words. In the
    // last-good-value case, 17 is past the 1-to-16 range, so 3 stays. The binary case is built
    // with an explicit length so its NUL bytes stay in the string, and the two before window keep
    // the key from matching.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys match without regard to case; spaces around them and a CR before the newline are
        // dropped, and lines starting with # or ; are comments.
        const kvsdl::DisplaySettings s = kvsdl::ParseDisplaySettings(c.text);
        EXPECT_EQ(s.windowScale, c.windowScale);
        EXPECT_EQ(s.smoothFill, c.smoothFill);
        EXPECT_EQ(s.soundFont, c.soundFont);
    }
}

// Each line ignored is told, with its number and what was wrong; good lines, comments and blank
// lines are not; past the first eight the rest are counted.
TEST(DisplaySettingsTest, EachIgnoredLineIsTold) {
    const struct {
        std::string text;
        std::vector<std::string> problems;
    } cases[] = {
        {"# fine\nwindow = 2\n\n; also\nmusic_volume = 0\nfullscreen_fill = smooth\n", {}},
        {"window = 99\nmusic_volume = 999\n",
         {"line 1: window takes auto or 1 to 16, not '99'; the line is ignored",
          "line 2: music_volume takes 0 to 100, not '999'; the line is ignored"}},
        {"\nfullscreen_fill = stretched\nsoundfont =\nwindoww = 2\njust words\x1b[2J\n",
         {"line 2: fullscreen_fill takes whole or smooth, not 'stretched'; the line is ignored",
          "line 3: soundfont names no file; the line is ignored",
          "line 4: unknown setting 'windoww'; the line is ignored",
          "line 5: no '=' in 'just words?[2J'; the line is ignored"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        // The second argument collects one message per rejected line; blank, comment and valid
        // lines add nothing. The escape byte in the last case appears as '?' in its message.
        kvsdl::ParseDisplaySettings(c.text, &problems);
        EXPECT_EQ(problems, c.problems);
    }
    std::string many;
    // Of eleven bad lines, the first eight are told one by one and a summary counts the other
    // three, making nine entries.
    for (int n = 0; n < 11; ++n)
        many += "effects_volume = -1\n";
    std::vector<std::string> problems;
    kvsdl::ParseDisplaySettings(many, &problems);
    ASSERT_EQ(problems.size(), 9u);
    EXPECT_EQ(problems.back(), "3 more bad lines are ignored");

    // A file far past any settings file's size is named by its real size.
    const std::string path = ::testing::TempDir() + "kv_large_display.ini";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        // Each line is "# ", 997 characters and a newline, which is 1000 bytes, so 100 lines make
        // the 100000 bytes the message names.
        const std::string line = "# " + std::string(997, 'x') + "\n";
        for (int n = 0; n < 100; ++n)
            std::fputs(line.c_str(), f);
        std::fclose(f);
    }
    // problems still holds nine entries from above and exactly one is expected, so
    // LoadDisplaySettings must replace the list, not add to it.
    kvsdl::LoadDisplaySettings(path, &problems);
    EXPECT_EQ(problems,
              std::vector<std::string>{
                  "larger than a display file can be (100000 bytes); the defaults are used"});
    std::remove(path.c_str());
}

// Also a FIFO nobody writes to or a folder in its place: the start never waits on it.
TEST(DisplaySettingsTest, MissingOversizedOrSpecialFileGivesDefaults) {
    namespace fs = std::filesystem;
    // One path is reused by every step; each step rewrites or removes it before the next.
    const fs::path path = fs::temp_directory_path() / "kv-display-settings-test.ini";
    // A path under a file that does not exist cannot be opened, and loading falls back to the
    // defaults, with windowScale 0 for auto.
    EXPECT_EQ(kvsdl::LoadDisplaySettings((path / "missing").string()).windowScale, 0);
    std::ofstream(path) << "window = 2\n";
    EXPECT_EQ(kvsdl::LoadDisplaySettings(path.string()).windowScale, 2);
    // The valid window line is followed by over 100 KiB, so the whole file is refused and even
    // window = 2 is dropped.
    std::ofstream(path) << "window = 2\n" << std::string(100 * 1024, '#') << "\n";
    EXPECT_EQ(kvsdl::LoadDisplaySettings(path.string()).windowScale, 0);
    fs::remove(path);
    // A FIFO with no writer would block an ordinary open for reading; getting 0 back shows the
    // load returns without waiting.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(kvsdl::LoadDisplaySettings(path.string()).windowScale, 0);
    fs::remove(path);
    // A directory at the path is refused as well.
    fs::create_directory(path);
    EXPECT_EQ(kvsdl::LoadDisplaySettings(path.string()).windowScale, 0);
    fs::remove(path);
}

} // namespace

// Volumes are percentages from 0 to 100, with 100 as the default. The values 101, -5, 1000 and 50%
// with its sign are each rejected and leave 100, and the key matches in any case.
TEST(DisplaySettingsTest, VolumesInPercent) {
    const struct {
        std::string text;
        int music, effects;
    } cases[] = {
        {"", 100, 100},
        {"music_volume = 40\neffects_volume=0\n", 40, 0},
        {"Music_Volume = 100\n", 100, 100},
        {"music_volume = 101\neffects_volume = -5\n", 100, 100},
        {"music_volume = 50%\neffects_volume = 1000\n", 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const kvsdl::DisplaySettings s = kvsdl::ParseDisplaySettings(c.text);
        EXPECT_EQ(s.musicVolume, c.music);
        EXPECT_EQ(s.effectsVolume, c.effects);
    }
}

// UpdateDisplaySettingsText rewrites each known key's first line in place, drops its later repeats
// and keeps every other line in order. Absent keys are appended after them in a fixed order. In
// the second case, Window = auto becomes window = 3 where it stood, the later window = 2 goes, and
// the final "; end" gains a newline before the additions.
TEST(DisplaySettingsTest, WritingChoicesKeepsThePlayersOtherLines) {
    kvsdl::DisplaySettings chosen;
    chosen.windowScale = 3;
    chosen.smoothFill = true;
    chosen.musicVolume = 60;
    chosen.effectsVolume = 25;
    const struct {
        const char* name;
        std::string text, written;
    } cases[] = {
        {"no file", "",
         "window = 3\nfullscreen_fill = smooth\nmusic_volume = 60\neffects_volume = 25\n"
         "replay_bar = hidden\nhud_counters = shown\n"},
        {"comments, the soundfont and an unknown line stay; repeats go",
         "# mine\nWindow = auto\nsoundfont = /x.sf2\nmy_own = 7\nwindow = 2\n; end",
         "# mine\nwindow = 3\nsoundfont = /x.sf2\nmy_own = 7\n; end\nfullscreen_fill = "
         "smooth\nmusic_volume = 60\neffects_volume = 25\nreplay_bar = hidden\nhud_counters = "
         "shown\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = kvsdl::UpdateDisplaySettingsText(c.text, chosen);
        EXPECT_EQ(written, c.written);
        // Reading the written text back must give every choice, so writing and parsing agree on
        // keys and values.
        const kvsdl::DisplaySettings back = kvsdl::ParseDisplaySettings(written);
        EXPECT_EQ(back.windowScale, 3);
        EXPECT_TRUE(back.smoothFill);
        EXPECT_EQ(back.musicVolume, 60);
        EXPECT_EQ(back.effectsVolume, 25);
    }
}

// The replay bar (hidden unless asked for) and the HUD's development counters (shown unless a
// plainer picture is asked for); the game rewrites the bar's line alone when B changes it.
TEST(DisplaySettingsTest, ThePicturesChoices) {
    // Values match in any case, as SHOWN does. A word other than shown or hidden, such as off or
    // maybe, is ignored, so hud_counters keeps its default and the earlier replay_bar = shown
    // stays.
    const struct {
        const char* text;
        bool replayBar, hudCounters;
    } cases[] = {
        {"", false, true},
        {"replay_bar = shown\nhud_counters = hidden\n", true, false},
        {"Replay_Bar=SHOWN\nhud_counters = off\n", true, true}, // only the two words count
        {"replay_bar = shown\nreplay_bar = maybe\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const kvsdl::DisplaySettings s = kvsdl::ParseDisplaySettings(c.text);
        EXPECT_EQ(s.replayBar, c.replayBar);
        EXPECT_EQ(s.hudCounters, c.hudCounters);
    }
    const std::string mine = "# mine\nwindow = 2\nreplay_bar = hidden\nhud_counters = hidden\n";
    // UpdateReplayBarText touches only the replay_bar line and leaves hud_counters = hidden as the
    // player wrote it.
    const std::string shown = kvsdl::UpdateReplayBarText(mine, true);
    EXPECT_EQ(shown, "# mine\nwindow = 2\nreplay_bar = shown\nhud_counters = hidden\n");
    // With no such line it is appended, and a newline is added first when the text does not end in
    // one.
    EXPECT_EQ(kvsdl::UpdateReplayBarText("window = 2", false), "window = 2\nreplay_bar = hidden\n");
}

// The hit box is off unless the file turns it on; written, its line is added once it is on and
// rewritten where the player keeps it.
TEST(DisplaySettingsTest, TheHitBoxSwitch) {
    // on, Yes and 1 all turn it on. A later off wins over an earlier on, and maybe is ignored,
    // leaving the default of off.
    const struct {
        std::string text;
        bool on;
    } read[] = {
        {"", false},
        {"hit_box = on\n", true},
        {"HIT_BOX=Yes", true},
        {"hit_box = 1", true},
        {"hit_box = on\nhit_box = off", false},
        {"hit_box = maybe", false},
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kvsdl::ParseDisplaySettings(c.text).hitBox, c.on);
    }
    kvsdl::DisplaySettings chosen;
    // While off and with no line in the text, nothing is written for it.
    EXPECT_EQ(kvsdl::UpdateDisplaySettingsText("", chosen).find("hit_box"), std::string::npos);
    // An existing line is kept and rewritten to the current choice, even when that choice is off.
    EXPECT_NE(kvsdl::UpdateDisplaySettingsText("hit_box = on\n", chosen).find("hit_box = off"),
              std::string::npos);
    chosen.hitBox = true;
    // Once on, a line is added and reads back as on.
    EXPECT_TRUE(kvsdl::ParseDisplaySettings(kvsdl::UpdateDisplaySettingsText("", chosen)).hitBox);
}
