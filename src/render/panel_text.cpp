/*
 * Draws a short string as a dark box with an edge and pale dot-matrix glyphs, using only
 * rectangles on the device context. PanelBoxFor sizes the box from the character count, and
 * DrawPanelText fills and outlines that box, then walks the text. Each character is looked up in
 * the glyph table, and each horizontal run of lit dots is drawn as one filled rectangle. Nothing
 * is drawn while pictures are unseen, and the context is released after the last glyph.
 */
#include "render/panel_text.h"

#include "platform/graphics.h"

#include <array>
#include <cstddef>

namespace {

// Each font dot is a 2 by 2 pixel square, so five columns make 10 pixels and seven rows make
// kPanelGlyphHeight's 14. The 12-pixel advance leaves 2 pixels between glyphs.
constexpr int32_t kDot = 2;
constexpr int32_t kBoxColour = 0x00201810;  // Windows colour value: a dark blue-grey
constexpr int32_t kEdgeColour = 0x00806040; // its edge
constexpr int32_t kTextColour = 0x0080FFFF; // a pale yellow

struct Glyph {
    char c;
    std::array<uint8_t, 7> rows; // five dots a row, the leftmost in bit 4
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'*', {0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x00}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
};

// The first entry with a matching character wins. An unknown character gives nullptr, which the
// drawing loop skips as a gap.
const Glyph* GlyphOf(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// A filled box: the outline's pen as wide as half the box fills it.
void FillBox(int32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t colour) {
    // The pen is half the shorter side, rounded up: a 2 by 2 dot gets a pen of (2 + 1) / 2 = 1.
    const int32_t half = ((right - left < bottom - top ? right - left : bottom - top) + 1) / 2;
    DCRectangle(dc, left, top, right, bottom, half, colour);
}

} // namespace

PanelBox PanelBoxFor(const std::string& text, int32_t x, int32_t y) {
    const int32_t n = static_cast<int32_t>(text.size());
    // The last glyph adds only its 5 dots, not a full advance. "12" is 12 + 10 = 22 wide, so its
    // box spans 30 by 22 once padding is added; empty text leaves an 8 by 8 box.
    const int32_t width = n > 0 ? (n - 1) * kPanelGlyphAdvance + 5 * kDot : 0;
    return {x, y, x + width + 2 * kPanelPadding, y + kPanelGlyphHeight + 2 * kPanelPadding};
}

void DrawPanelText(const std::string& text, int32_t x, int32_t y) {
    if (PicturesUnseen) return;
    const int32_t dc = DTGetDC(0);
    if (!dc) return;
    const PanelBox box = PanelBoxFor(text, x, y);
    FillBox(dc, box.left, box.top, box.right, box.bottom, kBoxColour);
    DCRectangle(dc, box.left, box.top, box.right, box.bottom, 1, kEdgeColour);
    int32_t gx = x + kPanelPadding;
    const int32_t gy = y + kPanelPadding;
    for (const char c : text) {
        if (const Glyph* g = GlyphOf(c)) {
            // One rectangle for each run of dots in a row.
            for (int32_t row = 0; row < 7; ++row) {
                const uint8_t bits = g->rows[static_cast<size_t>(row)];
                for (int32_t col = 0; col < 5;) {
                    // Bit 4 - col is column col counted from the left, matching the table's
                    // layout.
                    if (!((bits >> (4 - col)) & 1)) {
                        ++col;
                        continue;
                    }
                    int32_t end = col;
                    while (end < 5 && ((bits >> (4 - end)) & 1))
                        ++end;
                    // The run covers columns col up to end - 1. Lit columns 1 to 3 give end 4, a
                    // rectangle from gx + 2 to gx + 8.
                    FillBox(dc, gx + col * kDot, gy + row * kDot, gx + end * kDot,
                            gy + (row + 1) * kDot, kTextColour);
                    col = end;
                }
            }
        }
        // The pen advances even for characters with no glyph, so they leave a space.
        gx += kPanelGlyphAdvance;
    }
    DTReleaseDC(0, dc);
}
