// Frames drawn where they changed give the pixels of frames drawn whole, and what they say changed
// covers every pixel that did.
#include "platform/common/frame_drawing.h"

#include "base/bitmap.h"
#include "platform/common/software_surfaces.h"
#include "tests/scattered_sheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Copy {
    int32_t x, y, w, h, src, sx, sy;
};
constexpr int32_t kClearHere = -1; // a Copy from this sheet is a clear

// Draws the same frames twice: held and drawn where they changed, and at once over the whole.
class Twins {
  public:
    Twins() {
        for (SoftwareSurfaces* s : {&held_, &whole_}) {
            s->Open();
            const Bitmap a = PackBitmap(ScatteredSheet(640, 200, 1), 0),
                         b = ScatteredSheet(64, 48, 2);
            s->CreateSprite(1, &a, a.width, a.height);
            s->CreateSprite(2, &b, b.width, b.height);
            s->SetColorKey(1, 0);
            s->SetColorKey(2, 0);
        }
    }

    // One frame; returns whether it was drawn only where it changed.
    bool Frame(bool clear, const std::vector<Copy>& copies, bool sheetChangedBetween = false) {
        const std::vector<uint32_t> before = whole_.BackBuffer().pixels;
        if (clear) {
            drawing_.Clear();
            whole_.Clear();
        }
        for (size_t i = 0; i < copies.size(); ++i) {
            const Copy& c = copies[i];
            if (sheetChangedBetween && i == copies.size() / 2) {
                // A sheet is drawn into in the middle of the frame.
                drawing_.DrawHeld();
                held_.BitBlt(2, 5, 5, 8, 8, 1, 300, 20);
                whole_.BitBlt(2, 5, 5, 8, 8, 1, 300, 20);
            }
            if (c.src == kClearHere) {
                drawing_.Clear();
                whole_.Clear();
                continue;
            }
            drawing_.BitBlt(c.x, c.y, c.w, c.h, c.src, c.sx, c.sy);
            whole_.BitBlt(0, c.x, c.y, c.w, c.h, c.src, c.sx, c.sy);
        }
        const bool partial = drawing_.Finish();
        const std::vector<uint32_t>& after = whole_.BackBuffer().pixels;
        EXPECT_EQ(held_.BackBuffer().pixels, after);
        if (partial) {
            size_t area = 0;
            for (const PictureArea& a : drawing_.Changed())
                area += static_cast<size_t>(a.width) * a.height;
            changedArea_ += area;
            for (size_t i = 0; i < after.size(); ++i) {
                if (before[i] == after[i]) continue;
                const int32_t x = static_cast<int32_t>(i % 640), y = static_cast<int32_t>(i / 640);
                bool inside = false;
                for (const PictureArea& a : drawing_.Changed())
                    inside =
                        inside || (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height);
                EXPECT_TRUE(inside) << "pixel (" << x << ", " << y << ") changed outside";
                if (!inside) break;
            }
        }
        return partial;
    }
    size_t changedArea_ = 0;

  private:
    SoftwareSurfaces held_, whole_;
    FrameDrawing drawing_{held_};
};

// A title: a still picture and lines of text, and stars that drift across it and off its edges.
std::vector<Copy> Title(int frame, int stars) {
    std::vector<Copy> copies = {{0, 0, 640, 200, 1, 0, 0},
                                {150, 230, 340, 30, 1, 10, 100},
                                {55, 440, 600, 16, 1, 0, 180},
                                {90, 230 + 48 * (frame / 30 % 4), 30, 30, 2, 0, 0}};
    for (int i = 0; i < stars; ++i) {
        const int x = (i * 97 + frame * (1 + i % 3) * 2) % 680 - 24;
        const int y = (i * 53 + frame * (i % 2 ? 2 : -2) + 4800) % 520 - 24;
        copies.push_back({x, y, 16, 16, 2, 16 * (i % 4), 0});
    }
    return copies;
}

TEST(FrameDrawing, AStillTitleWithDriftingStarsIsDrawnWhereItChangedAndExactly) {
    Twins t;
    int partial = 0;
    for (int frame = 0; frame < 120; ++frame)
        partial += t.Frame(true, Title(frame, 32));
    // The first frame has nothing to compare with; the cursor moves every 30 frames.
    EXPECT_GE(partial, 115);
    EXPECT_LT(t.changedArea_, 119u * 640 * 480 / 4) << "the stars are a small part of the picture";
}

TEST(FrameDrawing, FramesThatCannotBeComparedAreDrawnWhole) {
    Twins t;
    EXPECT_FALSE(t.Frame(true, Title(0, 32)));
    EXPECT_TRUE(t.Frame(true, Title(1, 32)));
    EXPECT_FALSE(t.Frame(true, Title(2, 31))) << "another number of calls";
    EXPECT_TRUE(t.Frame(true, Title(3, 31)));
    EXPECT_FALSE(t.Frame(false, Title(4, 31))) << "no clear: drawn over the last frame";
    EXPECT_FALSE(t.Frame(true, Title(5, 31))) << "the last frame was not one to compare with";
    EXPECT_TRUE(t.Frame(true, Title(6, 31)));
    EXPECT_FALSE(t.Frame(true, Title(7, 31), true)) << "a sheet changed in the frame";
    EXPECT_FALSE(t.Frame(true, Title(8, 31))) << "and the frame after it";
    EXPECT_TRUE(t.Frame(true, Title(9, 31)));
    // Stars everywhere at once: past half the picture it is drawn whole.
    EXPECT_FALSE(t.Frame(true, Title(10, 600)));
    EXPECT_FALSE(t.Frame(true, Title(11, 600)));
    EXPECT_FALSE(t.Frame(true, {})) << "a clear alone";
    EXPECT_TRUE(t.Frame(false, {})) << "nothing drawn: nothing changed";
    EXPECT_FALSE(t.Frame(true, Title(12, 10)));
    EXPECT_TRUE(t.Frame(true, Title(13, 10)));
    std::vector<Copy> clearedAgain = Title(14, 10);
    clearedAgain[3] = {0, 0, 0, 0, kClearHere, 0, 0};
    EXPECT_FALSE(t.Frame(true, clearedAgain)) << "a second clear in place of a copy";
}

TEST(FrameDrawing, CopiesCutAtTheBuffersAndTheSheetsEdgesStayExact) {
    Twins t;
    std::mt19937 random(7);
    std::vector<Copy> copies(40);
    int partial = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (Copy& c : copies) {
            if (frame > 0 && random() % 10) continue; // most calls stay as they were
            c = {static_cast<int32_t>(random() % 800) - 80,
                 static_cast<int32_t>(random() % 640) - 80,
                 static_cast<int32_t>(random() % 120),
                 static_cast<int32_t>(random() % 120),
                 1 + static_cast<int32_t>(random() % 2),
                 static_cast<int32_t>(random() % 700) - 30,
                 static_cast<int32_t>(random() % 260) - 30};
        }
        partial += t.Frame(true, copies);
    }
    EXPECT_GE(partial, 20) << "drawn where they changed often enough to tell";
}

} // namespace
