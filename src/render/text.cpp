#include "text.h"

#include "records/math.h"
#include "records/play_state.h"
#include "render/blit.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"

#include <algorithm>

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
                    int16_t centred, int32_t opacity) {
    LayOut(text, x, y, spacing, rightAligned, centred, 24, [&](int32_t k, int32_t px, int32_t py) {
        const int32_t m = static_cast<unsigned char>(text[static_cast<size_t>(k)]) - 32;
        if (m < 0 || m > 95) return; // only printable ASCII has a cell
        const CellCorner c = cell::kGlyph.At(m);
        Blit(px, py, cell::kGlyph.w, cell::kGlyph.h, kSheetFont, c.x, c.y, opacity);
    });
}

void DrawNumber(int32_t value, float x, float y, int16_t rightAligned, float spacing, int16_t large,
                int16_t centred, int32_t opacity) {
    const std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
    const int32_t g = large ? 48 : 24;
    LayOut(digits, x, y, spacing, rightAligned, centred, g, [&](int32_t k, int32_t px, int32_t py) {
        const int32_t d = digits[static_cast<size_t>(k)] - '0';
        const CellRun& digit = cell::kDigit;
        const CellCorner c = digit.At(d);
        if (large)
            StretchBlit(px, py, 2 * digit.w, 2 * digit.h, kSheetNumber, c.x, c.y, digit.w, digit.h,
                        opacity);
        else
            Blit(px, py, digit.w, digit.h, kSheetNumber, c.x, c.y, opacity);
    });
}

namespace {

// Of two texts born on one frame the later reads the higher count ("X 229" after "X 228").
bool Newer(const FloatingText& a, const FloatingText& b) {
    if (a.BornFrame != b.BornFrame) return a.BornFrame > b.BornFrame;
    if (a.Text.size() != b.Text.size()) return a.Text.size() > b.Text.size();
    return a.Text > b.Text;
}

// Rows of [top, top + 24) that lie on the score's line or the shield and graze panels, for a text
// running from `left` to `right`.
int32_t RowsOverPanels(int32_t left, int32_t right, int32_t top) {
    struct Band {
        int32_t left, right, top, bottom;
    };
    // The score (up to eight digits at 16 pixels), and the shield box over the graze gauge.
    constexpr Band kPanels[] = {{10, 10 + 7 * 16 + 24, 5, 29}, {375, 627, 1, 56}};
    int32_t rows = 0;
    for (const Band& b : kPanels)
        if (left < b.right && b.left < right)
            rows = std::max(rows, std::min(top + 24, b.bottom) - std::max(top, b.top));
    return rows;
}

} // namespace

int32_t FloatingTextOpacity(const FloatingText& t, const FloatingText* newest) {
    if (t.Text == kDangerSignText) return 0;
    // Older ones fade from about half to an eighth over their life; the newest stays whole.
    int32_t opacity = 0;
    if (&t != newest) {
        const int32_t age = std::max(FrameCounter - t.BornFrame, 0);
        const int32_t life = std::max(t.Lifetime, 1);
        opacity = std::clamp(144 - 112 * age / life, 32, 144);
    }
    // Over the score and the panels a pop-up is a faint mark, whatever its age.
    const auto n = static_cast<int32_t>(t.Text.size());
    const int32_t left = RoundEven(t.X);
    const int32_t top = RoundEven(t.Y);
    if (RowsOverPanels(left, left + (n - 1) * t.Spacing + 24, top) >= 8)
        opacity = opacity == 0 ? 96 : std::min(opacity, 96);
    return opacity;
}

void DrawFloatingTexts() {
    if (FloatingTexts.live == 0) return;
    const FloatingText* newest = nullptr;
    for (const FloatingText& t : FloatingTexts.items)
        if (t.InUse && t.Text != kDangerSignText && (!newest || Newer(t, *newest))) newest = &t;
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
            DrawBitmapText(t.Text, t.X, t.Y, static_cast<float>(t.Spacing), 0, 0,
                           FloatingTextOpacity(t, newest));
    }
}
