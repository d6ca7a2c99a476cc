#pragma once
// The sheets as they were before they were packed: plain pixels, and the copy loops that drew
// from them. The packed sheets must draw exactly what these draw; tests and the sheet benchmark
// hold them side by side.
#include <algorithm>
#include <cstdint>
#include <vector>

struct PlainSheet {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    bool keyed = false;
    uint32_t key = 0;
};

// Colour-keyed copy, clipped to the source sheet and then to the destination.
inline void PlainBitBlt(PlainSheet& d, int32_t x, int32_t y, int32_t w, int32_t h,
                        const PlainSheet& s, int32_t sx, int32_t sy) {
    if (s.width == 0 || w <= 0 || h <= 0) return;
    if (sx < 0) {
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min(w, s.width - sx);
    h = std::min(h, s.height - sy);
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    w = std::min(w, d.width - x);
    h = std::min(h, d.height - y);
    if (w <= 0 || h <= 0) return;
    for (int32_t row = 0; row < h; ++row) {
        const uint32_t* sp = &s.pixels[static_cast<size_t>(sy + row) * s.width + sx];
        uint32_t* dp = &d.pixels[static_cast<size_t>(y + row) * d.width + x];
        if (!s.keyed) {
            std::copy_n(sp, w, dp);
        } else {
            const uint32_t key = s.key;
            for (int32_t i = 0; i < w; ++i)
                dp[i] = sp[i] != key ? sp[i] : dp[i];
        }
    }
}

// Nearest neighbour: destination pixel (i, j) takes source (sx + i*sw/w, sy + j*sh/h); source
// pixels off the sheet draw nothing.
inline void PlainStretchBlt(PlainSheet& d, int32_t x, int32_t y, int32_t w, int32_t h,
                            const PlainSheet& s, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    if (s.width == 0 || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    const int32_t x0 = std::max(x, 0), x1 = std::min(x + w, d.width);
    const int32_t y0 = std::max(y, 0), y1 = std::min(y + h, d.height);
    for (int32_t dy = y0; dy < y1; ++dy) {
        const int32_t py = sy + static_cast<int32_t>(static_cast<int64_t>(dy - y) * sh / h);
        if (py < 0 || py >= s.height) continue;
        for (int32_t dx = x0; dx < x1; ++dx) {
            const int32_t px = sx + static_cast<int32_t>(static_cast<int64_t>(dx - x) * sw / w);
            if (px < 0 || px >= s.width) continue;
            const uint32_t c = s.pixels[static_cast<size_t>(py) * s.width + px];
            if (!s.keyed || c != s.key) d.pixels[static_cast<size_t>(dy) * d.width + dx] = c;
        }
    }
}
