// The scrolling walls. Every wall repeats every 480 rows and all walls of one chain share the
// rails along both edges, so a wall placed on top of another, or of itself, joins seamlessly.
// Walls 12 and 13 are solid hull plating with no transparent pixel.
#include "images/paint.h"

#include <cmath>

namespace assetgen {
namespace {

constexpr double kW = 640;
constexpr double kH = 480;
constexpr double kRail = 64; // rail width at the seams

struct Palette {
    Rgb hull, dark, trim, light;
};

Palette PaletteOf(int group) {
    switch (group) {
    case 0:
        return {{0.50, 0.52, 0.56}, {0.30, 0.32, 0.36}, {0.95, 0.78, 0.15}, {1.0, 0.5, 0.2}};
    case 1:
        return {{0.40, 0.48, 0.62}, {0.24, 0.28, 0.40}, {0.55, 0.75, 1.0}, {0.4, 0.9, 1.0}};
    case 2:
        return {{0.55, 0.48, 0.32}, {0.32, 0.28, 0.20}, {0.45, 0.80, 0.45}, {0.6, 1.0, 0.4}};
    default:
        return {{0.52, 0.36, 0.40}, {0.32, 0.20, 0.24}, {0.85, 0.55, 0.95}, {1.0, 0.4, 0.6}};
    }
}

void Plate(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    cairo_rectangle(cr, x, y, w, h);
    FillMetal(cr, c, x, y, x + w, y + h, true);
    StrokeRgb(cr, Shade(c, 0.5), 1);
}

// Both rails, the same in every wall of a chain; drawn with a 60-row rhythm that divides 480.
void Rails(cairo_t* cr, const Palette& p) {
    for (const int side : {0, 1}) {
        cairo_save(cr);
        if (side) {
            cairo_translate(cr, kW, 0);
            cairo_scale(cr, -1, 1);
        }
        cairo_rectangle(cr, 0, 0, kRail, kH);
        FillMetal(cr, p.hull, 0, 0, kRail, 0);
        for (int y = 0; y < kH; y += 60) {
            Box(cr, 0, y, kRail, 2, p.dark);
            Plate(cr, 8, y + 10, 36, 40, Shade(p.hull, 0.85));
            Box(cr, kRail - 10, y, 6, 60, Shade(p.hull, 1.2));
        }
        for (int y = 30; y < kH; y += 120)
            Glow(cr, 26, y, 4, p.light, {1, 1, 0.9});
        Box(cr, kRail - 3, 0, 3, kH, Shade(p.hull, 0.45));
        cairo_restore(cr);
    }
}

// Blocks on both sides between rows 40 and 440; `depth` is how far they reach in from the rail.
void SideBlocks(cairo_t* cr, const Palette& p, double depth, bool stripes) {
    for (const int side : {0, 1}) {
        cairo_save(cr);
        if (side) {
            cairo_translate(cr, kW, 0);
            cairo_scale(cr, -1, 1);
        }
        const double x1 = kRail + depth;
        Poly(cr, {{kRail - 2, 40},
                  {x1 - 30, 80},
                  {x1, 110},
                  {x1, 370},
                  {x1 - 30, 400},
                  {kRail - 2, 440}});
        FillMetal(cr, p.hull, kRail, 0, x1, 0, true);
        StrokeRgb(cr, p.dark, 2);
        for (int k = 0; k < 5; ++k) {
            const double y = 130 + k * 48;
            Plate(cr, kRail + 10, y, depth - 26, 30, Shade(p.hull, 0.8));
            for (int w = 0; w < 3; ++w)
                Box(cr, kRail + 18 + w * (depth - 40) / 3, y + 10, 10, 10, Shade(p.light, 0.9));
        }
        if (stripes) {
            cairo_save(cr);
            cairo_rectangle(cr, x1 - 12, 110, 12, 260);
            cairo_clip(cr);
            Box(cr, x1 - 12, 110, 12, 260, p.trim);
            SetRgb(cr, p.dark);
            for (int y = 100; y < 380; y += 20) {
                Poly(cr, {{x1 - 12, y + 0.0}, {x1, y - 12.0}, {x1, y - 2.0}, {x1 - 12, y + 10.0}});
                cairo_fill(cr);
            }
            cairo_restore(cr);
        }
        cairo_restore(cr);
    }
}

// Modules bolted to the rails, pipes between them and a thin beam across.
void Corridor(cairo_t* cr, const Palette& p, int n) {
    for (const int side : {0, 1}) {
        cairo_save(cr);
        if (side) {
            cairo_translate(cr, kW, 0);
            cairo_scale(cr, -1, 1);
        }
        const double reach = 60 + 20 * ((n + side) % 3);
        Plate(cr, kRail, 50, reach, 130, p.hull);
        Plate(cr, kRail, 300, reach - 20, 120, p.hull);
        for (int k = 0; k < 4; ++k)
            Glow(cr, kRail + 14 + k * (reach - 20) / 3, 64, 4, p.light, {1, 1, 1});
        for (int k = 0; k < 3; ++k)
            Box(cr, kRail + 6 + k * 12, 180, 6, 120, Shade(p.trim, 0.8));
        Plate(cr, kRail + 10, 200, 40, 80, p.dark);
        cairo_restore(cr);
    }
    // Cross beam with gaps of open space on both sides of it.
    Plate(cr, kRail, 236, kW - 2 * kRail, 8, Shade(p.hull, 0.9));
    for (double x = kRail + 20; x < kW - kRail - 10; x += 40)
        Glow(cr, x, 240, 2.5, p.light, {1, 1, 1});
}

// Girders reaching in diagonally with beacons at their tips.
void Arms(cairo_t* cr, const Palette& p, int n) {
    for (const int side : {0, 1}) {
        cairo_save(cr);
        if (side) {
            cairo_translate(cr, kW, 0);
            cairo_scale(cr, -1, 1);
        }
        for (int k = 0; k < 2; ++k) {
            const double y = 90 + k * 220 + 20 * (n % 2);
            const double reach = 150 + 40 * k;
            Poly(cr, {{kRail - 2, y},
                      {kRail + reach, y + 40},
                      {kRail + reach, y + 52},
                      {kRail - 2, y + 30}});
            FillMetal(cr, p.hull, 0, y, 0, y + 52, true);
            StrokeRgb(cr, p.dark, 1.5);
            for (double x = kRail + 20; x < kRail + reach - 10; x += 26)
                Box(cr, x, y + 14 + (x - kRail) * 0.24, 3, 14, p.dark);
            Glow(cr, kRail + reach, y + 46, 7, p.light, {1, 1, 1});
        }
        Plate(cr, kRail, 200, 34, 80, Shade(p.hull, 0.8));
        cairo_restore(cr);
    }
}

// Hull plating over the whole picture, a grid of 80 × 60 plates (repeats every 480 rows).
void Plating(cairo_t* cr, int n) {
    const Rgb base = n == 12 ? Rgb{0.24, 0.28, 0.36} : Rgb{0.34, 0.27, 0.20};
    const Rgb light = n == 12 ? Rgb{0.4, 0.9, 1.0} : Rgb{1.0, 0.6, 0.2};
    Box(cr, 0, 0, kW, kH, base);
    Rng rng(7700 + n);
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            const double x = col * 80, y = row * 60;
            const double k = rng.Uniform(0.8, 1.25);
            Plate(cr, x + 2, y + 2, 76, 56, Shade(Mix(base, {0.6, 0.6, 0.62}, 0.35), k));
            for (const double rx : {x + 7, x + 73})
                for (const double ry : {y + 7, y + 53})
                    Disc(cr, rx, ry, 1.6, Shade(base, 0.7));
            switch (rng.Int(0, 5)) {
            case 0:
                Box(cr, x + 16, y + 20, 48, 4, Shade(base, 0.8));
                Box(cr, x + 16, y + 32, 48, 4, Shade(base, 0.8));
                break;
            case 1:
                Glow(cr, x + 40, y + 30, 5, light, {1, 1, 1});
                break;
            case 2:
                Plate(cr, x + 20, y + 14, 40, 32, Shade(base, 1.1));
                break;
            default:
                break;
            }
        }
    }
    // A trench down the middle that runs straight through every wall of the pair.
    Plate(cr, 296, 0, 48, kH, Shade(base, 0.8));
    for (int y = 0; y < kH; y += 40)
        Glow(cr, 320, y + 20, 3, light, {1, 1, 1});
}

} // namespace

void PaintWall(cairo_t* cr, const CellInfo& c) {
    const int n = c.variant;
    if (n >= 12) {
        Plating(cr, n);
        return;
    }
    const Palette p = PaletteOf(n / 3);
    switch (n % 3) {
    case 0:
        SideBlocks(cr, p, n == 0 ? 150 : 110, true);
        break;
    case 1:
        Corridor(cr, p, n);
        break;
    default:
        Arms(cr, p, n);
        break;
    }
    Rails(cr, p);
}

} // namespace assetgen
