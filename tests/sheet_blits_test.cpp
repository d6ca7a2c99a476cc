// Sheets are held packed (the runs of pixels that are not the colour key) where that is smaller.
// Every copy from them must give the pixels the plain sheets gave: the oracle is the plain copy
// loop (plain_blits.h), run on the same rectangles, clipped at every edge and reaching off the
// sheet.
#include "base/bitmap.h"
#include "base/errors.h"
#include "platform/common/software_surfaces.h"
#include "tests/plain_blits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A 40 x 9 sheet, mostly transparent as sheets are: a transparent row, an opaque row, single
// pixels, runs touching either edge, and a diagonal pattern in the first 13 columns. `hole` is
// the transparent colour, `ink` gives the others.
Bitmap PatternSheet(uint32_t hole, const std::function<uint32_t(int32_t, int32_t)>& ink) {
    Bitmap b;
    b.width = 40;
    b.height = 9;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) {
            bool opaque = x < 13 && (x * 7 + y * 3) % 5 < 2;
            if (y == 0) opaque = false;
            if (y == 1) opaque = true;
            if (y == 2) opaque = x % 2 == 1 && x < 13;
            if (y == 3) opaque = x < 4 || x > 35;
            b.pixels.push_back(opaque ? ink(x, y) : hole);
        }
    return b;
}

uint32_t Ink(int32_t x, int32_t y) {
    return 0x100000u * static_cast<uint32_t>(y + 1) + 0x100u * static_cast<uint32_t>(x) + 7;
}

struct Case {
    std::string name;
    Bitmap picture; // what the sheet is created from
    int32_t width, height;
    bool keyed;
    int32_t colourRef; // the key as the game passes it (0x00BBGGRR)
    bool packed;       // the form the sheet should end in
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const Bitmap mostlyBlack = PatternSheet(0, Ink);
    cases.push_back({"keyed black, made plain", mostlyBlack, 40, 9, true, 0, true});
    cases.push_back({"keyed black, made packed", PackBitmap(mostlyBlack, 0), 40, 9, true, 0, true});
    cases.push_back({"unkeyed, made packed", PackBitmap(mostlyBlack, 0), 40, 9, false, 0, true});
    cases.push_back({"unkeyed, made plain", mostlyBlack, 40, 9, false, 0, false});
    // Black is opaque on a sheet keyed magenta, and packing around black would lose that.
    const Bitmap magenta = PatternSheet(
        0xFF00FF, [](int32_t x, int32_t y) { return (x + y) % 3 == 0 ? 0u : Ink(x, y); });
    cases.push_back({"keyed magenta, made plain", magenta, 40, 9, true, 0xFF00FF, true});
    cases.push_back({"keyed magenta, made packed around black", PackBitmap(magenta, 0), 40, 9, true,
                     0xFF00FF, true});
    // Hardly a transparent pixel: the runs would cost more than the pixels.
    Bitmap solid = mostlyBlack;
    for (uint32_t& p : solid.pixels)
        p = p ? p : 0x123456;
    solid.pixels[20] = 0;
    cases.push_back({"keyed black, nearly opaque", solid, 40, 9, true, 0, false});
    // A sheet of another size than its picture is cropped or padded with black.
    cases.push_back(
        {"packed, cropped to its dense corner", PackBitmap(mostlyBlack, 0), 10, 6, true, 0, false});
    cases.push_back({"packed, padded", PackBitmap(mostlyBlack, 0), 47, 12, true, 0, true});
    return cases;
}

// The plain sheet the oracle copies from, made as the plain surfaces made it.
PlainSheet ReferenceSheet(const Case& c) {
    const Bitmap plain = UnpackBitmap(c.picture);
    PlainSheet s;
    s.width = c.width;
    s.height = c.height;
    s.pixels.assign(static_cast<size_t>(c.width) * c.height, 0);
    for (int32_t y = 0; y < std::min(c.height, plain.height); ++y)
        for (int32_t x = 0; x < std::min(c.width, plain.width); ++x)
            s.pixels[static_cast<size_t>(y) * c.width + x] =
                plain.pixels[static_cast<size_t>(y) * plain.width + x];
    s.keyed = c.keyed;
    s.key = ColourRefToRgb(c.colourRef);
    return s;
}

// The back buffer and its copy start the same and not black, so that transparent pixels show.
struct Pair {
    SoftwareSurfaces surfaces;
    PlainSheet reference;
    PlainSheet sheet;

    explicit Pair(const Case& c) {
        surfaces.Open();
        surfaces.CreateSprite(5, &c.picture, c.width, c.height);
        if (c.keyed) surfaces.SetColorKey(5, c.colourRef);
        sheet = ReferenceSheet(c);
        reference.width = 640;
        reference.height = 480;
        reference.pixels.resize(640 * 480);
        for (size_t i = 0; i < reference.pixels.size(); ++i)
            reference.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        std::copy(reference.pixels.begin(), reference.pixels.end(), surfaces.BackPixels());
    }
    bool Same() const { return surfaces.BackBuffer().pixels == reference.pixels; }
};

TEST(SheetBlits, EachSheetIsHeldInItsSmallerFormAndReadsBackExactly) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Pair p(c);
        const Surface& s = p.surfaces.Get(5);
        EXPECT_EQ(s.Packed(), c.packed);
        EXPECT_EQ(s.keyed, c.keyed);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        if (s.Packed() && s.keyed) {
            EXPECT_EQ(s.background, s.key) << "packed around its key";
        }
        EXPECT_EQ(UnpackBitmap(s).pixels, p.sheet.pixels);
    }
}

TEST(SheetBlits, CopiesMatchThePlainLoopAtEveryEdge) {
    const int32_t xs[] = {-20, -3, 0, 630, 638};
    const int32_t ys[] = {-12, 0, 475};
    const int32_t sxs[] = {-15, -1, 0, 4, 12, 36, 39, 45};
    const int32_t sys[] = {-10, 0, 3, 8, 20};
    const struct { int32_t w, h; } sizes[] = {{1, 1}, {5, 4}, {40, 9}, {60, 30}, {0, 3}, {6, -1}};
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Pair p(c);
        for (int32_t x : xs)
            for (int32_t y : ys)
                for (int32_t sx : sxs)
                    for (int32_t sy : sys)
                        for (const auto& size : sizes) {
                            p.surfaces.BitBlt(0, x, y, size.w, size.h, 5, sx, sy);
                            PlainBitBlt(p.reference, x, y, size.w, size.h, p.sheet, sx, sy);
                            ASSERT_TRUE(p.Same())
                                << "BitBlt to (" << x << ", " << y << ") " << size.w << " x "
                                << size.h << " from (" << sx << ", " << sy << ")";
                        }
    }
}

TEST(SheetBlits, StretchedCopiesMatchThePlainLoop) {
    const struct {
        int32_t x, y, w, h;
    } dests[] = {{-7, -5, 30, 20}, {620, 470, 40, 30}, {100, 100, 26, 18},
                 {5, 5, 6, 4},     {0, 0, 640, 480},   {300, 200, 1, 1}};
    const struct {
        int32_t sx, sy, sw, sh;
    } sources[] = {{0, 0, 40, 9}, {-4, -3, 40, 9}, {5, 2, 40, 20},
                   {12, 8, 1, 1}, {33, 1, 4, 3},   {-30, -30, 10, 10},
                   {40, 0, 5, 5}, {0, -9, 3, 9},   {3, 3, 0, 4}};
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Pair p(c);
        for (const auto& d : dests)
            for (const auto& s : sources) {
                p.surfaces.StretchBlt(0, d.x, d.y, d.w, d.h, 5, s.sx, s.sy, s.sw, s.sh);
                PlainStretchBlt(p.reference, d.x, d.y, d.w, d.h, p.sheet, s.sx, s.sy, s.sw, s.sh);
                ASSERT_TRUE(p.Same())
                    << "StretchBlt to (" << d.x << ", " << d.y << ") " << d.w << " x " << d.h
                    << " from (" << s.sx << ", " << s.sy << ") " << s.sw << " x " << s.sh;
            }
    }
}

TEST(SheetBlits, ASheetThatTakesItsPictureEqualsOneMadeFromACopy) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        SoftwareSurfaces copied, taken;
        copied.Open();
        taken.Open();
        copied.CreateSprite(5, &c.picture, c.width, c.height);
        Bitmap picture = c.picture;
        taken.CreateSprite(5, std::move(picture), c.width, c.height); // crops or pads when sized so
        EXPECT_TRUE(picture.Empty());
        const Surface& a = copied.Get(5);
        const Surface& b = taken.Get(5);
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
        EXPECT_EQ(b.pixels, a.pixels);
        EXPECT_EQ(b.rowRuns, a.rowRuns);
        EXPECT_EQ(b.background, a.background);
        ASSERT_EQ(b.runs.size(), a.runs.size());
        for (size_t i = 0; i < a.runs.size(); ++i)
            EXPECT_TRUE(b.runs[i].x == a.runs[i].x && b.runs[i].length == a.runs[i].length &&
                        b.runs[i].at == a.runs[i].at);
    }
    SoftwareSurfaces surfaces;
    surfaces.Open();
    EXPECT_THROW(surfaces.CreateSprite(0, Bitmap{}, 4, 4), KvError);
}

TEST(SheetBlits, APackedSheetDrawnIntoBecomesPlainAndKeepsItsPixels) {
    const Case into = Cases()[2]; // unkeyed, packed
    const Case from = Cases()[0]; // keyed black
    Pair p(into);
    p.surfaces.CreateSprite(6, &from.picture, from.width, from.height);
    p.surfaces.SetColorKey(6, 0);
    PlainSheet ref = p.sheet;
    const PlainSheet fromRef = ReferenceSheet(from);
    p.surfaces.BitBlt(5, 3, -2, 40, 9, 6, 1, 0);
    PlainBitBlt(ref, 3, -2, 40, 9, fromRef, 1, 0);
    p.surfaces.StretchBlt(5, -1, 4, 7, 7, 6, 0, 0, 40, 9);
    PlainStretchBlt(ref, -1, 4, 7, 7, fromRef, 0, 0, 40, 9);
    EXPECT_FALSE(p.surfaces.Get(5).Packed());
    EXPECT_EQ(p.surfaces.Get(5).pixels, ref.pixels);
    p.surfaces.BitBlt(0, 610, 1, 40, 9, 5, 0, 0);
    PlainBitBlt(p.reference, 610, 1, 40, 9, ref, 0, 0);
    EXPECT_TRUE(p.Same());
}

TEST(SheetBlits, ASeeThroughCopyMixesItsPixelsOverWhatLiesBelowInEveryForm) {
    // Every form of sheet, copied and stretched at an opacity: each drawn pixel is the mix of the
    // sheet's and the one below, each pixel of the key or outside the copy stays as it was; at
    // opacity 0 or out of range it is the plain copy.
    const uint32_t below = 0x204060;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (const int32_t opacity : {0, 1, 96, 255, 256, -5}) {
            SCOPED_TRACE(opacity);
            Pair p(c);
            const PlainSheet sheet = p.sheet;
            for (const bool stretched : {false, true}) {
                std::fill(p.reference.pixels.begin(), p.reference.pixels.end(), below);
                p.surfaces.Clear();
                uint32_t* back = p.surfaces.BackPixels();
                std::fill_n(back, 640 * 480, below);
                // The oracle: the plain copy into a black buffer says which pixels are drawn.
                PlainSheet drawn = p.reference;
                std::fill(drawn.pixels.begin(), drawn.pixels.end(), 0xFF000000u);
                if (stretched) {
                    p.surfaces.StretchBlt(0, 5, -3, 60, 20, 5, 2, 1, 30, 8, opacity);
                    PlainStretchBlt(drawn, 5, -3, 60, 20, sheet, 2, 1, 30, 8);
                } else {
                    p.surfaces.BitBlt(0, -4, 2, 40, 9, 5, 0, 0, opacity);
                    PlainBitBlt(drawn, -4, 2, 40, 9, sheet, 0, 0);
                }
                const bool mixes = opacity >= 1 && opacity <= 255;
                for (size_t i = 0; i < drawn.pixels.size(); ++i) {
                    const uint32_t want =
                        drawn.pixels[i] == 0xFF000000u ? below
                        : mixes ? MixPixel(below, drawn.pixels[i], static_cast<uint32_t>(opacity))
                                : drawn.pixels[i];
                    ASSERT_EQ(back[i], want) << "pixel " << i % 640 << ", " << i / 640
                                             << (stretched ? " stretched" : " copied");
                }
            }
        }
    }
    // The mix itself: white over black at half is mid grey, at 255 nearly white, per channel.
    EXPECT_EQ(MixPixel(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
    EXPECT_EQ(MixPixel(0x000000, 0xFFFFFF, 255), 0xFEFEFEu);
    EXPECT_EQ(MixPixel(0xFF0000, 0x0000FF, 64), 0xBF003Fu);
}

TEST(SheetBlits, ASheetTooWideForRunsStaysPlain) {
    Bitmap wide;
    wide.width = 70000;
    wide.height = 1;
    wide.pixels.assign(70000, 0);
    wide.pixels[69990] = 0x00FF00;
    SoftwareSurfaces surfaces;
    surfaces.Open();
    surfaces.CreateSprite(5, &wide, wide.width, wide.height);
    surfaces.SetColorKey(5, 0);
    EXPECT_FALSE(surfaces.Get(5).Packed());
    surfaces.BitBlt(0, 0, 0, 20, 1, 5, 69980, 0);
    EXPECT_EQ(surfaces.BackBuffer().pixels[10], 0x00FF00u);
}

// BMP files of the kinds the decoder reads, with black as most of the picture.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, int bpp, bool topDown,
                         const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const uint32_t paletteBytes = bpp <= 8 ? 4 * static_cast<uint32_t>(palette.size()) : 0;
    const uint32_t stride = ((static_cast<uint32_t>(width) * bpp + 31) / 32) * 4;
    const uint32_t offset = 54 + paletteBytes;
    std::vector<uint8_t> b(offset + stride * static_cast<uint32_t>(height), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(topDown ? -height : height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bpp);
    if (bpp <= 8) put32(46, static_cast<uint32_t>(palette.size()));
    for (size_t i = 0; i < palette.size() && bpp <= 8; ++i)
        put32(54 + 4 * i, palette[i]);
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = offset + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            if (bpp == 24) {
                b[row + 3 * x] = c & 0xFF;
                b[row + 3 * x + 1] = (c >> 8) & 0xFF;
                b[row + 3 * x + 2] = (c >> 16) & 0xFF;
            } else if (bpp == 32) {
                put32(row + 4 * static_cast<size_t>(x), c);
            } else { // a palette index
                const size_t bit = static_cast<size_t>(x) * bpp;
                b[row + bit / 8] |= static_cast<uint8_t>(c << (8 - bpp - bit % 8));
            }
        }
    }
    return b;
}

TEST(SheetBlits, PicturesReadPackedHoldTheDecodedPixels) {
    const auto sparse = [](int32_t x, int32_t y) {
        return (x * 5 + y * 3) % 7 == 0 ? Ink(x, y) : 0u;
    };
    const auto indices = [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((x + y) % 9 < 5 ? 0 : 1 + (x + y) % 3);
    };
    const auto dense = [](int32_t x, int32_t y) { return Ink(x, y); };
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        bool packed;
    } cases[] = {
        {"24 bits, bottom up", Bmp(37, 11, 24, false, sparse), true},
        {"24 bits, top down", Bmp(37, 11, 24, true, sparse), true},
        {"32 bits", Bmp(20, 6, 32, false, sparse), true},
        {"8 bits", Bmp(33, 7, 8, false, indices), true},
        {"4 bits", Bmp(33, 7, 4, true, indices), true},
        {"1 bit", Bmp(70, 5, 1, false, [](int32_t x, int32_t) { return x > 60 ? 1u : 0u; }), true},
        {"no black at all", Bmp(16, 4, 24, false, dense), false},
    };
    PackedPictureReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap plain = DecodeBitmap(c.file);
        const Bitmap packed = reader.Decode(c.file, 0);
        EXPECT_EQ(packed.Packed(), c.packed);
        EXPECT_EQ(packed.width, plain.width);
        EXPECT_EQ(packed.height, plain.height);
        EXPECT_EQ(UnpackBitmap(packed).pixels, plain.pixels);
        // Around another background (black is then a colour like any other).
        EXPECT_EQ(UnpackBitmap(reader.Decode(c.file, Ink(1, 1))).pixels, plain.pixels);
        if (packed.Packed()) { // only what differs from black is stored
            EXPECT_EQ(packed.pixels.size(),
                      plain.pixels.size() - static_cast<size_t>(std::count(
                                                plain.pixels.begin(), plain.pixels.end(), 0u)));
        }
    }
}

TEST(SheetBlits, ADamagedPictureReadPackedIsRefusedAsInvalid) {
    PackedPictureReader reader;
    std::vector<uint8_t> file =
        Bmp(8, 8, 8, false, [](int32_t x, int32_t) { return static_cast<uint32_t>(x % 4); });
    file[46] = 2; // two palette entries, but indices 2 and 3 are used
    const std::vector<uint8_t> truncated(file.begin(), file.end() - 5);
    for (const auto& bytes : {file, truncated}) {
        try {
            reader.Decode(bytes, 0);
            ADD_FAILURE() << "accepted";
        } catch (const KvError& e) {
            EXPECT_EQ(e.Number(), kErrInvalidPicture);
        }
    }
    // The reader goes on to read a good picture after a bad one.
    const Bitmap good = reader.Decode(Bmp(8, 2, 24, false, [](int32_t, int32_t) { return 0u; }), 0);
    EXPECT_EQ(UnpackBitmap(good).pixels, std::vector<uint32_t>(16, 0));
}

} // namespace

// The window is given only the tiles drawn on since the last clear, in this frame or the last: a
// tile left unmarked must be black, whatever the copies (clipped at any edge, stretched, the
// outlines of the hit-box overlay). And the back buffer drawn in a place of another's (the
// window's surface) holds, there and when brought home, exactly what it holds drawn at home.
TEST(SheetBlits, UnmarkedTilesAreBlackAndThePictureIsTheSameWhereverItIsDrawn) {
    const Case keyed = Cases()[0], opaque = Cases()[3];
    SoftwareSurfaces home, moved;
    std::vector<uint32_t> place(640 * 480, 0xABCDEF);
    for (SoftwareSurfaces* s : {&home, &moved}) {
        s->Open();
        s->CreateSprite(5, &keyed.picture, keyed.width, keyed.height);
        s->SetColorKey(5, keyed.colourRef);
        s->CreateSprite(6, &opaque.picture, opaque.width, opaque.height);
    }
    uint32_t seed = 7;
    const auto next = [&seed](int32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int32_t kind = next(12), x = next(720) - 40, y = next(560) - 40;
        const int32_t a = next(90), b = next(60), sx = next(8) - 4, sy = next(4) - 2;
        for (SoftwareSurfaces* s : {&home, &moved}) {
            if (kind == 0)
                s->Clear();
            else if (kind == 1)
                s->StretchBlt(0, x, y, a, b, 6, 1, 2, 20, 7);
            else if (kind == 2)
                s->OutlineBack(x, y, x - 300 + a * 10, y + b, 2, 0xFF);
            else
                s->BitBlt(0, x, y, 40, 9, kind % 2 ? 5 : 6, sx, sy);
        }
        if (step % 37 == 5) moved.PlaceBackBuffer(step % 2 ? place.data() : nullptr);
        ASSERT_EQ(moved.BackBufferElsewhere(), moved.BackPixels() == place.data());
        ASSERT_TRUE(
            std::equal(home.BackPixels(), home.BackPixels() + 640 * 480, moved.BackPixels()));
        ASSERT_TRUE(home.BackInkKnown());
        const std::vector<uint8_t>& ink = home.BackInk();
        int inkedUnmarked = 0;
        for (int32_t i = 0; i < 640 * 480; ++i) {
            const int32_t row = i / 640 / SoftwareSurfaces::kInkTile;
            const int32_t column = i % 640 / SoftwareSurfaces::kInkTile;
            inkedUnmarked +=
                !ink[static_cast<size_t>(row * SoftwareSurfaces::kInkColumns + column)] &&
                home.BackPixels()[i] != 0;
        }
        ASSERT_EQ(inkedUnmarked, 0);
    }
    moved.PlaceBackBuffer(nullptr);
    EXPECT_FALSE(moved.BackBufferElsewhere());
    EXPECT_TRUE(std::equal(home.BackPixels(), home.BackPixels() + 640 * 480, moved.BackPixels()));
    // A place that went without a word is never read again: the back buffer starts black.
    moved.PlaceBackBuffer(place.data());
    moved.LoseBackBufferPlace();
    EXPECT_FALSE(moved.BackBufferElsewhere());
    EXPECT_NE(moved.BackPixels(), place.data());
    EXPECT_TRUE(std::all_of(moved.BackPixels(), moved.BackPixels() + 640 * 480,
                            [](uint32_t p) { return p == 0; }));
    EXPECT_TRUE(moved.BackInkKnown());
}
