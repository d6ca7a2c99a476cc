// The picture decoder's limits: a picture larger than any sheet is refused as invalid (481) from
// its header, before its pixels are allocated.
#include "base/bitmap.h"
#include "base/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A complete, valid 1-bit picture (black and white palette, every pixel white).
std::vector<uint8_t> OneBitPicture(int32_t width, int32_t height) {
    const uint32_t stride = ((static_cast<uint32_t>(width) + 31) / 32) * 4;
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    const uint32_t offset = 14 + 40 + 8;
    std::vector<uint8_t> b(offset + static_cast<size_t>(stride) * rows, 0xFF);
    std::fill(b.begin(), b.begin() + offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;                    // planes
    b[28] = 1;                    // bits per pixel
    b[58] = b[59] = b[60] = 0xFF; // palette entry 1: white
    return b;
}

TEST(BitmapTest, PicturesLargerThanAnySheetAreInvalid) {
    const fs::path dir =
        fs::temp_directory_path() / ("kvbitmap-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const struct {
        int32_t width, height;
        bool valid;
    } cases[] = {
        {648, 1040, true}, {2048, 2048, true}, {2048, -2048, true}, {2049, 16, false},
        {16, 2049, false}, {16, -2049, false}, {4096, 4096, false}, {16384, 16384, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const fs::path path = dir / "picture.bmp";
        const std::vector<uint8_t> bytes = OneBitPicture(c.width, c.height);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        try {
            const Bitmap bmp = LoadBitmapFile(path.string());
            EXPECT_TRUE(c.valid);
            EXPECT_EQ(bmp.width, c.width);
            EXPECT_EQ(bmp.height, std::abs(c.height));
            EXPECT_EQ(bmp.pixels.back(), 0xFFFFFFu);
        } catch (const KvError& e) {
            EXPECT_FALSE(c.valid);
            EXPECT_EQ(e.Number(), kErrInvalidPicture);
        }
        if (!c.valid) {
            // The same bytes handed to the decoder directly are refused the same way.
            EXPECT_THROW(DecodeBitmap(bytes), KvError);
        }
    }
    fs::remove_all(dir);
}

} // namespace
