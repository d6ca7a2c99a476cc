/*
 * Sends every picture to the back buffer through DTBitBlt or DTStretchBlt and, while DebugMirror
 * is on, repeats it in the debug window. PicturesUnseen stops both. BeginFrame and EndFrame
 * bracket a frame's drawing by clearing and presenting both surfaces.
 */
#include "blit.h"

#include "base/shell_flags.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "render/sheets.h"

void Blit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sheet, int32_t sx, int32_t sy,
          int32_t opacity) {
    // With PicturesUnseen set, nothing reaches either the back buffer or the mirror.
    if (PicturesUnseen) return;
    // Only the kBlitOpacity bits of opacity reach the blit. The mirror call below passes no
    // opacity, so it shows the picture whole.
    DTBitBlt(0, x, y, w, h, sheet, sx, sy, opacity & kBlitOpacity);
    if (DebugMirror) DebugWindowBlit(x, y, w, h, SheetImage(sheet), sx, sy, w, h, false);
}

void BlitCentred(float x, float y, int32_t w, int32_t h, int32_t sheet, int32_t sx, int32_t sy) {
    // The float overload of CentredCorner is used because x and y are floats.
    Blit(CentredCorner(x, w), CentredCorner(y, h), w, h, sheet, sx, sy);
}

void BlitCell(int32_t x, int32_t y, int32_t sheet, const CellRun& run, int32_t opacity) {
    Blit(x, y, run.w, run.h, sheet, run.x, run.y, opacity);
}

void BlitCellAt(int32_t x, int32_t y, int32_t sheet, const CellRun& run, int32_t i) {
    // The run's At gives cell i's corner, and every cell has the run's w x h size.
    const CellCorner c = run.At(i);
    Blit(x, y, run.w, run.h, sheet, c.x, c.y);
}

void StretchBlit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sheet, int32_t sx, int32_t sy,
                 int32_t sw, int32_t sh, int32_t opacity) {
    if (PicturesUnseen) return;
    DTStretchBlt(0, x, y, w, h, sheet, sx, sy, sw, sh, opacity & kBlitOpacity);
    // The mirror also stretches the sw x sh source into w x h.
    if (DebugMirror) DebugWindowBlit(x, y, w, h, SheetImage(sheet), sx, sy, sw, sh, false);
}

void BlitUnmirrored(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sheet, int32_t sx,
                    int32_t sy, int32_t opacity) {
    if (PicturesUnseen) return;
    DTBitBlt(0, x, y, w, h, sheet, sx, sy, opacity & kBlitOpacity);
}

void MirrorWholeSheet(int32_t sheet) {
    const CellRun& wall = cell::kWall;
    if (DebugMirror)
        DebugWindowBlit(0, 0, wall.w, wall.h, SheetImage(sheet), wall.x, wall.y, wall.w, wall.h,
                        true);
}

void BeginFrame() {
    DTClear(0, 0, 0);
    // The mirror is cleared and refreshed only while pictures are shown, as Blit leaves it alone
    // otherwise.
    if (DebugMirror && !PicturesUnseen) DebugWindowClear();
}

void EndFrame() {
    DTUpdate(0);
    if (DebugMirror && !PicturesUnseen) DebugWindowRefresh();
}
