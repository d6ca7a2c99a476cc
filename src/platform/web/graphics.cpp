// The graphics library on the page: the back buffer and sheets in memory (platform/common's
// software surfaces, as the other platforms draw them), handed to the page's canvas at each
// DTUpdate as it lies (0x00RRGGBB words): the page copies it out and its painter worker makes it
// RGBA, so the game's own frame neither converts nor copies the picture.
#include "platform/graphics.h"
#include "base/bitmap.h"
#include "base/errors.h"
#include "platform/common/software_surfaces.h"
#include "platform/web/bridge.h"

#include <cstdint>

bool PicturesUnseen = false;

namespace {

struct Graphics {
    SoftwareSurfaces surfaces;
};

Graphics& G() {
    static Graphics g;
    return g;
}

} // namespace

void DTInit(int32_t, int32_t) {
    G().surfaces.Open();
}
void DTSetMemoryMode(int32_t) {}
void DTCreateSprite(SurfaceId id, const Bitmap* bitmap, int32_t w, int32_t h) {
    G().surfaces.CreateSprite(id, bitmap, w, h);
}
void DTCreateSprite(SurfaceId id, Bitmap&& bitmap, int32_t w, int32_t h) {
    G().surfaces.CreateSprite(id, std::move(bitmap), w, h);
}
void DTSetColorKey(SurfaceId id, int32_t colour) {
    G().surfaces.SetColorKey(id, colour);
}
void DTClear(int32_t, int32_t, int32_t) {
    if (PicturesUnseen) return;
    G().surfaces.Clear();
}
void DTBitBlt(SurfaceId dest, int32_t x, int32_t y, int32_t w, int32_t h, SurfaceId src, int32_t sx,
              int32_t sy, int32_t flags) {
    G().surfaces.BitBlt(dest, x, y, w, h, src, sx, sy, flags & kBlitOpacity);
}
void DTStretchBlt(SurfaceId dest, int32_t x, int32_t y, int32_t w, int32_t h, SurfaceId src,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t flags) {
    G().surfaces.StretchBlt(dest, x, y, w, h, src, sx, sy, sw, sh, flags & kBlitOpacity);
}
int32_t DTGetDC(SurfaceId surface) {
    return surface == 0 && G().surfaces.IsOpen() ? kBackBufferDC : 0;
}
void DTReleaseDC(SurfaceId, int32_t) {}
void DCRectangle(int32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 int32_t penWidth, int32_t colour) {
    if (dc == kBackBufferDC)
        G().surfaces.OutlineBack(left, top, right, bottom, penWidth, ColourRefToRgb(colour));
}
void DTUpdate(int32_t) {
    // A picture no one is to see is never presented (the replay theatre running fast).
    if (PicturesUnseen || !G().surfaces.IsOpen()) return;
    kv_web_present(G().surfaces.BackPixels());
}
void DTEnd() {
    G().surfaces.Close();
}
