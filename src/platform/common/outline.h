#pragma once
// Rectangle outlines for the hit-box overlay, drawn into a 0x00RRGGBB picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

// Outlines [left, right) x [top, bottom) with a pen `penWidth` pixels wide, clipped to the
// width x height picture `pixels` (rows of `width`), as the window system's Rectangle does with a
// hollow brush. Reversed corners are put in order first.
inline void OutlineRectangle(uint32_t* pixels, int32_t width, int32_t height, int32_t left,
                             int32_t top, int32_t right, int32_t bottom, int32_t penWidth,
                             uint32_t rgb) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (!pixels) return;
    auto plot = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = rgb;
    };
    const int32_t pen = std::max<int32_t>(penWidth, 1);
    for (int32_t ring = 0; ring < pen; ++ring) {
        const int32_t l = left + ring, t = top + ring, r = right - 1 - ring, b = bottom - 1 - ring;
        if (l > r || t > b) break;
        // Only the visible part of each side is walked, so a huge box costs no more than the
        // picture.
        for (int32_t x = std::max(l, 0); x <= std::min(r, width - 1); ++x) {
            plot(x, t);
            plot(x, b);
        }
        for (int32_t y = std::max(t, 0); y <= std::min(b, height - 1); ++y) {
            plot(l, y);
            plot(r, y);
        }
    }
}
