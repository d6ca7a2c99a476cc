#pragma once
// A sheet for drawing tests: scattered colours, a third of its pixels black (the colour key).
#include "base/bitmap.h"

#include <cstdint>
#include <random>

inline Bitmap ScatteredSheet(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    Bitmap b;
    b.width = width;
    b.height = height;
    b.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (uint32_t& p : b.pixels)
        p = random() % 3 == 0 ? 0u : random() & 0xFFFFFF;
    return b;
}
