#include "images/bmp.h"
#include "images/cells.h"
#include "images/images.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

TEST_F(ImagesTest, OutputIsTheSameOnEveryRun) {
    const fs::path again =
        fs::temp_directory_path() / ("kv_images_again_" + std::to_string(::getpid()));
    fs::remove_all(again);
    assetgen::WriteImages(again);
    for (const char* name : kNames)
        EXPECT_EQ(Slurp(Image(name)), Slurp(again / "image" / name)) << name;
    fs::remove_all(again);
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
