#pragma once
// Every picture of the game goes to the back buffer through these two calls, which also repeat it
// in the debug mirror window when that is on. `opacity` 1..255 draws a picture see-through (that
// many 256ths over what lies below; the mirror shows it whole); 0 draws it as it is.
#include "records/math.h"
#include "render/sheet_cells.h"

#include <cstdint>

void Blit(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sheet, int32_t srcX,
          int32_t srcY, int32_t opacity = 0);
void StretchBlit(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sheet, int32_t srcX,
                 int32_t srcY, int32_t srcWidth, int32_t srcHeight, int32_t opacity = 0);
// A whole cell of a sheet with its top left at (x, y).
void BlitCell(int32_t x, int32_t y, int32_t sheet, const CellRun& run, int32_t opacity = 0);
// Cell i of a run (counted from its cell 0) with its top left at (x, y).
void BlitCellAt(int32_t x, int32_t y, int32_t sheet, const CellRun& run, int32_t i);
// The rule every sprite is placed by: a picture `size` wide centred on x starts at
// R(x - size \ 2). The records kept in floats subtract in float, the enemies in double, as they
// always have; the overload that takes the position's own type keeps each exact.
inline int32_t CentredCorner(float x, int32_t size) {
    return RoundEven(x - static_cast<float>(size / 2));
}
inline int32_t CentredCorner(double x, int32_t size) {
    return RoundEven(x - size / 2);
}
// A w x h cell from (sx, sy) of a sheet, centred on (x, y).
void BlitCentred(float x, float y, int32_t w, int32_t h, int32_t sheet, int32_t sx, int32_t sy);
// Blit without the mirror (pictures the mirror leaves out).
void BlitUnmirrored(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sheet,
                    int32_t srcX, int32_t srcY, int32_t opacity = 0);

// The mirror's view of a wall: the sheet's whole 640 x 480 picture copied to its top left,
// wherever the wall stands on the back buffer.
void MirrorWholeSheet(int32_t sheet);

// Starts and ends a frame: DTClear / DTUpdate, with the mirror cleared and repainted.
void BeginFrame();
void EndFrame();
