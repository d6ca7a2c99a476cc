// The picture on the window's surface (SDL's offscreen driver with its software renderer) is the
// game's picture after every frame, whether a frame is drawn and shown whole or only where it
// changed.
#include "base/bitmap.h"
#include "platform/common/software_surfaces.h"
#include "platform/graphics.h"
#include "tests/scattered_sheet.h"
#include "window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(WindowSurface, ShowsEveryFrameOfAStillPictureWithDriftingStars) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    DTInit(kDisplayWindowed, 1);
    SoftwareSurfaces reference;
    reference.Open();
    const Bitmap logo = ScatteredSheet(640, 200, 1), stars = ScatteredSheet(64, 16, 2);
    for (SurfaceId id : {1, 2}) {
        const Bitmap& b = id == 1 ? logo : stars;
        DTCreateSprite(id, &b, b.width, b.height);
        DTSetColorKey(id, 0);
        reference.CreateSprite(id, &b, b.width, b.height);
        reference.SetColorKey(id, 0);
    }
    SDL_Window* window = kvsdl::MainWindow();
    ASSERT_NE(window, nullptr);
    for (int frame = 0; frame < 80; ++frame) {
        // The stars stop for a while, and once a frame draws a sheet: that frame goes whole.
        const int t = frame < 30 || frame > 40 ? frame : 30;
        const auto copy = [&](int32_t x, int32_t y, int32_t w, int32_t h, SurfaceId src, int32_t sx,
                              int32_t sy) {
            DTBitBlt(0, x, y, w, h, src, sx, sy, 0);
            reference.BitBlt(0, x, y, w, h, src, sx, sy);
        };
        DTClear(0, 0, 0);
        reference.Clear();
        copy(0, 0, 640, 200, 1, 0, 0);
        copy(90, 230 + 48 * (frame / 25 % 4), 30, 30, 2, 0, 0);
        // For a while the number of stars changes every frame: those frames are drawn whole.
        const int count = frame >= 45 && frame < 55 ? 20 + frame % 3 : 32;
        for (int i = 0; i < count; ++i)
            copy((i * 97 + t * (1 + i % 3) * 2) % 680 - 24,
                 (i * 53 + t * (i % 2 ? 2 : -2) + 4800) % 520 - 24, 16, 16, 2, 16 * (i % 4), 0);
        if (frame == 60) {
            DTBitBlt(2, 0, 0, 8, 8, 1, 100, 100, 0);
            reference.BitBlt(2, 0, 0, 8, 8, 1, 100, 100);
        }
        DTUpdate(0);
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        ASSERT_GE(surface->w, 640);
        ASSERT_GE(surface->h, 480);
        const SDL_Rect place = kvsdl::PicturePlacement(kvsdl::MainRenderer());
        ASSERT_EQ(place.w, 640);
        int differing = 0;
        for (int y = 0; y < 480; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(surface->pixels) + (place.y + y) * surface->pitch);
            for (int x = 0; x < 640; ++x)
                differing +=
                    (row[place.x + x] & 0xFFFFFF) != reference.BackBuffer().pixels[y * 640 + x];
        }
        ASSERT_EQ(differing, 0) << "frame " << frame;
    }
    DTEnd();
}

} // namespace
