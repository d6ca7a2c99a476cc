// The scrolling walls. A wall is drawn again right above itself (or above the next wall of its
// chain), so every picture repeats every 480 rows: whatever crosses the bottom edge goes on at
// the top, and the grime follows noise that repeats on the same period. All see-through walls
// share the rails along both edges and a bulkhead frame across the seam, so any two of them join
// too. Inside, each wall has its own structures, reaching in from the rails and leaving the middle
// open to space; their colours are kept dim next to the sprites so bullets and ships read over
// them. Walls 12 and 13 are solid hull plating with no transparent pixel.
#include "images/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace assetgen {
namespace {

constexpr double kW = 640;
constexpr double kH = 480;
constexpr double kRail = 64; // rail width at both edges

// One palette per place: the launch hangar (walls 0..2), the station that stage 4 flies along
// (3..7) and the fortress at its end (8..11).
struct Palette {
    Rgb hull;   // main plating
    Rgb dark;   // recesses and seams
    Rgb trim;   // painted stripes
    Rgb light;  // lamps and windows
    Rgb light2; // a second lamp colour
};

Palette PaletteOf(int n) {
    if (n <= 2) // hangar: warm grey, hazard yellow, amber lamps
        return {{0.40, 0.39, 0.37},
                {0.17, 0.16, 0.16},
                {0.78, 0.62, 0.12},
                {1.0, 0.62, 0.20},
                {1.0, 0.25, 0.15}};
    if (n <= 7) // station: blue steel, teal trim, cyan windows
        return {{0.30, 0.36, 0.44},
                {0.12, 0.15, 0.20},
                {0.20, 0.50, 0.55},
                {0.35, 0.90, 1.0},
                {0.95, 0.85, 0.45}};
    // fortress: dark crimson armour, violet trim, red and magenta lamps
    return {{0.32, 0.21, 0.22},
            {0.13, 0.08, 0.10},
            {0.45, 0.20, 0.45},
            {1.0, 0.28, 0.32},
            {0.95, 0.40, 0.95}};
}

// Runs `draw` with the picture shifted one height up and down as well, so that whatever crosses
// the top or bottom edge comes back at the other.
template <typename F> void Wrapped(cairo_t* cr, F draw) {
    for (const double dy : {-kH, 0.0, kH}) {
        cairo_save(cr);
        cairo_translate(cr, 0, dy);
        draw();
        cairo_restore(cr);
    }
}

// Runs `draw(side)` for the left side and, mirrored, for the right side.
template <typename F> void BothSides(cairo_t* cr, F draw) {
    for (const int side : {0, 1}) {
        cairo_save(cr);
        if (side) {
            cairo_translate(cr, kW, 0);
            cairo_scale(cr, -1, 1);
        }
        draw(side);
        cairo_restore(cr);
    }
}

// A plate with a bevel: lit top and left edges, shadowed bottom and right ones, rivets in the
// corners and, when `lines` is set, panel lines dividing it.
void Panel(cairo_t* cr, double x, double y, double w, double h, Rgb c, int lines = 0) {
    cairo_rectangle(cr, x, y, w, h);
    FillMetal(cr, c, x, y, x + w * 0.6, y + h, false);
    Box(cr, x, y, w, 1, Shade(c, 1.35));
    Box(cr, x, y, 1, h, Shade(c, 1.25));
    Box(cr, x, y + h - 1, w, 1, Shade(c, 0.45));
    Box(cr, x + w - 1, y, 1, h, Shade(c, 0.55));
    for (int k = 1; k <= lines; ++k) {
        const double ly = std::round(y + h * k / (lines + 1.0));
        Box(cr, x + 2, ly, w - 4, 1, Shade(c, 0.55));
        Box(cr, x + 2, ly + 1, w - 4, 1, Shade(c, 1.15));
    }
    if (w >= 14 && h >= 14)
        for (const double rx : {x + 3.5, x + w - 3.5})
            for (const double ry : {y + 3.5, y + h - 3.5})
                Disc(cr, rx, ry, 1.0, Shade(c, 0.6));
}

// A lamp: a small hot dot in a glow of its colour.
void Lamp(cairo_t* cr, double x, double y, double r, Rgb c) {
    Glow(cr, x, y, r, Shade(c, 0.55), Mix(c, {1, 1, 1}, 0.6));
}

// A row of lit windows, `n` of them, `gap` apart, going down.
void Windows(cairo_t* cr, double x, double y, int n, double gap, double w, double h, Rgb c,
             uint32_t seed) {
    for (int k = 0; k < n; ++k) {
        const double lit = Hash01(k, static_cast<int>(y), seed);
        const Rgb col = lit < 0.2 ? Shade(c, 0.25) : Shade(c, 0.55 + 0.3 * lit);
        Box(cr, x, y + k * gap, w, h, col);
    }
}

// Dark slots of a vent.
void Vent(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    Box(cr, x, y, w, h, Shade(c, 0.5));
    for (double yy = y + 2; yy + 2 <= y + h - 1; yy += 4)
        Box(cr, x + 2, yy, w - 4, 2, Shade(c, 0.22));
}

// Diagonal warning stripes inside a box.
void Hazard(cairo_t* cr, double x, double y, double w, double h, Rgb trim, Rgb dark) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    Box(cr, x, y, w, h, trim);
    SetRgb(cr, dark);
    for (double s = x - h - 10; s < x + w + h; s += 12) {
        Poly(cr, {{s, y + h}, {s + 6, y + h}, {s + 6 + h, y}, {s + h, y}});
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// A girder from (x0, y) to (x1, y), `h` tall, with cross bracing.
void Girder(cairo_t* cr, double x0, double x1, double y, double h, Rgb c) {
    Box(cr, x0, y, x1 - x0, 3, Shade(c, 1.15));
    Box(cr, x0, y + h - 3, x1 - x0, 3, Shade(c, 0.75));
    cairo_set_line_width(cr, 2);
    SetRgb(cr, Shade(c, 0.9));
    const double step = h;
    for (double x = x0; x + step <= x1 + 0.5; x += step) {
        cairo_move_to(cr, x, y + 3);
        cairo_line_to(cr, x + step, y + h - 3);
        cairo_move_to(cr, x + step, y + 3);
        cairo_line_to(cr, x, y + h - 3);
        cairo_move_to(cr, x + step, y);
        cairo_line_to(cr, x + step, y + h);
    }
    cairo_stroke(cr);
}

// A cylinder lying across (axis along x), lit from above.
void Cylinder(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    cairo_rectangle(cr, x, y, w, h);
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, y, 0, y + h);
    const Rgb hi = Shade(c, 1.5), mid = c, lo = Shade(c, 0.35);
    cairo_pattern_add_color_stop_rgb(pat, 0, mid.r, mid.g, mid.b);
    cairo_pattern_add_color_stop_rgb(pat, 0.25, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(pat, 0.6, mid.r, mid.g, mid.b);
    cairo_pattern_add_color_stop_rgb(pat, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    for (double bx = x + 10; bx < x + w - 4; bx += 22)
        Box(cr, bx, y, 2, h, Shade(c, 0.55));
}

// A pipe along y, `w` wide.
void PipeDown(cairo_t* cr, double x, double y0, double y1, double w, Rgb c) {
    cairo_rectangle(cr, x, y0, w, y1 - y0);
    cairo_pattern_t* pat = cairo_pattern_create_linear(x, 0, x + w, 0);
    const Rgb hi = Shade(c, 1.45), lo = Shade(c, 0.4);
    cairo_pattern_add_color_stop_rgb(pat, 0, c.r, c.g, c.b);
    cairo_pattern_add_color_stop_rgb(pat, 0.3, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(pat, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

// ---- the parts every see-through wall shares ----

// The rails along both edges: hull segments on a 60-row rhythm, a conduit of lamps and an inner
// lip. The same outline in every wall; only the colours change.
void Rails(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        Box(cr, 0, 0, kRail, kH, Shade(p.hull, 0.8));
        for (int y = 0; y < kH; y += 60) {
            Panel(cr, 2, y + 2, 36, 56, Shade(p.hull, 0.95), 1);
            Panel(cr, 40, y + 2, 16, 26, Shade(p.hull, 0.75));
            Panel(cr, 40, y + 30, 16, 28, Shade(p.hull, 0.75));
            Box(cr, 0, y, kRail, 2, p.dark);
        }
        PipeDown(cr, 57, 0, kH, 5, Shade(p.hull, 0.7));
        for (int y = 30 + side * 30; y < kH; y += 120)
            Lamp(cr, 48, y, 3, side ? p.light2 : p.light);
    });
}

// The frame across each seam: a bulkhead ring piece reaching 56 pixels in from each rail, drawn
// half at the bottom and half at the top so that it closes across the join.
void Bulkhead(cairo_t* cr, const Palette& p) {
    Wrapped(cr, [&] {
        BothSides(cr, [&](int) {
            Poly(cr, {{kRail - 2, kH - 14},
                      {kRail + 40, kH - 14},
                      {kRail + 56, kH - 4},
                      {kRail + 56, kH + 4},
                      {kRail + 40, kH + 14},
                      {kRail - 2, kH + 14}});
            FillMetal(cr, Shade(p.hull, 0.9), 0, kH - 14, 0, kH + 14);
            Box(cr, kRail - 2, kH - 1, 58, 2, p.dark);
            Box(cr, kRail + 6, kH - 10, 28, 4, p.trim);
            Box(cr, kRail + 6, kH + 6, 28, 4, p.trim);
            Lamp(cr, kRail + 48, kH, 2.5, p.light);
        });
    });
}

// ---- the layouts ----

// Launch hangar, the wall behind the launch pad: decks with hazard edges and flood lamps, the
// middle left clear for the menu.
void HangarDecks(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        const double reach = 120 + side * 8;
        Poly(cr, {{kRail, 30}, {kRail + reach, 60}, {kRail + reach, 420}, {kRail, 450}});
        FillMetal(cr, p.hull, kRail, 0, kRail + reach, 0);
        for (int k = 0; k < 6; ++k)
            Panel(cr, kRail + 6, 70 + k * 58, reach - 26, 52, Shade(p.hull, 0.85 + 0.1 * (k % 2)),
                  k % 3 == 0 ? 2 : 0);
        Hazard(cr, kRail + reach - 14, 60, 14, 360, p.trim, p.dark);
        for (int k = 0; k < 4; ++k) {
            Vent(cr, kRail + 14, 84 + k * 90, 30, 22, p.hull);
            Lamp(cr, kRail + reach - 24, 90 + k * 90, 4, p.light);
        }
        // A gantry crane standing out over the edge.
        Panel(cr, kRail + reach - 10, 226, 46, 14, Shade(p.hull, 1.1));
        Box(cr, kRail + reach + 30, 240, 4, 18, Shade(p.dark, 1.5));
        Lamp(cr, kRail + reach + 32, 262, 3, p.light2);
    });
}

// Hangar walls lined with cargo racks and cranes on rails.
void CargoRacks(cairo_t* cr, const Palette& p, uint32_t seed) {
    BothSides(cr, [&](int side) {
        Box(cr, kRail, 24, 14, 432, Shade(p.hull, 0.7));
        for (int k = 0; k < 7; ++k) {
            const double y = 34 + k * 60;
            const double w = 60 + 40 * Hash01(k, side, seed);
            const Rgb crate = Mix(p.hull, k % 3 == 0 ? p.trim : p.light2, 0.18 + 0.1 * (k % 2));
            Panel(cr, kRail + 14, y, w, 48, crate, 1);
            Box(cr, kRail + 14 + w - 8, y + 6, 3, 36, Shade(crate, 0.6));
            if (k % 2 == 0) Lamp(cr, kRail + 22, y + 8, 2.5, p.light);
        }
        // Crane rail with its trolley.
        PipeDown(cr, kRail + 118, 24, 456, 6, Shade(p.hull, 0.9));
        Panel(cr, kRail + 104, 180 + 90 * side, 34, 44, Shade(p.trim, 0.8));
        Lamp(cr, kRail + 121, 202 + 90 * side, 3, p.light2);
    });
}

// The launch tunnel mouth: walls stepping inwards, chevron lamps pointing the way up.
void LaunchTunnel(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int) {
        Poly(cr, {{kRail, 24},
                  {kRail + 70, 24},
                  {kRail + 110, 90},
                  {kRail + 110, 390},
                  {kRail + 70, 456},
                  {kRail, 456}});
        FillMetal(cr, p.hull, kRail, 0, kRail + 110, 0);
        for (int k = 0; k < 5; ++k)
            Panel(cr, kRail + 8, 100 + k * 58, 60, 50, Shade(p.hull, 0.8), 1);
        Box(cr, kRail + 96, 90, 14, 300, p.dark);
        for (int k = 0; k < 9; ++k) {
            const double y = 110 + k * 32;
            Poly(cr, {{kRail + 98, y + 10},
                      {kRail + 103, y},
                      {kRail + 108, y + 10},
                      {kRail + 108, y + 16},
                      {kRail + 103, y + 6},
                      {kRail + 98, y + 16}});
            FillRgb(cr, Shade(p.light, 0.55 + 0.05 * k));
        }
        Hazard(cr, kRail + 4, 30, 64, 12, p.trim, p.dark);
        Hazard(cr, kRail + 4, 438, 64, 12, p.trim, p.dark);
        Lamp(cr, kRail + 84, 60, 4, p.light2);
        Lamp(cr, kRail + 84, 420, 4, p.light2);
    });
}

// Station trusses: two long braced girders on each side with modules hung between them.
void Trusses(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        for (int k = 0; k < 3; ++k) {
            const double y = 48 + k * 140 + side * 16;
            Girder(cr, kRail, kRail + 150 - 30 * (k % 2), y, 20, Shade(p.hull, 1.05));
            Lamp(cr, kRail + 150 - 30 * (k % 2), y + 10, 3, p.light);
        }
        for (int k = 0; k < 3; ++k) {
            const double y = 76 + k * 140 + side * 16;
            Panel(cr, kRail, y, 62, 86, Shade(p.hull, 0.85), 2);
            Windows(cr, kRail + 14, y + 10, 5, 14, 6, 6, p.light, 300 + side);
            Windows(cr, kRail + 40, y + 10, 5, 14, 6, 6, p.light, 310 + side);
        }
    });
}

// Pressure tanks lying across the rails, with pipes running between them.
void Tanks(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        PipeDown(cr, kRail + 8, 24, 456, 8, Shade(p.trim, 0.9));
        PipeDown(cr, kRail + 20, 24, 456, 5, Shade(p.hull, 0.9));
        for (int k = 0; k < 4; ++k) {
            const double y = 40 + k * 104 + (side ? 26 : 0);
            const double len = 110 + 36 * ((k + side) % 2);
            Cylinder(cr, kRail + 4, y, len, 44, Shade(p.hull, 1.05));
            cairo_arc(cr, kRail + 4 + len, y + 22, 22, -M_PI / 2, M_PI / 2);
            FillMetal(cr, Shade(p.hull, 0.9), 0, y, 0, y + 44);
            Box(cr, kRail + 30, y + 14, 24, 6, p.trim);
            Lamp(cr, kRail + len - 4, y + 22, 3, k % 2 ? p.light2 : p.light);
        }
    });
}

// Radiator fins standing out from the rails on short booms.
void Radiators(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        for (int k = 0; k < 2; ++k) {
            const double y = 50 + k * 220 + side * 30;
            Box(cr, kRail, y + 70, 30, 20, Shade(p.hull, 0.7));
            for (int f = 0; f < 8; ++f) {
                const double fy = y + f * 20;
                Box(cr, kRail + 30, fy, 130 - 6 * std::abs(f - 4), 14, Shade(p.trim, 0.55));
                Box(cr, kRail + 30, fy, 130 - 6 * std::abs(f - 4), 2, Shade(p.trim, 0.95));
                Box(cr, kRail + 30, fy + 12, 130 - 6 * std::abs(f - 4), 2, Shade(p.trim, 0.3));
            }
            PipeDown(cr, kRail + 34, y - 4, y + 164, 6, Shade(p.hull, 1.1));
            Lamp(cr, kRail + 150, y + 80, 3, p.light);
        }
    });
}

// Reactor blocks: stepped towers with vents and a glowing core window.
void Reactors(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        const double y = 60 + side * 100;
        Poly(cr, {{kRail, y},
                  {kRail + 100, y + 20},
                  {kRail + 140, y + 70},
                  {kRail + 140, y + 190},
                  {kRail + 100, y + 240},
                  {kRail, y + 260}});
        FillMetal(cr, p.hull, kRail, 0, kRail + 140, 0);
        Panel(cr, kRail + 10, y + 40, 80, 180, Shade(p.hull, 0.8), 3);
        Box(cr, kRail + 96, y + 80, 30, 100, p.dark);
        for (int k = 0; k < 5; ++k)
            Box(cr, kRail + 100, y + 86 + k * 19, 22, 12, Shade(p.light, 0.35 + 0.12 * (k % 3)));
        Vent(cr, kRail + 18, y + 50, 30, 40, p.hull);
        Vent(cr, kRail + 18, y + 170, 30, 40, p.hull);
        Lamp(cr, kRail + 130, y + 66, 3, p.light2);
        Lamp(cr, kRail + 130, y + 194, 3, p.light2);
        // A smaller block on the other end of the wall.
        const double y2 = y + 280 > 420 ? y - 200 : y + 280;
        Panel(cr, kRail, std::max(24.0, y2), 70, 80, Shade(p.hull, 0.9), 1);
        Windows(cr, kRail + 50, std::max(24.0, y2) + 10, 4, 16, 8, 8, p.light, 500 + side);
    });
}

// Docking arms reaching far in, and one catwalk across the whole gap low in the picture.
void DockingArms(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        for (int k = 0; k < 2; ++k) {
            const double y = 70 + k * 170 + side * 40;
            const double reach = 150 + 30 * k;
            Poly(cr, {{kRail, y},
                      {kRail + reach - 20, y + 10},
                      {kRail + reach, y + 24},
                      {kRail + reach - 20, y + 38},
                      {kRail, y + 48}});
            FillMetal(cr, p.hull, 0, y, 0, y + 48);
            Box(cr, kRail + 10, y + 22, reach - 40, 4, p.dark);
            Windows(cr, kRail + 16, y + 12, 1, 0, reach - 60, 3, p.light, 700 + k);
            Box(cr, kRail + reach - 14, y + 18, 10, 12, Shade(p.trim, 1.1));
            Lamp(cr, kRail + reach - 6, y + 24, 3, p.light2);
        }
    });
    // The catwalk: a thin girder across, below the middle of the picture.
    Girder(cr, kRail, kW - kRail, 368, 12, Shade(p.hull, 0.9));
    for (double x = kRail + 40; x < kW - kRail; x += 64)
        Lamp(cr, x, 374, 2, p.light);
}

// Fortress bastions: heavy angled armour with gun ports.
void Bastions(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        for (int k = 0; k < 2; ++k) {
            const double y = 40 + k * 210 + side * 24;
            Poly(cr, {{kRail, y},
                      {kRail + 90, y + 20},
                      {kRail + 130, y + 70},
                      {kRail + 130, y + 120},
                      {kRail + 90, y + 170},
                      {kRail, y + 190}});
            FillMetal(cr, p.hull, kRail, y, kRail + 130, y + 190);
            Panel(cr, kRail + 10, y + 40, 70, 110, Shade(p.hull, 0.8), 2);
            Box(cr, kRail + 100, y + 76, 24, 38, p.dark);
            Disc(cr, kRail + 112, y + 95, 8, Shade(p.hull, 0.5));
            Lamp(cr, kRail + 112, y + 95, 4, p.light);
            Box(cr, kRail + 84, y + 30, 3, 130, p.trim);
        }
    });
}

// Ribbed conduits: thick cables bundled along each rail and held by clamps.
void Conduits(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        for (int k = 0; k < 4; ++k)
            PipeDown(cr, kRail + 4 + k * 16, 24, 456, 13 - 2 * (k % 2),
                     k % 2 ? Shade(p.trim, 0.8) : p.hull);
        for (int k = 0; k < 6; ++k) {
            const double y = 40 + k * 72 + side * 24;
            if (y > 430) continue;
            Panel(cr, kRail, y, 76, 14, Shade(p.hull, 1.1));
            Lamp(cr, kRail + 70, y + 7, 2.5, k % 2 ? p.light2 : p.light);
        }
        Panel(cr, kRail + 66, 170 + side * 60, 70, 90, Shade(p.hull, 0.85), 2);
        Vent(cr, kRail + 80, 190 + side * 60, 40, 30, p.hull);
    });
}

// Antenna spires pointing inwards from slim bases.
void Spires(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        for (int k = 0; k < 3; ++k) {
            const double y = 60 + k * 140 + side * 50;
            if (y > 400) continue;
            Panel(cr, kRail, y - 30, 40, 60, Shade(p.hull, 0.9), 1);
            Poly(cr, {{kRail + 40, y - 12},
                      {kRail + 170 - 20 * k, y - 1},
                      {kRail + 170 - 20 * k, y + 1},
                      {kRail + 40, y + 12}});
            FillMetal(cr, Shade(p.hull, 1.15), 0, y - 12, 0, y + 12);
            for (int r = 0; r < 3; ++r)
                Box(cr, kRail + 60 + r * 28, y - 8 + r * 2, 3, 16 - r * 4, p.trim);
            Lamp(cr, kRail + 170 - 20 * k, y, 3, p.light2);
        }
    });
}

// Shield emitters: round domes on braced mounts.
void Emitters(cairo_t* cr, const Palette& p) {
    BothSides(cr, [&](int side) {
        for (int k = 0; k < 2; ++k) {
            const double y = 120 + k * 240 - side * 40;
            Girder(cr, kRail, kRail + 80, y - 10, 20, p.hull);
            cairo_arc(cr, kRail + 100, y, 30, 0, 2 * M_PI);
            FillMetal(cr, p.hull, kRail + 70, y - 30, kRail + 130, y + 30);
            cairo_arc(cr, kRail + 100, y, 18, 0, 2 * M_PI);
            FillRgb(cr, Shade(p.trim, 0.7));
            Lamp(cr, kRail + 100, y, 7, p.light2);
            Box(cr, kRail + 6, y + 40, 40, 60, Shade(p.hull, 0.8));
        }
    });
}

// Grime over everything drawn: noise that repeats every 480 rows darkens and lightens the
// plating a little, so no plate is a flat colour. `level` dims the whole wall, which stays behind
// the sprites.
void Weather(cairo_t* cr, uint32_t seed, double amount, double level) {
    cairo_surface_t* s = cairo_get_target(cr);
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < static_cast<int>(kH); ++y) {
        for (int x = 0; x < static_cast<int>(kW); ++x) {
            uint32_t p;
            std::memcpy(&p, data + static_cast<size_t>(y) * stride + x * 4, 4);
            const uint32_t a = p >> 24;
            if (a == 0) continue;
            const double n = Fbm(x / 48.0, y / 48.0, seed, 4, 0, 10) - 0.5;
            const double speck = Hash01(x, y, seed + 9) - 0.5;
            const double k = level * (1 + amount * (1.4 * n + 0.25 * speck));
            auto ch = [&](int shift) {
                const double v = ((p >> shift) & 255) * k;
                return static_cast<uint32_t>(std::clamp(v, 0.0, static_cast<double>(a)));
            };
            p = a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
            std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &p, 4);
        }
    }
    cairo_surface_mark_dirty(s);
}

// Hull plating over the whole picture: rows of plates of two heights with seams, hatches, vents
// and lamps; a trench down the middle. Repeats every 480 rows.
void Plating(cairo_t* cr, int n) {
    const Rgb base = n == 12 ? Rgb{0.26, 0.30, 0.37} : Rgb{0.33, 0.27, 0.22};
    const Rgb light = n == 12 ? Rgb{0.35, 0.9, 1.0} : Rgb{1.0, 0.6, 0.2};
    Box(cr, 0, 0, kW, kH, Shade(base, 0.6));
    const uint32_t seed = 7700 + n;
    int y = 0;
    for (int row = 0; y < kH; ++row) {
        const int h = row % 3 == 1 ? 40 : 60; // 60 + 40 + 60 + ... fills 480 exactly
        int x = 0;
        for (int col = 0; x < kW; ++col) {
            const int w = 64 + 32 * static_cast<int>(Hash01(col, row, seed) * 3);
            const int ww = std::min(w, static_cast<int>(kW) - x);
            const double k = 0.85 + 0.3 * Hash01(col, row, seed + 1);
            Panel(cr, x + 1, y + 1, ww - 2, h - 2, Shade(Mix(base, {0.55, 0.55, 0.58}, 0.3), k),
                  ww > 80 ? 1 : 0);
            const double pick = Hash01(col, row, seed + 2);
            if (pick < 0.18)
                Vent(cr, x + 10, y + 10, std::min(40, ww - 20), h - 20, base);
            else if (pick < 0.3)
                Lamp(cr, x + ww / 2.0, y + h / 2.0, 3.5, light);
            else if (pick < 0.42)
                Panel(cr, x + 12, y + 10, ww - 24, h - 20, Shade(base, 1.15));
            x += ww;
        }
        y += h;
    }
    // The trench down the middle.
    Box(cr, 292, 0, 56, kH, Shade(base, 0.4));
    PipeDown(cr, 300, 0, kH, 10, Shade(base, 0.9));
    PipeDown(cr, 330, 0, kH, 10, Shade(base, 0.9));
    for (int ly = 20; ly < kH; ly += 40)
        Lamp(cr, 320, ly, 3, light);
}

} // namespace

void PaintWall(cairo_t* cr, const CellInfo& c) {
    const int n = c.variant;
    if (n >= 12) {
        Plating(cr, n);
        Weather(cr, 800 + n, 0.35, 0.85);
        return;
    }
    const Palette p = PaletteOf(n);
    switch (n) {
    case 0:
        HangarDecks(cr, p);
        break;
    case 1:
        CargoRacks(cr, p, 21);
        break;
    case 2:
        LaunchTunnel(cr, p);
        break;
    case 3:
        Trusses(cr, p);
        break;
    case 4:
        Tanks(cr, p);
        break;
    case 5:
        Radiators(cr, p);
        break;
    case 6:
        Reactors(cr, p);
        break;
    case 7:
        DockingArms(cr, p);
        break;
    case 8:
        Bastions(cr, p);
        break;
    case 9:
        Conduits(cr, p);
        break;
    case 10:
        Spires(cr, p);
        break;
    default:
        Emitters(cr, p);
        break;
    }
    Bulkhead(cr, p);
    Rails(cr, p);
    Weather(cr, 900 + n, 0.45, 0.72);
}

} // namespace assetgen
