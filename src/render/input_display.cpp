#include "render/input_display.h"

#include "platform/graphics.h"

namespace {
constexpr int32_t kHeld = 0xFFFFFF; // Windows colour values
constexpr int32_t kUp = 0x808080;
} // namespace

void DrawInputDisplay(uint8_t bits, int32_t x, int32_t y) {
    if (PicturesUnseen) return;
    const int32_t dc = DTGetDC(0);
    if (!dc) return;
    for (int32_t b = 0; b < 6; ++b) {
        const InputCell c = kInputCells[b];
        const bool held = (bits >> b) & 1;
        // A pen of half the cell's side fills it.
        DCRectangle(dc, x + c.dx, y + c.dy, x + c.dx + kInputCell, y + c.dy + kInputCell,
                    held ? kInputCell / 2 : 1, held ? kHeld : kUp);
    }
    DTReleaseDC(0, dc);
}
