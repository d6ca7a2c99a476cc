#pragma once
// A small boxed text of the program's own, drawn with rectangles rather than the game's font
// sheet, so that it cannot be read as part of the game's picture (the replay theatre's bar).
#include <cstdint>
#include <string>

// The characters it knows: digits, space, ':', '/', 'S', 'F', 'M', 'A', 'X', 'E', 'N', 'D',
// 'I'; '*' draws a multiplication sign. Others draw as spaces.
constexpr int32_t kPanelGlyphAdvance = 12; // glyphs 10 x 14, one pixel in two per font dot
constexpr int32_t kPanelGlyphHeight = 14;
constexpr int32_t kPanelPadding = 4;

// The box `text` needs with its top-left corner at (x, y): glyphs start kPanelPadding inside.
struct PanelBox {
    int32_t left, top, right, bottom;
};
PanelBox PanelBoxFor(const std::string& text, int32_t x, int32_t y);

// Draws the dark box and the text on the back buffer.
void DrawPanelText(const std::string& text, int32_t x, int32_t y);
