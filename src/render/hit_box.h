#pragma once
// The ship's hit box as the collision pass uses it, drawn over everything: the ship is hit only
// at its centre point, so the box is that one pixel, ringed so that it reads over bullets.
#include <cstdint>

// The pixel the collision pass tests, for the ship as it stands: (X, Y) rounded to the nearest.
struct HitPixel {
    int32_t x, y;
};
HitPixel ShipHitPixel();
// Draws it when ShipHitBoxShown is set and the ship is present in a stage.
void DrawShipHitBox();
