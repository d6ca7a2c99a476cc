#include "base/bitmap.h"
#include "mirror_picture.h"

#include <gtest/gtest.h>

namespace {

using kvsdl::MirrorPicture;

Bitmap Solid(int32_t w, int32_t h, uint32_t colour) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.pixels.assign(static_cast<size_t>(w) * h, colour);
    return b;
}

// 2 x 2: red, green / blue, white.
Bitmap Quad() {
    Bitmap b = Solid(2, 2, 0);
    b.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    return b;
}

class MirrorPictureTest : public testing::Test {
  protected:
    MirrorPicture picture;
};

TEST_F(MirrorPictureTest, OrMixesWithThePictureAndBlackLeavesItUnchanged) {
    picture.Blit(10, 10, 4, 4, Solid(4, 4, 0xFF0000), 0, 0, 4, 4, true);
    Bitmap sprite = Solid(4, 4, 0x00FF00);
    sprite.pixels[0] = 0; // a black pixel at the top left
    picture.Blit(10, 10, 4, 4, sprite, 0, 0, 4, 4, false);
    EXPECT_EQ(picture.At(10, 10), 0xFF0000u);
    EXPECT_EQ(picture.At(11, 10), 0xFFFF00u);
    EXPECT_EQ(picture.At(13, 13), 0xFFFF00u);
    EXPECT_EQ(picture.At(14, 14), 0u);
}

TEST_F(MirrorPictureTest, CopyReplacesEvenWithBlack) {
    picture.Blit(0, 0, 8, 8, Solid(8, 8, 0x123456), 0, 0, 8, 8, true);
    picture.Blit(2, 2, 2, 2, Solid(2, 2, 0), 0, 0, 2, 2, true);
    EXPECT_EQ(picture.At(2, 2), 0u);
    EXPECT_EQ(picture.At(3, 3), 0u);
    EXPECT_EQ(picture.At(4, 4), 0x123456u);
    picture.Clear();
    EXPECT_EQ(picture.At(0, 0), 0u);
}

TEST_F(MirrorPictureTest, StretchesNearestNeighbour) {
    picture.Blit(100, 50, 4, 4, Quad(), 0, 0, 2, 2, true);
    EXPECT_EQ(picture.At(100, 50), 0xFF0000u);
    EXPECT_EQ(picture.At(101, 51), 0xFF0000u);
    EXPECT_EQ(picture.At(102, 50), 0x00FF00u);
    EXPECT_EQ(picture.At(103, 51), 0x00FF00u);
    EXPECT_EQ(picture.At(100, 52), 0x0000FFu);
    EXPECT_EQ(picture.At(103, 53), 0xFFFFFFu);
    // Shrinking takes every second source pixel.
    picture.Blit(0, 0, 1, 1, Quad(), 0, 0, 2, 2, true);
    EXPECT_EQ(picture.At(0, 0), 0xFF0000u);
}

TEST_F(MirrorPictureTest, ClipsAtThePictureAndTheSourceEdges) {
    // Partly above the top left corner: the visible part keeps its source pixels.
    picture.Blit(-1, -1, 2, 2, Quad(), 0, 0, 2, 2, true);
    EXPECT_EQ(picture.At(0, 0), 0xFFFFFFu);
    // Partly past the bottom right corner.
    picture.Blit(639, 479, 2, 2, Quad(), 0, 0, 2, 2, true);
    EXPECT_EQ(picture.At(639, 479), 0xFF0000u);
    // A source rectangle reaching past the bitmap draws only what the bitmap has.
    picture.Blit(200, 200, 3, 1, Quad(), 1, 0, 3, 1, true);
    EXPECT_EQ(picture.At(200, 200), 0x00FF00u);
    EXPECT_EQ(picture.At(201, 200), 0u);
    // Wholly outside, empty or negative sizes: nothing, and no crash.
    picture.Blit(640, 0, 10, 10, Quad(), 0, 0, 2, 2, true);
    picture.Blit(300, 300, -4, 4, Quad(), 0, 0, 2, 2, true);
    picture.Blit(300, 300, 4, 4, Bitmap{}, 0, 0, 2, 2, true);
    EXPECT_EQ(picture.At(300, 300), 0u);
}

} // namespace
