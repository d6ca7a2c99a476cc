#include "program_icon.h"

#include <algorithm>
#include <cmath>

namespace {

// Coverage (0..1) of the ship's arrow shape at a point of the unit square, y downwards.
double Ship(double x, double y) {
    // Nose at the top centre, wings at the lower corners, a notch at the tail.
    if (y < 0.14 || y > 0.84) return 0;
    const double half = 0.36 * (y - 0.14) / 0.70;
    const double dx = std::abs(x - 0.5);
    if (dx > half) return 0;
    const double notch = 0.70 + 0.14 * (dx / 0.36);
    return y > notch + 0.08 ? 0 : 1;
}

uint32_t Pixel(int px, int py, int size) {
    // Four samples a pixel smooth the edges.
    double disc = 0, ship = 0;
    for (int s = 0; s < 4; ++s) {
        const double x = (px + 0.25 + 0.5 * (s & 1)) / size;
        const double y = (py + 0.25 + 0.5 * (s >> 1)) / size;
        const double r = std::hypot(x - 0.5, y - 0.5);
        if (r <= 0.48) disc += 0.25;
        ship += 0.25 * Ship(x, y);
    }
    const double glow =
        std::clamp(1.0 - std::hypot(px - size / 2.0, py - size * 0.8) / size, 0.0, 1.0);
    const auto channel = [&](double back, double front) {
        return static_cast<uint32_t>(std::lround(back * (1 - ship) + front * ship));
    };
    const uint32_t red = channel(16 + 40 * glow, 230);
    const uint32_t green = channel(24 + 60 * glow, 240);
    const uint32_t blue = channel(72 + 120 * glow, 255);
    const auto alpha = static_cast<uint32_t>(std::lround(255 * std::max(disc, ship)));
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

} // namespace

std::vector<uint32_t> ProgramIconPixels(int size) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<size_t>(y * size + x)] = Pixel(x, y, size);
    return pixels;
}
