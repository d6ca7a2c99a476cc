#pragma once
// The inputs held at the frame shown, drawn from a replay's own input byte: a cross of the four
// directions and the two shot buttons, each cell filled while held.
#include <cstdint>

constexpr int32_t kInputCell = 10; // a cell's side in pixels

// The cell of each input bit (bit 0 up, 1 down, 2 left, 3 right, 4 wide shot, 5 straight shot),
// its top left corner from the display's (x, y).
struct InputCell {
    int32_t dx, dy;
};
constexpr InputCell kInputCells[6] = {{12, 0}, {12, 24}, {0, 12}, {24, 12}, {44, 12}, {58, 12}};

// Draws the six cells in bit order: a thin outline for an input up, a filled cell for one held.
void DrawInputDisplay(uint8_t bits, int32_t x, int32_t y);
