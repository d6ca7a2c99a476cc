#include "text.h"

#include "records/math.h"
#include "records/play_state.h"
#include "render/blit.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"

namespace {

// Walks the glyphs as the game lays them out; draw(k, x, y) draws character k at (x, y).
template <class Draw>
void LayOut(const std::string& s, float x, float y, float spacing, int16_t rightAligned,
            int16_t centred, int32_t glyph, Draw draw) {
    const auto n = static_cast<int32_t>(s.size());
    int32_t ox = 0, oy = 0;
    if (centred) {
        ox = RoundEven(static_cast<float>(n - 1) * spacing + static_cast<float>(glyph)) / 2;
        oy = glyph / 2;
    }
    if (!rightAligned) {
        for (int32_t k = 0; k < n; ++k) {
            draw(k, RoundEven(x - ox), RoundEven(y - oy));
            x += spacing;
        }
    } else {
        for (int32_t k = n - 1; k >= 0; --k) {
            draw(k, RoundEven(x - ox), RoundEven(y - oy));
            x -= spacing;
        }
    }
}

} // namespace

void DrawBitmapText(const std::string& text, float x, float y, float spacing, int16_t rightAligned,
                    int16_t centred) {
    LayOut(text, x, y, spacing, rightAligned, centred, 24, [&](int32_t k, int32_t px, int32_t py) {
        const int32_t m = static_cast<unsigned char>(text[static_cast<size_t>(k)]) - 32;
        if (m < 0 || m > 95) return; // only printable ASCII has a cell
        const CellCorner c = cell::kGlyph.At(m);
        Blit(px, py, cell::kGlyph.w, cell::kGlyph.h, kSheetFont, c.x, c.y);
    });
}

void DrawNumber(int32_t value, float x, float y, int16_t rightAligned, float spacing, int16_t large,
                int16_t centred) {
    const std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
    const int32_t g = large ? 48 : 24;
    LayOut(digits, x, y, spacing, rightAligned, centred, g, [&](int32_t k, int32_t px, int32_t py) {
        const int32_t d = digits[static_cast<size_t>(k)] - '0';
        const CellRun& digit = cell::kDigit;
        const CellCorner c = digit.At(d);
        if (large)
            StretchBlit(px, py, 2 * digit.w, 2 * digit.h, kSheetNumber, c.x, c.y, digit.w, digit.h);
        else
            Blit(px, py, digit.w, digit.h, kSheetNumber, c.x, c.y);
    });
}

void DrawFloatingTexts() {
    if (FloatingTexts.live == 0) return;
    for (FloatingText& t : FloatingTexts.items) {
        if (!t.InUse) continue;
        if (t.Lifetime < FrameCounter - t.BornFrame) {
            FloatingTexts.Release(t);
            continue;
        }
        if (t.Blink && FrameCounter % 20 > 9) continue;
        if (t.Text == kDangerSignText)
            BlitUnmirrored(CentredCorner(t.X, cell::kDangerSign.w),
                           CentredCorner(t.Y, cell::kDangerSign.h), cell::kDangerSign.w,
                           cell::kDangerSign.h, kSheetTitle2, cell::kDangerSign.x,
                           cell::kDangerSign.y);
        else
            DrawBitmapText(t.Text, t.X, t.Y, static_cast<float>(t.Spacing), 0, 0);
    }
}
