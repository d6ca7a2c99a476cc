#include "images/bmp.h"
#include "images/cells.h"
#include "images/images.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// One generation shared by the tests: drawing every sheet is the slow part.
class ImagesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() /
                            ("kv_images_test_" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        assetgen::WriteImages(*dir_);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    static fs::path Image(const std::string& name) { return *dir_ / "image" / name; }
    static fs::path* dir_;
};
fs::path* ImagesTest::dir_ = nullptr;

// The 42 names the game loads, as it spells them.
const char* const kNames[] = {
    "boss1.bmp",  "boss2.bmp",  "boss3.bmp",  "emshot.bmp", "emshot_m.bmp", "enemy1.bmp",
    "enemy2.bmp", "enemy3.bmp", "enemy6.bmp", "enemy7.bmp", "enemy8.bmp",   "enemy9.bmp",
    "enemya.bmp", "enemyb.bmp", "enemyc.bmp", "enemyd.bmp", "enemye.bmp",   "explosion.bmp",
    "font.bmp",   "number.bmp", "parts1.bmp", "parts2.bmp", "parts3.bmp",   "parts4.bmp",
    "parts5.bmp", "rock1.bmp",  "title.bmp",  "title2.bmp", "w01.bmp",      "w02.bmp",
    "w03.bmp",    "w04.bmp",    "w05.bmp",    "w06.bmp",    "w07.bmp",      "w08.bmp",
    "w09.bmp",    "w10.bmp",    "w11.bmp",    "w12.bmp",    "w13.bmp",      "w14.bmp"};

TEST_F(ImagesTest, EveryPictureIsAnUncompressed24BitBmp) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = Slurp(Image(name));
        ASSERT_GE(bytes.size(), 54u);
        uint32_t infoSize, compression;
        uint16_t bits;
        int32_t width, height;
        std::memcpy(&infoSize, &bytes[14], 4);
        std::memcpy(&width, &bytes[18], 4);
        std::memcpy(&height, &bytes[22], 4);
        std::memcpy(&bits, &bytes[28], 2);
        std::memcpy(&compression, &bytes[30], 4);
        EXPECT_EQ(infoSize, 40u);
        EXPECT_EQ(bits, 24);
        EXPECT_EQ(compression, 0u);
        EXPECT_GT(height, 0) << "rows are stored bottom-up";
        const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(bytes.size(), 54 + rowBytes * height);
        EXPECT_NO_THROW(assetgen::ReadBmp24(Image(name)));
    }
}

TEST_F(ImagesTest, EveryNamedCellLiesInsideItsSheetAndShowsSomething) {
    std::map<std::string, assetgen::Bitmap> sheets;
    for (const assetgen::Cell& c : assetgen::AllCells()) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.what);
        auto it = sheets.find(c.file);
        if (it == sheets.end())
            it = sheets.emplace(c.file, assetgen::ReadBmp24(Image(c.file))).first;
        const assetgen::Bitmap& bmp = it->second;
        ASSERT_GE(c.x, 0);
        ASSERT_GE(c.y, 0);
        ASSERT_LE(c.x + c.w, bmp.width);
        ASSERT_LE(c.y + c.h, bmp.height);
        if (c.blank || c.shadowed) continue;
        bool lit = false;
        for (int y = c.y; y < c.y + c.h && !lit; ++y)
            for (int x = c.x; x < c.x + c.w && !lit; ++x)
                lit = bmp.At(x, y) != 0;
        EXPECT_TRUE(lit) << "cell is all black";
    }
}

TEST_F(ImagesTest, CellsTakenFromTheGameLieWhereItReadsThem) {
    // A few places read straight off the drawing code, against the shared cell table.
    struct Expect {
        const char* file;
        const char* what;
        int x, y, w, h;
    };
    const Expect expected[] = {
        {"title.bmp", "star 0", 444, 304, 16, 16},
        {"title.bmp", "cursor 0", 480, 208, 48, 48},
        {"title.bmp", "ship bank frame 6", 384, 257, 64, 64},
        {"font.bmp", "glyph 33", 72, 72, 24, 24},  // 'A'
        {"font.bmp", "glyph 94", 96, 216, 24, 24}, // '~'
        {"title2.bmp", "danger sign (_dg) 0", 0, 92, 192, 80},
        {"enemy1.bmp", "type 3 frame 9", 48, 385, 48, 48},
        {"explosion.bmp", "effect 2 (large fireball) 6", 96, 96, 96, 96},
        {"enemy1.bmp", "type 1 heading 35", 240, 288, 48, 48},
        {"enemy8.bmp", "type 117 (plain, mirrored) 1", 321, 248, 128, 232},
    };
    const std::vector<assetgen::Cell> cells = assetgen::AllCells();
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.what);
        bool found = false;
        for (const assetgen::Cell& c : cells) {
            if (c.file != std::string(e.file) || c.what != e.what) continue;
            found = true;
            EXPECT_EQ(c.x, e.x);
            EXPECT_EQ(c.y, e.y);
            EXPECT_EQ(c.w, e.w);
            EXPECT_EQ(c.h, e.h);
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(ImagesTest, LetterAIsDrawnInItsFontCell) {
    const assetgen::Bitmap font = assetgen::ReadBmp24(Image("font.bmp"));
    int lit = 0;
    for (int y = 72; y < 96; ++y)
        for (int x = 72; x < 96; ++x)
            lit += font.At(x, y) != 0;
    EXPECT_GT(lit, 40);
}

TEST_F(ImagesTest, OpaqueWallsHaveNoTransparentPixel) {
    for (const char* name : {"w13.bmp", "w14.bmp"}) {
        const assetgen::Bitmap bmp = assetgen::ReadBmp24(Image(name));
        for (uint32_t p : bmp.pixels)
            ASSERT_NE(p, 0u) << name;
    }
}

TEST_F(ImagesTest, SeeThroughWallsShowSpaceAndChainIntoEachOther) {
    // A wall is placed right above another (or itself): the top row of one meets the bottom row
    // of the next. All see-through walls share one outline at both rows so any pair joins.
    auto outline = [](const assetgen::Bitmap& bmp, int y) {
        std::vector<bool> solid(bmp.width);
        for (int x = 0; x < bmp.width; ++x)
            solid[x] = bmp.At(x, y) != 0;
        return solid;
    };
    const assetgen::Bitmap first = assetgen::ReadBmp24(Image("w01.bmp"));
    const std::vector<bool> seam = outline(first, 0);
    for (int n = 1; n <= 12; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "w%02d.bmp", n);
        SCOPED_TRACE(name);
        const assetgen::Bitmap bmp = assetgen::ReadBmp24(Image(name));
        EXPECT_EQ(bmp.At(320, 120), 0u) << "the middle of a wall is open space";
        EXPECT_EQ(outline(bmp, 0), seam);
        EXPECT_EQ(outline(bmp, bmp.height - 1), seam);
    }
}

TEST_F(ImagesTest, SheetsKeepTheSizesTheGameReadsThemAt) {
    // The game blits from fixed places on sheets of these sizes; a sheet that changed size would
    // move or clip what it reads.
    struct Size {
        const char* name;
        int width, height;
    };
    const Size sizes[] = {
        {"boss1.bmp", 432, 452},  {"boss2.bmp", 384, 704},    {"boss3.bmp", 560, 80},
        {"emshot.bmp", 648, 340}, {"emshot_m.bmp", 648, 340}, {"enemy1.bmp", 580, 436},
        {"enemy2.bmp", 432, 336}, {"enemy3.bmp", 384, 384},   {"enemy6.bmp", 432, 388},
        {"enemy7.bmp", 576, 480}, {"enemy8.bmp", 624, 484},   {"enemy9.bmp", 608, 432},
        {"enemya.bmp", 576, 704}, {"enemyb.bmp", 640, 720},   {"enemyc.bmp", 320, 1040},
        {"enemyd.bmp", 160, 480}, {"enemye.bmp", 384, 256},   {"explosion.bmp", 576, 196},
        {"font.bmp", 240, 240},   {"number.bmp", 240, 24},    {"parts1.bmp", 480, 484},
        {"parts2.bmp", 560, 540}, {"parts3.bmp", 576, 576},   {"parts4.bmp", 576, 576},
        {"parts5.bmp", 576, 576}, {"rock1.bmp", 512, 96},     {"title.bmp", 640, 480},
        {"title2.bmp", 480, 520},
    };
    for (const Size& s : sizes) {
        const assetgen::Bitmap bmp = assetgen::ReadBmp24(Image(s.name));
        EXPECT_EQ(bmp.width, s.width) << s.name;
        EXPECT_EQ(bmp.height, s.height) << s.name;
    }
    for (int n = 1; n <= 14; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "w%02d.bmp", n);
        const assetgen::Bitmap bmp = assetgen::ReadBmp24(Image(name));
        EXPECT_EQ(bmp.width, 640) << name;
        EXPECT_EQ(bmp.height, 480) << name;
    }
}

TEST_F(ImagesTest, EffectAndTextCellsLieWhereTheDrawingRulesReadThem) {
    // Every cell of the effect sheet, the font and the digits, worked out from the rules the game
    // draws them by, against the shared cell table.
    struct Rule {
        const char* file;
        std::string what;
        int x, y, size;
    };
    std::vector<Rule> rules;
    for (int f = 0; f < 7; ++f) {
        rules.push_back({"explosion.bmp", "effect 0 (small fireball) " + std::to_string(f),
                         192 + 24 * f, 144, 24});
        rules.push_back(
            {"explosion.bmp", "effect 1 (fireball) " + std::to_string(f), 192 + 48 * f, 96, 48});
        rules.push_back({"explosion.bmp", "effect 2 (large fireball) " + std::to_string(f),
                         f <= 5 ? 96 * f : 96 * (f - 5), f <= 5 ? 0 : 96, 96});
    }
    for (int f = 0; f < 5; ++f) {
        rules.push_back(
            {"explosion.bmp", "effect 3 (puff) " + std::to_string(f), 192 + 24 * f, 170, 24});
        rules.push_back({"explosion.bmp", "effect 4 (shot vanishing) " + std::to_string(f),
                         336 + 24 * f, 170, 24});
    }
    for (int m = 0; m < 95; ++m)
        rules.push_back(
            {"font.bmp", "glyph " + std::to_string(m), 24 * (m % 10), 24 * (m / 10), 24});
    for (int d = 0; d < 10; ++d)
        rules.push_back({"number.bmp", "digit " + std::to_string(d), 24 * d, 0, 24});
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 8; ++f)
            rules.push_back({"title.bmp", "spark (row = kind) " + std::to_string(k * 8 + f),
                             464 + 16 * f, 288 + 16 * k, 16});
    for (int f = 0; f < 10; ++f)
        rules.push_back(
            {"title2.bmp", "graze spark frame " + std::to_string(f), 256 + 16 * f, 124, 16});
    const std::vector<assetgen::Cell> cells = assetgen::AllCells();
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.what);
        const auto it = std::find_if(cells.begin(), cells.end(), [&](const assetgen::Cell& c) {
            return c.file == std::string(r.file) && c.what == r.what;
        });
        ASSERT_NE(it, cells.end());
        EXPECT_EQ(it->x, r.x);
        EXPECT_EQ(it->y, r.y);
        EXPECT_EQ(it->w, r.size);
        EXPECT_EQ(it->h, r.size);
    }
}

namespace {

double Channels(uint32_t p, int i) {
    return (p >> (16 - 8 * i)) & 255;
}

// Mean difference per colour channel between two rows, 0..255.
double RowDifference(const assetgen::Bitmap& bmp, int a, int b) {
    double sum = 0;
    for (int x = 0; x < bmp.width; ++x)
        for (int i = 0; i < 3; ++i)
            sum += std::fabs(Channels(bmp.At(x, a), i) - Channels(bmp.At(x, b), i));
    return sum / (3.0 * bmp.width);
}

} // namespace

TEST_F(ImagesTest, WallsTileWithoutAVisibleSeam) {
    // A wall is drawn right above itself, so its last row meets its first row. Across that seam
    // the picture must change no more than it does between neighbouring rows inside it.
    for (int n = 1; n <= 14; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "w%02d.bmp", n);
        SCOPED_TRACE(name);
        const assetgen::Bitmap bmp = assetgen::ReadBmp24(Image(name));
        std::vector<double> inside;
        for (int y = 1; y < bmp.height; ++y)
            inside.push_back(RowDifference(bmp, y - 1, y));
        std::sort(inside.begin(), inside.end());
        const double typical = inside[inside.size() * 9 / 10];
        const double seam = RowDifference(bmp, bmp.height - 1, 0);
        EXPECT_LT(seam, 12.0);
        EXPECT_LE(seam, typical + 1.0);
    }
}

TEST_F(ImagesTest, WallsHaveDistinctLayouts) {
    // Fourteen pictures, no two of which are one layout in other colours: compare where each is
    // solid (not the colour key) with every other.
    std::vector<std::vector<bool>> solid;
    for (int n = 1; n <= 12; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "w%02d.bmp", n);
        const assetgen::Bitmap bmp = assetgen::ReadBmp24(Image(name));
        std::vector<bool> s(bmp.pixels.size());
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = bmp.pixels[i] != 0;
        solid.push_back(std::move(s));
    }
    for (size_t a = 0; a < solid.size(); ++a) {
        for (size_t b = a + 1; b < solid.size(); ++b) {
            size_t differ = 0;
            for (size_t i = 0; i < solid[a].size(); ++i)
                differ += solid[a][i] != solid[b][i];
            EXPECT_GT(differ, solid[a].size() / 50) << "w" << a + 1 << " and w" << b + 1;
        }
    }
}

namespace {

struct Lit {
    int count = 0;
    double brightest = 0; // highest channel of the brightest pixel, 0..255
    double peakLuma = 0;
    double meanLuma = 0;
    double hue = 0; // of the summed colour of the lit pixels, degrees
};

Lit Measure(const assetgen::Bitmap& bmp, int x0, int y0, int w, int h) {
    Lit l;
    double r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = bmp.At(x, y);
            if (p == 0) continue;
            const double pr = Channels(p, 0), pg = Channels(p, 1), pb = Channels(p, 2);
            ++l.count;
            l.brightest = std::max({l.brightest, pr, pg, pb});
            const double luma = 0.299 * pr + 0.587 * pg + 0.114 * pb;
            l.peakLuma = std::max(l.peakLuma, luma);
            l.meanLuma += luma;
            r += pr;
            g += pg;
            b += pb;
        }
    }
    if (l.count) l.meanLuma /= l.count;
    l.hue = std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI;
    if (l.hue < 0) l.hue += 360;
    return l;
}

double HueGap(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

} // namespace

TEST_F(ImagesTest, ShotsStarsSparksAndBulletsAreSetApart) {
    const assetgen::Bitmap title = assetgen::ReadBmp24(Image("title.bmp"));
    const assetgen::Bitmap shots = assetgen::ReadBmp24(Image("emshot.bmp"));
    const assetgen::Bitmap font = assetgen::ReadBmp24(Image("font.bmp"));
    const Lit star = Measure(title, 444, 304, 16, 16);
    const Lit shot = Measure(title, 449 + 2 * 32, 257, 32, 32); // the straight-up shot
    const Lit sparks = Measure(title, 464, 288, 128, 48);
    const Lit letters = Measure(font, 0, 0, 240, 240);
    ASSERT_GT(star.count, 0);
    ASSERT_GT(shot.count, 0);
    // The stars stay dim and small: behind everything else.
    EXPECT_LT(star.brightest, 190);
    EXPECT_LT(star.count, 20);
    // The enemy bullets are the brightest things; the player's own shots (every frame of the
    // volley), the sparks and the pop-up letters all sit below every kind of bullet.
    struct Bullet {
        const char* what;
        int x, y, size;
    };
    for (const Bullet& b : {Bullet{"small", 0, 0, 16}, Bullet{"large", 0, 97, 32},
                            Bullet{"needle", 321, 193, 24}, Bullet{"shell", 208, 0, 64}}) {
        SCOPED_TRACE(b.what);
        const Lit l = Measure(shots, b.x, b.y, b.size, b.size);
        EXPECT_GE(l.brightest, 250);
        EXPECT_GT(HueGap(l.hue, shot.hue), 60) << "bullet hue " << l.hue << ", shot " << shot.hue;
        for (int f = 0; f < 5; ++f) {
            const Lit own = Measure(title, 449 + f * 32, 257, 32, 32);
            EXPECT_LT(own.peakLuma, l.peakLuma - 50) << "shot frame " << f;
            EXPECT_LT(own.meanLuma, l.meanLuma - 20) << "shot frame " << f;
        }
        EXPECT_LT(sparks.peakLuma, l.peakLuma - 40);
        EXPECT_LT(sparks.meanLuma, l.meanLuma - 20);
        EXPECT_LT(letters.meanLuma, l.meanLuma - 20);
    }
    // Told apart by hue as well: the shots from the stars and the sparks.
    EXPECT_GT(HueGap(shot.hue, sparks.hue), 90);
    EXPECT_GT(HueGap(shot.hue, star.hue), 25);
}

TEST_F(ImagesTest, BulletsWearHuesThatNoEnemyCraftWears) {
    // A bullet must never melt into the craft that fires it: no sheet of craft may put more than
    // a sliver of its strongly coloured paint near the hue of any bullet kind.
    const assetgen::Bitmap shots = assetgen::ReadBmp24(Image("emshot.bmp"));
    struct Kind {
        const char* what;
        int x, y, w, h;
    };
    std::vector<std::pair<const char*, double>> hues;
    for (const Kind& k : {Kind{"small", 0, 0, 160, 96}, Kind{"large", 0, 97, 320, 192},
                          Kind{"shell", 0, 288, 320, 32}, Kind{"needle", 321, 193, 240, 144},
                          Kind{"beam", 177, 0, 32, 64}, Kind{"heavy shell", 208, 0, 64, 64}})
        hues.emplace_back(k.what, Measure(shots, k.x, k.y, k.w, k.h).hue);
    struct Craft {
        std::string file;
        int x = 0, y = 0, w = 0, h = 0; // 0 × 0: the whole sheet
    };
    std::vector<Craft> craft = {{"emshot.bmp", 321, 0, 320, 192}}; // the seeker, type 99
    for (const char* name : kNames) {
        const std::string n = name;
        if (n.rfind("enemy", 0) == 0 || n.rfind("boss", 0) == 0 || n.rfind("parts", 0) == 0 ||
            n.rfind("rock", 0) == 0)
            craft.push_back({n});
    }
    for (const Craft& c : craft) {
        const assetgen::Bitmap bmp = assetgen::ReadBmp24(Image(c.file));
        const int w = c.w ? c.w : bmp.width, h = c.h ? c.h : bmp.height;
        int lit = 0;
        std::vector<int> near(hues.size());
        for (int y = c.y; y < c.y + h; ++y) {
            for (int x = c.x; x < c.x + w; ++x) {
                const uint32_t p = bmp.At(x, y);
                if (p == 0) continue;
                ++lit;
                const double r = Channels(p, 0), g = Channels(p, 1), b = Channels(p, 2);
                const double top = std::max({r, g, b}), low = std::min({r, g, b});
                if (top < 90 || (top - low) < 0.45 * top) continue; // dark or greyish
                const double hue = std::fmod(
                    std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI + 360, 360);
                for (size_t k = 0; k < hues.size(); ++k)
                    near[k] += HueGap(hue, hues[k].second) < 20;
            }
        }
        for (size_t k = 0; k < hues.size(); ++k)
            EXPECT_LT(near[k], lit / 50 + 1)
                << c.file << " wears the " << hues[k].first << " bullet's hue " << hues[k].second
                << ": " << near[k] << " of " << lit << " pixels";
    }
}

namespace {

// CIE lightness L* (0..100) of a 0x00RRGGBB pixel.
double Lightness(uint32_t p) {
    auto lin = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double y =
        0.2126 * lin((p >> 16) & 255) + 0.7152 * lin((p >> 8) & 255) + 0.0722 * lin(p & 255);
    return y > 216.0 / 24389 ? 116 * std::cbrt(y) - 16 : y * 24389.0 / 27;
}

// The opaque pixels of a region split into its edge (next to a see-through pixel of the region)
// and the body within, with their mean lightness.
struct Rim {
    int edge = 0, body = 0;
    double edgeL = 0, bodyL = 0;
};

Rim RimOf(const assetgen::Bitmap& bmp, int x0, int y0, int w, int h) {
    Rim r;
    auto clear = [&](int x, int y) {
        return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h && bmp.At(x, y) == 0;
    };
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = bmp.At(x, y);
            if (p == 0) continue;
            const bool edge =
                clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1);
            (edge ? r.edgeL : r.bodyL) += Lightness(p);
            ++(edge ? r.edge : r.body);
        }
    if (r.edge) r.edgeL /= r.edge;
    if (r.body) r.bodyL /= r.body;
    return r;
}

} // namespace

TEST_F(ImagesTest, EveryEnemyBulletHasARimThatPartsItFromAnyHull) {
    // A bullet crossing a hull of its own lightness or hue (pink and lavender bosses) must still
    // show: its rim is dark where its body is light, so one of the two stands apart from any
    // hull, from the black sky to white metal.
    const assetgen::Bitmap shots = assetgen::ReadBmp24(Image("emshot.bmp"));
    struct Kind {
        const char* what;
        int x, y, w, h;
    };
    for (const Kind& k : {Kind{"small", 0, 0, 160, 96}, Kind{"large", 0, 97, 320, 192},
                          Kind{"shell", 0, 288, 320, 32}, Kind{"needle", 321, 193, 240, 144},
                          Kind{"beam", 177, 0, 32, 64}, Kind{"heavy shell", 208, 0, 64, 64}}) {
        const Rim r = RimOf(shots, k.x, k.y, k.w, k.h);
        std::printf("%-12s rim L* %5.1f (%d px), body L* %5.1f (%d px)\n", k.what, r.edgeL, r.edge,
                    r.bodyL, r.body);
        ASSERT_GT(r.edge, 0) << k.what;
        ASSERT_GT(r.body, 0) << k.what;
        double worst = 100;
        for (int hull = 0; hull <= 100; hull += 5)
            worst = std::min(worst, std::max(std::fabs(r.edgeL - hull), std::fabs(r.bodyL - hull)));
        EXPECT_GE(worst, 30) << k.what << ": some hull's lightness hides both rim and body";
    }
}

namespace {

// Relative luminance (0..1) of a 0x00RRGGBB pixel, and the contrast ratio of two luminances.
double Luminance(uint32_t p) {
    auto lin = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((p >> 16) & 255) + 0.7152 * lin((p >> 8) & 255) + 0.0722 * lin(p & 255);
}
double ContrastRatio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double HueOf(uint32_t p) {
    const double r = Channels(p, 0), g = Channels(p, 1), b = Channels(p, 2);
    return std::fmod(std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI + 360, 360);
}
// Strongly coloured: neither dark nor greyish, so that its hue is what the eye reads.
bool Vivid(uint32_t p) {
    const double r = Channels(p, 0), g = Channels(p, 1), b = Channels(p, 2);
    const double top = std::max({r, g, b}), low = std::min({r, g, b});
    return top >= 90 && top - low >= 0.45 * top;
}

// The spread of a picture's lit pixels along its long and its short axis (standard deviations,
// pixels): a round bullet has them alike, a lance one far above the other.
struct Spread {
    double along = 0, across = 0;
};

Spread SpreadOf(const assetgen::Bitmap& bmp, int x0, int y0, int w, int h) {
    double n = 0, mx = 0, my = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (bmp.At(x, y) != 0) {
                ++n;
                mx += x;
                my += y;
            }
    if (n == 0) return {};
    mx /= n;
    my /= n;
    double xx = 0, yy = 0, xy = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (bmp.At(x, y) != 0) {
                xx += (x - mx) * (x - mx) / n;
                yy += (y - my) * (y - my) / n;
                xy += (x - mx) * (y - my) / n;
            }
    const double mid = (xx + yy) / 2, half = std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    return {std::sqrt(mid + half), std::sqrt(std::max(mid - half, 0.0))};
}

// One cell of every kind of enemy bullet, and the span of all its cells.
struct BulletKind {
    const char* what;
    int x, y, w, h;     // one cell
    int sx, sy, sw, sh; // all its cells
};
const BulletKind kBulletKinds[] = {
    {"small", 0, 0, 16, 16, 0, 0, 160, 96},     {"large", 0, 97, 32, 32, 0, 97, 320, 192},
    {"shell", 0, 288, 32, 32, 0, 288, 320, 32}, {"needle", 321, 193, 24, 24, 321, 193, 240, 144},
    {"beam", 177, 0, 32, 64, 177, 0, 32, 64},   {"heavy shell", 208, 0, 64, 64, 208, 0, 64, 64}};

} // namespace

TEST_F(ImagesTest, ThePlayersShotsAreBrightLancesUnlikeAnyBulletInHueAndShape) {
    // "Faint dots that look like enemy fire": every frame of the volley is a bright lance, long
    // and thin where each bullet is round or broad, in a hue far from every bullet's.
    const assetgen::Bitmap title = assetgen::ReadBmp24(Image("title.bmp"));
    const assetgen::Bitmap shots = assetgen::ReadBmp24(Image("emshot.bmp"));
    for (int f = 0; f < 5; ++f) {
        SCOPED_TRACE("shot frame " + std::to_string(f));
        const int x0 = 449 + 32 * f, y0 = 257;
        const Lit own = Measure(title, x0, y0, 32, 32);
        const Spread shape = SpreadOf(title, x0, y0, 32, 32);
        ASSERT_GT(own.count, 0);
        EXPECT_GE(own.brightest, 250) << "a channel at full strength";
        EXPECT_GE(own.meanLuma, 110) << "bright on the whole, not a faint line";
        EXPECT_GE(shape.along, 4 * shape.across)
            << "a lance: " << shape.along << " along, " << shape.across << " across";
        for (const BulletKind& k : kBulletKinds) {
            const Lit bullet = Measure(shots, k.sx, k.sy, k.sw, k.sh);
            EXPECT_GT(HueGap(own.hue, bullet.hue), 60)
                << k.what << " bullet's hue " << bullet.hue << ", the shot's " << own.hue;
            const Spread b = SpreadOf(shots, k.x, k.y, k.w, k.h);
            EXPECT_TRUE(b.along < 3 * b.across || b.across > 2 * shape.across)
                << k.what << " bullet is as long and thin as a shot: " << b.along << " along, "
                << b.across << " across";
        }
    }
}

TEST_F(ImagesTest, TheShipsOutlineStandsApartFromEveryExplosion) {
    // The ship is found by its outline, an aqua ring all round that no blast and no spark burns
    // in: every frame's outermost ring wears it, and the fire never comes near its hue.
    const assetgen::Bitmap title = assetgen::ReadBmp24(Image("title.bmp"));
    const assetgen::Bitmap exp = assetgen::ReadBmp24(Image("explosion.bmp"));
    double hueX = 0, hueY = 0;
    for (int f = 0; f < 7; ++f) {
        SCOPED_TRACE("ship frame " + std::to_string(f));
        const int x0 = 64 * f, y0 = 257;
        auto clear = [&](int x, int y) {
            return x < 0 || y < 0 || x >= 64 || y >= 64 || title.At(x0 + x, y0 + y) == 0;
        };
        int ring = 0, aqua = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t p = title.At(x0 + x, y0 + y);
                if (p == 0 ||
                    !(clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1)))
                    continue;
                ++ring;
                if (!Vivid(p)) continue;
                const double h = HueOf(p);
                aqua += h >= 170 && h <= 215;
                hueX += std::cos(h * M_PI / 180);
                hueY += std::sin(h * M_PI / 180);
            }
        ASSERT_GT(ring, 40);
        EXPECT_GE(aqua, ring * 95 / 100) << "of the " << ring << " pixels of the outer ring";
    }
    const double outline = std::fmod(std::atan2(hueY, hueX) * 180 / M_PI + 360, 360);
    struct Fire {
        const assetgen::Bitmap* bmp;
        const char* what;
        int x, y, w, h;
    };
    // (The graze sparks are the ship's own, in its colour, and no explosion.)
    for (const Fire& fire : {Fire{&exp, "fireballs and puffs", 0, 0, 576, 196},
                             Fire{&title, "sparks", 464, 288, 128, 48}}) {
        int lit = 0, near = 0;
        for (int y = fire.y; y < fire.y + fire.h; ++y)
            for (int x = fire.x; x < fire.x + fire.w; ++x) {
                const uint32_t p = fire.bmp->At(x, y);
                if (p == 0) continue;
                ++lit;
                near += Vivid(p) && HueGap(HueOf(p), outline) < 45;
            }
        ASSERT_GT(lit, 0) << fire.what;
        EXPECT_LE(near, lit / 100) << fire.what << " wear the outline's hue " << outline;
    }
}

TEST_F(ImagesTest, EveryEnemyBulletKeepsThreeToOneAgainstEveryBossHull) {
    // A bullet over a boss reads by its rim or by its body: against every tone of every boss's
    // hull (the pale stage-3 boss among them) one of the two keeps a contrast ratio of 3:1.
    const assetgen::Bitmap shots = assetgen::ReadBmp24(Image("emshot.bmp"));
    for (const char* hull : {"boss1.bmp", "boss2.bmp", "boss3.bmp"}) {
        const assetgen::Bitmap boss = assetgen::ReadBmp24(Image(hull));
        for (const BulletKind& k : kBulletKinds) {
            // The rim (next to a see-through pixel) and the body within, by mean luminance. The
            // beam's cells join end to end: only its sides are edges.
            double rim = 0, body = 0;
            int rims = 0, bodies = 0;
            auto clear = [&](int x, int y) {
                return x >= k.sx && y >= k.sy && x < k.sx + k.sw && y < k.sy + k.sh &&
                       shots.At(x, y) == 0;
            };
            for (int y = k.sy; y < k.sy + k.sh; ++y)
                for (int x = k.sx; x < k.sx + k.sw; ++x) {
                    const uint32_t p = shots.At(x, y);
                    if (p == 0) continue;
                    const bool edge =
                        clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1);
                    (edge ? rim : body) += Luminance(p);
                    ++(edge ? rims : bodies);
                }
            ASSERT_GT(rims, 0);
            ASSERT_GT(bodies, 0);
            rim /= rims;
            body /= bodies;
            int lit = 0, lost = 0;
            double worst = 100;
            for (const uint32_t p : boss.pixels) {
                if (p == 0) continue;
                ++lit;
                const double h = Luminance(p);
                const double best = std::max(ContrastRatio(rim, h), ContrastRatio(body, h));
                worst = std::min(worst, best);
                lost += best < 3.0;
            }
            ASSERT_GT(lit, 0) << hull;
            EXPECT_EQ(lost, 0) << k.what << " bullet over " << hull << ": " << lost << " of " << lit
                               << " hull pixels below 3:1 (worst " << worst << ":1)";
        }
    }
}

TEST_F(ImagesTest, LettersAndDigitsWearAnOutlineAndAShadow) {
    // Pop-ups pile up ("X 193" over "X 196"): every letter and digit is cut out of what it covers
    // by a dark outline all round and a shadow to the lower right, two pixels deep there.
    const assetgen::Bitmap font = assetgen::ReadBmp24(Image("font.bmp"));
    const assetgen::Bitmap digits = assetgen::ReadBmp24(Image("number.bmp"));
    struct Sheet {
        const assetgen::Bitmap* bmp;
        int first, count, perRow;
    };
    double digitStroke = 0;
    int digitFaces = 0;
    for (const Sheet& sheet : {Sheet{&font, 1, 94, 10}, Sheet{&digits, 0, 10, 10}}) {
        for (int i = sheet.first; i < sheet.first + sheet.count; ++i) {
            const int cx = 24 * (i % sheet.perRow), cy = 24 * (i / sheet.perRow);
            auto at = [&](int x, int y) {
                return x < 0 || y < 0 || x >= 24 || y >= 24 ? 0u : sheet.bmp->At(cx + x, cy + y);
            };
            auto face = [&](int x, int y) { return at(x, y) != 0 && Lightness(at(x, y)) >= 45; };
            int faces = 0, bare = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    if (!face(x, y)) continue;
                    ++faces;
                    for (const auto& [dx, dy] : {std::pair{-1, -1},
                                                 {0, -1},
                                                 {1, -1},
                                                 {-1, 0},
                                                 {1, 0},
                                                 {-1, 1},
                                                 {0, 1},
                                                 {1, 1},
                                                 {2, 2},
                                                 {2, 1},
                                                 {1, 2},
                                                 {2, 0},
                                                 {0, 2}})
                        bare += at(x + dx, y + dy) == 0;
                    if (sheet.bmp != &digits) continue;
                    // The stroke's width here: the shorter of the runs of face across the pixel.
                    int across = 1, down = 1;
                    for (int d = 1; face(x - d, y); ++d)
                        ++across;
                    for (int d = 1; face(x + d, y); ++d)
                        ++across;
                    for (int d = 1; face(x, y - d); ++d)
                        ++down;
                    for (int d = 1; face(x, y + d); ++d)
                        ++down;
                    digitStroke += std::min(across, down);
                    ++digitFaces;
                }
            EXPECT_GT(faces, 0) << "glyph " << i;
            EXPECT_EQ(bare, 0) << (sheet.bmp == &font ? "letter " : "digit ") << i
                               << ": face pixels next to a see-through one";
        }
    }
    // The digits' strokes are slim: the boss timer shows them twice as large over the boss.
    ASSERT_GT(digitFaces, 0);
    std::printf("digits: mean stroke width %.2f pixels\n", digitStroke / digitFaces);
    EXPECT_LE(digitStroke / digitFaces, 3.0) << "mean stroke width of the digits, pixels";
}

TEST_F(ImagesTest, TheBossGaugeIsASlimOutlinedBandAndTheReplayMarkNoPlate) {
    const assetgen::Bitmap title = assetgen::ReadBmp24(Image("title.bmp"));
    const assetgen::Bitmap title2 = assetgen::ReadBmp24(Image("title2.bmp"));
    // The strength bar (352 x 26 at (0, 444)) and the line under it (352 x 2 at (0, 470)).
    std::vector<int> rows;
    for (int y = 444; y < 470; ++y)
        if (title.At(100, y) != 0) rows.push_back(y);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 12u) << "the bar's rows";
    EXPECT_EQ(rows.back() - rows.front() + 1, static_cast<int>(rows.size())) << "one band";
    for (int y : {rows.front(), rows.back()})
        EXPECT_LT(Lightness(title.At(100, y)), 20) << "the band's outline, row " << y;
    EXPECT_GT(Lightness(title.At(100, 470)), 70) << "the line's light row";
    EXPECT_LT(Lightness(title.At(100, 471)), 20) << "the line's dark row";
    // The replay sign (184 x 56 at (144, 390)) and its blinking line (184 x 15 below): marks over
    // the ship's band, not plates that hide it.
    for (const auto& [y0, h] : {std::pair{390, 56}, std::pair{446, 15}}) {
        int opaque = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = 144; x < 144 + 184; ++x)
                opaque += title2.At(x, y) != 0;
        EXPECT_GT(opaque, 0);
        EXPECT_LT(opaque, 184 * h / 4) << "the replay sign's cell at row " << y0;
    }
}

TEST_F(ImagesTest, EachBlastBurnsWhiteHotThenCoolsAndThinsIntoSmoke) {
    // The large fireball, frame by frame: a white-yellow core first; by the end less is drawn and
    // what is left is darker than the fire at its height.
    const assetgen::Bitmap exp = assetgen::ReadBmp24(Image("explosion.bmp"));
    std::vector<Lit> frames;
    for (int f = 0; f < 7; ++f)
        frames.push_back(Measure(exp, f <= 5 ? 96 * f : 96, f <= 5 ? 0 : 96, 96, 96));
    const uint32_t centre = exp.At(48, 48);
    EXPECT_GE(Channels(centre, 0), 240);
    EXPECT_GE(Channels(centre, 1), 200) << "a white-yellow core, not orange";
    int peak = 0;
    for (int f = 1; f < 7; ++f)
        if (frames[f].count > frames[peak].count) peak = f;
    EXPECT_GT(peak, 0) << "the blast swells after its flash";
    EXPECT_LT(frames[6].count, frames[peak].count * 3 / 4) << "the smoke thins";
    for (int f = 1; f < 7; ++f)
        EXPECT_LT(frames[f].meanLuma, frames[f - 1].meanLuma + 1) << "frame " << f << " cools";
    EXPECT_LT(frames[6].meanLuma, 90);
    // The edge is ragged: lit pixels reach out unevenly in different directions.
    const int cx = 96 * 3 + 48, cy = 48;
    std::vector<int> reach;
    for (int a = 0; a < 16; ++a) {
        const double dx = std::cos(a * M_PI / 8), dy = std::sin(a * M_PI / 8);
        int r = 0;
        for (int d = 0; d < 48; ++d)
            if (exp.At(cx + static_cast<int>(std::lround(dx * d)),
                       cy + static_cast<int>(std::lround(dy * d))) != 0)
                r = d;
        reach.push_back(r);
    }
    const auto [lo, hi] = std::minmax_element(reach.begin(), reach.end());
    EXPECT_GE(*hi - *lo, 6) << "the fireball is not a disc";
}

TEST_F(ImagesTest, FontIsMonospacedForTheSixteenPixelPitch) {
    // Text is stepped 16 pixels a character: every glyph, outline included, keeps inside a
    // 16-pixel column centred in its cell, so neighbours never touch and the gaps are even.
    const assetgen::Bitmap font = assetgen::ReadBmp24(Image("font.bmp"));
    for (int m = 1; m < 95; ++m) {
        SCOPED_TRACE(std::string(1, static_cast<char>(32 + m)));
        const int x0 = 24 * (m % 10), y0 = 24 * (m / 10);
        int left = 24, right = -1;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (font.At(x0 + x, y0 + y) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left);
        EXPECT_GE(left, 4);
        EXPECT_LE(right, 19);
        if (std::isupper(32 + m) || std::isdigit(32 + m)) {
            EXPECT_NEAR((left + right) / 2.0, 11.5, 1.5) << "letters share one centre line";
        }
    }
}

TEST_F(ImagesTest, OutputIsTheSameOnEveryRun) {
    const fs::path again =
        fs::temp_directory_path() / ("kv_images_again_" + std::to_string(::getpid()));
    fs::remove_all(again);
    assetgen::WriteImages(again);
    for (const char* name : kNames)
        EXPECT_EQ(Slurp(Image(name)), Slurp(again / "image" / name)) << name;
    fs::remove_all(again);
}

TEST(ContactSheetTest, OnePngPerSheetAtTwiceItsSize) {
    const fs::path dir =
        fs::temp_directory_path() / ("kv_contact_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    assetgen::WriteContactSheets(dir);
    for (const assetgen::SheetInfo& sheet : assetgen::Sheets()) {
        std::string name = sheet.file;
        name.replace(name.size() - 4, 4, ".png");
        SCOPED_TRACE(name);
        const std::vector<uint8_t> png = Slurp(dir / name);
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
        // IHDR: big-endian width and height; a strip for the name sits above the sheet.
        auto be32 = [&](size_t at) {
            return static_cast<uint32_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 |
                   png[at + 3];
        };
        EXPECT_EQ(be32(16), static_cast<uint32_t>(2 * sheet.width));
        EXPECT_GT(be32(20), static_cast<uint32_t>(2 * sheet.height));
    }
    fs::remove_all(dir);
}

TEST(BmpTest, DamagedFilesAreRejectedWithTheirName) {
    const uint32_t pixels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    std::vector<uint8_t> good =
        assetgen::EncodeBmp24(2, 2, reinterpret_cast<const uint8_t*>(pixels), 8);
    const assetgen::Bitmap back = assetgen::DecodeBmp24(good, "ok.bmp");
    EXPECT_EQ(back.At(0, 0), 0x102030u);
    EXPECT_EQ(back.At(1, 1), 0xA0B0C0u);

    std::vector<uint8_t> cut(good.begin(), good.end() - 4);
    std::vector<uint8_t> notBmp = good;
    notBmp[0] = 'X';
    std::vector<uint8_t> eightBit = good;
    eightBit[28] = 8;
    for (const auto& bad : {cut, notBmp, eightBit, std::vector<uint8_t>(10, 0)}) {
        try {
            assetgen::DecodeBmp24(bad, "broken.bmp");
            ADD_FAILURE() << "accepted a damaged file";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("broken.bmp"), std::string::npos);
        }
    }
}

TEST(BmpTest, WriteFailsClearlyWhenTheFolderIsMissing) {
    const uint32_t px = 0xFFFFFFFF;
    EXPECT_THROW(assetgen::WriteBmp24("/nonexistent-dir/x.bmp", 1, 1,
                                      reinterpret_cast<const uint8_t*>(&px), 4),
                 std::runtime_error);
}

} // namespace
