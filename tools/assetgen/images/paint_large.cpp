// Mid-size craft, large structures and bosses. Drawn in pixels about the cell centre, nose down
// (they fly toward the player); each keeps its guns where its behaviour fires from.
#include "images/paint.h"

#include "enemies/enemy_types.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {
namespace {

// Draws the larger enemy craft, ground structures and bosses as cairo vector paths, with kEdge as
// the shared outline colour. PaintLarge saves the context, LargeBody moves the origin to the cell
// centre and dispatches on the variant to one routine, then PaintLarge restores and calls
// FinishCraft in plain cell coordinates. Routines for banking craft get a roll value from BankOf,
// computed from the frame index. They apply it twice: once as a uniform squeeze through Roll, and
// once per half inside Sym. Most hulls are built with Sym from a right-half outline, with helper
// plates, barrels, vents and lights layered on top in painting order, so later calls cover earlier
// ones.
const Rgb kEdge = {0.10, 0.10, 0.16};

// Symmetric plate from its right half (x ≥ 0), rolled by `bank`: narrower, one side lit more.
void Sym(cairo_t* cr, Pts half, Rgb body, double bank = 0) {
    // The points are copied into a vector and scanned for their vertical extent and widest x. Both
    // halves then share one gradient box from −right to right, so the two sides' metal shading
    // lines up across the centre. The list must be non-empty, since its first and last points
    // anchor the path.
    std::vector<std::pair<double, double>> p(half);
    double top = 1e9, bottom = -1e9, right = 0;
    for (const auto& [x, y] : p) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        right = std::max(right, x);
    }
    // Each half is a separate closed path, filled and outlined on its own, so the centre line is
    // stroked twice. Example with bank 0.5: the right half gets span 0.85 and shade 0.86, while
    // the left gets span −1 and shade 1.14. A positive bank therefore narrows and darkens the
    // right side.
    for (const int side : {1, -1}) {
        // Rolling toward one side foreshortens that half.
        const double span = side * (1 - 0.30 * std::max(0.0, side * bank));
        // The path starts and ends on the centre line at the first and last point's y, so the
        // outline need not begin or end at x = 0.
        cairo_move_to(cr, 0, p[0].second);
        for (const auto& [x, y] : p)
            cairo_line_to(cr, span * x, y);
        cairo_line_to(cr, 0, p.back().second);
        cairo_close_path(cr);
        // The shade factor uses `side` and not the clamped value, so one half darkens by as much
        // as the other brightens.
        FillMetal(cr, Shade(body, 1 - side * 0.28 * bank), -right, top, right, bottom, true);
        StrokeRgb(cr, kEdge, 1.2);
    }
}

void Rect(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    cairo_rectangle(cr, x, y, w, h);
    // The gradient box is the rectangle itself, so each plate carries its own full light-to-dark
    // sweep.
    FillMetal(cr, c, x, y, x + w, y + h, true);
    StrokeRgb(cr, kEdge, 1);
}

void Light(cairo_t* cr, double x, double y, double r, Rgb c) {
    // The inner colour is 80% of the way to white, giving a bright centre inside the coloured
    // halo.
    Glow(cr, x, y, r, c, Mix(c, {1, 1, 1}, 0.8));
}

// A gun barrel from (x, y) pointing down (dir 1) or up (dir −1).
void Barrel(cairo_t* cr, double x, double y, double len, double width, int dir) {
    // The rectangle always ends at y: for dir 1 it runs from y − len up to y, and for dir −1 from
    // y down to y + len. In both cases (x, y) is the muzzle tip. For example, Barrel(−14, 46, 14,
    // 5, 1) covers y 32 to 46.
    cairo_rectangle(cr, x - width / 2, dir > 0 ? y - len : y, width, len);
    // Both gradient y values are 0, so the metal sweep runs straight across the barrel's width,
    // whatever its position.
    FillMetal(cr, {0.72, 0.72, 0.76}, x - width / 2, 0, x + width / 2, 0, true);
    StrokeRgb(cr, kEdge, 1);
}

// All n bars go into one path and get one fill. Each bar is 45% of the pitch tall; with n 4 and
// gap 10, the tops sit at y, y+10, y+20 and y+30, each 4.5 high.
void Slots(cairo_t* cr, double x, double y, double w, int n, double gap, Rgb c) {
    for (int k = 0; k < n; ++k)
        cairo_rectangle(cr, x, y + k * gap, w, gap * 0.45);
    FillRgb(cr, c);
}

// Dark slots of a vent, w × h, its top-left corner at (x, y).
void Vent(cairo_t* cr, double x, double y, double w, double h) {
    Box(cr, x, y, w, h, {0.14, 0.14, 0.18});
    // Bars start 2 below the top at a pitch of 4, and stop once a bar would come within 1 of the
    // bottom. With h 16 that gives bars at +2, +6 and +10.
    for (double yy = y + 2; yy + 2 <= y + h - 1; yy += 4)
        Box(cr, x + 1, yy, w - 2, 1.5, {0.32, 0.32, 0.38});
}

// Every exhaust shares one y and radius, and each x in the list gets its own glow.
void Engines(cairo_t* cr, double y, std::initializer_list<double> xs, double r, Rgb c) {
    for (const double x : xs)
        Light(cr, x, y, r, c);
}

// Maps frame i onto a roll from −1 to 1, where r is the level frame and m the last frame. Frames
// before r roll negative, falling linearly to −1 at frame 0; frames after r rise to +1 at frame m.
// With (i, 3, 6): frame 0 gives −1, 2 gives −1/3, 3 gives 0, 5 gives 2/3 and 6 gives 1. The max
// guards keep r 0 or m equal to r from dividing by zero.
double BankOf(int i, int r, int m) {
    if (i < r) return -static_cast<double>(r - i) / std::max(1, r);
    if (i > r) return static_cast<double>(i - r) / std::max(1, m - r);
    return 0;
}

// Bank: squeeze across, keeping the centre.
void Roll(cairo_t* cr, double bank) {
    // The squeeze depends only on the size of the bank, at most 6% at ±1, and it stays in force
    // for everything the craft draws afterwards. The lopsided look comes from Sym's own per-half
    // foreshortening.
    cairo_scale(cr, 1 - 0.06 * std::fabs(bank), 1);
}

void Gunship100(cairo_t* cr, double b) {
    // Roll runs before any drawing so that struts, nacelles and hull are all squeezed alike.
    Roll(cr, b);
    const Rgb body = {0.42, 0.56, 0.42};
    const Rgb stripe = {0.90, 0.78, 0.25};
    // Struts out to the two engine nacelles.
    for (const int s : {1, -1}) {
        Rect(cr, s > 0 ? 20 : -30, -14, 10, 8, Shade(body, 0.7));
        Rect(cr, s > 0 ? 20 : -30, 18, 10, 6, Shade(body, 0.7));
    }
    for (const int s : {1, -1}) {
        // A nacelle: a rounded pod lit down one side, intake in front, exhaust behind.
        const double x = s > 0 ? 27 : -41;
        cairo_rectangle(cr, x, -46, 14, 90);
        cairo_pattern_t* pat = cairo_pattern_create_linear(x, 0, x + 14, 0);
        // The pod's shade leans with the bank like Sym's halves: with b 1, the right pod drops to
        // 0.75 and the left rises to 1.25.
        const Rgb pod = Shade(body, 1 - 0.25 * s * b);
        const Rgb hi = Shade(pod, 1.4), lo = Shade(pod, 0.45);
        cairo_pattern_add_color_stop_rgb(pat, 0, pod.r, pod.g, pod.b);
        cairo_pattern_add_color_stop_rgb(pat, 0.3, hi.r, hi.g, hi.b);
        cairo_pattern_add_color_stop_rgb(pat, 1, lo.r, lo.g, lo.b);
        cairo_set_source(cr, pat);
        // The fill preserves the path so the outline can follow. The pattern can be released right
        // after, because cairo keeps its own reference while it is the source.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(pat);
        StrokeRgb(cr, kEdge, 1);
        Box(cr, x + 2, 36, 10, 6, {0.12, 0.12, 0.14});
        for (int k = 0; k < 4; ++k)
            Box(cr, x + 1, -30 + k * 16, 12, 1.5, Shade(pod, 0.55));
        Box(cr, x + 1, 0, 12, 4, stripe);
    }
    // The main hull goes down after the nacelles so it covers the strut roots between them.
    Sym(cr, {{0, -58}, {14, -58}, {22, -30}, {28, -10}, {28, 8}, {20, 44}, {12, 58}, {0, 60}}, body,
        b);
    // The raised spine, a stripe across and the canopy near the nose.
    Sym(cr, {{0, -54}, {8, -52}, {11, -10}, {10, 30}, {0, 36}}, Shade(body, 1.2), b);
    // A darker band across the hull, with the yellow stripe painted along its upper part.
    Rect(cr, -22, -6, 44, 10, Shade(body, 0.8));
    Box(cr, -20, -3, 40, 3, stripe);
    Vent(cr, -18, -40, 8, 16);
    Vent(cr, 10, -40, 8, 16);
    // The muzzles sit at y 46, pointing forward, with the barrels running back to y 32.
    Barrel(cr, -14, 46, 14, 5, 1);
    Barrel(cr, 14, 46, 14, 5, 1);
    Light(cr, 0, 20, 7, {0.3, 0.9, 1.0});
    Engines(cr, -40, {-34.0, 34.0}, 5, {1, 0.5, 0.1});
}

void Gunship101(cairo_t* cr, double b) {
    Roll(cr, b);
    const Rgb body = {0.65, 0.32, 0.25};
    // The wing outline goes down first, one shade darker, and the narrower hull is laid over its
    // middle.
    Sym(cr, {{0, -30}, {30, -24}, {46, -14}, {46, 0}, {28, 8}, {22, 40}, {10, 56}, {0, 58}},
        Shade(body, 0.85), b);
    Sym(cr, {{0, -60}, {12, -58}, {20, -20}, {18, 30}, {8, 50}, {0, 52}}, body, b);
    for (const int s : {1, -1}) {
        // Gun pods at the wing tips; their gradient box is the circle's bounding square, and they
        // are left without an outline.
        cairo_arc(cr, s * 43.5, -8, 7, 0, 2 * M_PI);
        FillMetal(cr, {0.7, 0.7, 0.7}, s * 43.5 - 7, -15, s * 43.5 + 7, -1);
        Light(cr, s * 43.5, -8, 3, {1, 0.4, 0.1});
    }
    Light(cr, 0, 0, 8, {1.0, 0.8, 0.2});
    Engines(cr, -56, {-8.0, 8.0}, 5, {1, 0.5, 0.1});
}

void Gunship102(cairo_t* cr, double b) {
    Roll(cr, b);
    const Rgb body = {0.50, 0.38, 0.68};
    const Rgb stripe = {0.95, 0.55, 0.20};
    // The wing plate is drawn under the hull; its stripe and slats are added per side before the
    // hull covers the inner ends.
    Sym(cr, {{0, -48}, {44, -44}, {44, -20}, {20, -16}}, Shade(body, 0.8), b);
    for (const int s : {1, -1}) {
        // Wing armour with a warning stripe along its trailing edge.
        Poly(cr, {{s * 18.0, -44}, {s * 42.0, -42}, {s * 42.0, -36}, {s * 18.0, -38}});
        FillRgb(cr, stripe);
        Box(cr, s > 0 ? 24 : -38, -32, 14, 2, Shade(body, 0.5));
        Box(cr, s > 0 ? 24 : -38, -27, 14, 2, Shade(body, 0.5));
    }
    Sym(cr, {{0, -60}, {14, -56}, {18, 0}, {14, 48}, {6, 62}, {0, 62}}, body, b);
    Sym(cr, {{0, -52}, {7, -50}, {9, 0}, {7, 36}, {0, 42}}, Shade(body, 1.25), b);
    for (int k = 0; k < 4; ++k)
        Box(cr, -6, 10 + k * 8, 12, 2, Shade(body, 0.55));
    Vent(cr, -14, -26, 6, 18);
    Vent(cr, 8, -26, 6, 18);
    Rect(cr, -5, 50, 10, 12, {0.8, 0.9, 1.0});
    Light(cr, 0, 56, 5, {0.4, 0.8, 1.0});
    Light(cr, 0, -1, 7, {0.9, 0.4, 1.0});
    // Four exhausts, two behind each wing, all at y −46.
    Engines(cr, -46, {-36.0, -20.0, 20.0, 36.0}, 4, {1, 0.5, 0.2});
}

void Carrier103(cairo_t* cr) {
    const Rgb body = {0.35, 0.50, 0.80};
    Sym(cr, {{0, -60}, {30, -56}, {40, -30}, {40, 40}, {28, 56}, {0, 58}}, body);
    Rect(cr, -30, 14, 60, 36, Shade(body, 0.7));
    // With dir −1 these barrels run from y −52 down to −40, so their muzzles point toward the top
    // of the cell.
    Barrel(cr, -10, -52, 12, 5, -1);
    Barrel(cr, 10, -52, 12, 5, -1);
    Slots(cr, -20, -40, 40, 4, 10, Shade(body, 0.55));
    Light(cr, 0, 2, 6, {0.3, 1.0, 0.6});
}

void Armoured104(cairo_t* cr) {
    const Rgb body = {0.55, 0.58, 0.62};
    Sym(cr, {{0, -62}, {30, -56}, {44, -20}, {44, 36}, {32, 60}, {0, 62}}, body);
    Rect(cr, -20, -58, 40, 58, Shade(body, 0.8));
    Slots(cr, -14, -52, 28, 5, 10, {0.3, 0.32, 0.38});
    // This plate reaches y 62 and covers the lower halves of the hull plates drawn before it. The
    // barrels that follow run from 62 to 72, past the hull's end.
    Rect(cr, -26, -8, 52, 70, Shade(body, 0.6)); // bay of the core
    Barrel(cr, -16, 72, 10, 5, 1);
    Barrel(cr, 16, 72, 10, 5, 1);
}

void Twin110(cairo_t* cr, double b) {
    Roll(cr, b);
    const Rgb body = {0.90, 0.60, 0.25};
    Sym(cr, {{0, -30}, {24, -26}, {44, -8}, {44, 10}, {24, 14}, {14, 40}, {0, 44}}, body, b);
    Sym(cr, {{0, -40}, {8, -38}, {10, 20}, {0, 30}}, Shade(body, 1.2), b);
    for (const int s : {1, -1}) {
        // The pods sit at ±32.5, and each glow is centred in its pod.
        cairo_arc(cr, s * 32.5, 0, 8, 0, 2 * M_PI);
        FillMetal(cr, {0.6, 0.6, 0.65}, s * 32.5 - 8, -8, s * 32.5 + 8, 8);
        Light(cr, s * 32.5, 0, 4, {1, 0.3, 0.1});
    }
    Light(cr, 0, 14, 6, {0.3, 0.8, 1});
}

void Ring111(cairo_t* cr, double b) {
    Roll(cr, b);
    const Rgb body = {0.25, 0.70, 0.70};
    // The outer arc and the reversed inner arc form one path, joined by the short line cairo adds
    // between them. Under the default winding rule the opposite directions cancel, so the inner
    // disc stays empty and the fill is a ring 28 to 42 wide.
    cairo_arc(cr, 0, 0, 42, 0, 2 * M_PI);
    cairo_arc_negative(cr, 0, 0, 28, 2 * M_PI, 0);
    FillMetal(cr, body, -40, -40, 40, 40, true);
    StrokeRgb(cr, kEdge, 1.2);
    Sym(cr, {{0, -34}, {10, -30}, {14, 0}, {10, 30}, {0, 34}}, Shade(body, 1.25), b);
    Light(cr, 0, -19, 5, {1.0, 0.9, 0.3});
    // Six lamps 60° apart, offset 30° from the axes, on radius 35, the middle of the ring's width.
    for (int k = 0; k < 6; ++k) {
        const double a = k * M_PI / 3 + M_PI / 6;
        Light(cr, 35 * std::cos(a), 35 * std::sin(a), 3, {0.6, 1.0, 0.9});
    }
}

void Curve112(cairo_t* cr, double b) {
    Roll(cr, b);
    const Rgb body = {0.70, 0.75, 0.30};
    Sym(cr, {{0, -36}, {18, -30}, {44, 0}, {40, 12}, {18, 6}, {10, 38}, {0, 44}}, body, b);
    Barrel(cr, -15, -24, 12, 5, -1);
    Barrel(cr, 14, -24, 12, 5, -1);
    Light(cr, 0, 4, 6, {0.9, 0.3, 0.2});
    Engines(cr, -32, {-6.0, 6.0}, 4, {1, 0.6, 0.2});
}

void Pod113(cairo_t* cr) {
    const Rgb body = {0.75, 0.55, 0.30};
    Sym(cr, {{0, -60}, {16, -56}, {26, -30}, {26, 40}, {16, 60}, {0, 62}}, body);
    Rect(cr, -26, 0, 52, 12, Shade(body, 0.7)); // arm rails
    Barrel(cr, -18, 62, 8, 5, 1);
    Barrel(cr, 18, 62, 8, 5, 1);
    Light(cr, 0, -20, 7, {0.4, 1, 0.5});
}

void Slab114(cairo_t* cr, const CellInfo& c) {
    // The outline is sized from the cell with a 4-pixel margin, and its corners are cut 30 pixels
    // on each side. The cell must therefore be more than 68 pixels across in both directions for
    // the points to stay in order.
    const double w = c.w / 2.0 - 4, h = c.h / 2.0 - 4;
    Sym(cr, {{0, -h}, {w - 30, -h}, {w, -h + 30}, {w, h - 30}, {w - 30, h}, {0, h}},
        {0.45, 0.47, 0.52});
    // Seven ribs at 32-pixel spacing, centred on x = 0, each running the height of the slab less 8
    // at each end.
    for (int k = -3; k <= 3; ++k)
        Box(cr, k * 32 - 1, -h + 8, 2, 2 * h - 16, {0.35, 0.37, 0.42});
    for (const int s : {1, -1}) {
        // A column of five lamps 14 inside each long edge, 28 apart, starting 30 below the top
        // edge.
        for (int k = 0; k < 5; ++k)
            Light(cr, s * (w - 14), -h + 30 + k * 28, 3, {1.0, 0.75, 0.2});
    }
    Rect(cr, -60, -22, 120, 44, {0.38, 0.40, 0.46});
    Slots(cr, -50, -16, 100, 4, 9, {0.95, 0.75, 0.2});
}

void Tower1140(cairo_t* cr) {
    Sym(cr, {{0, -36}, {50, -36}, {76, -10}, {76, 18}, {50, 36}, {0, 36}}, {0.55, 0.58, 0.64});
    Rect(cr, -36, -22, 72, 30, {0.35, 0.55, 0.80});
    Slots(cr, -30, -18, 60, 3, 9, {0.75, 0.95, 1.0});
    for (const int s : {1, -1})
        Light(cr, s * 62, 0, 5, {1, 0.3, 0.2});
}

void Carrier115(cairo_t* cr) {
    const Rgb body = {0.50, 0.55, 0.70};
    Sym(cr,
        {{0, -90},
         {26, -86},
         {30, -30},
         {74, -22},
         {74, 20},
         {30, 28},
         {46, 76},
         {30, 92},
         {0, 92}},
        body);
    Barrel(cr, -19, -96, 12, 6, -1);
    Barrel(cr, 18, -96, 12, 6, -1);
    for (const int s : {1, -1}) {
        cairo_arc(cr, s * 38, 68, 10, 0, 2 * M_PI);
        FillMetal(cr, {0.6, 0.5, 0.7}, s * 38 - 10, 58, s * 38 + 10, 78);
        Light(cr, s * 38, 68, 4, {0.9, 0.5, 1.0});
    }
    Slots(cr, -60, -12, 120, 3, 9, Shade(body, 0.6));
    Light(cr, 0, 40, 9, {0.4, 0.9, 1.0});
}

void Gunship116(cairo_t* cr) {
    const Rgb body = {0.70, 0.30, 0.35};
    Sym(cr,
        {{0, -92},
         {20, -88},
         {28, -34},
         {88, -28},
         {88, 24},
         {60, 34},
         {30, 40},
         {22, 88},
         {0, 92}},
        body);
    for (const int s : {1, -1}) {
        Rect(cr, s * 53 - 9, 10, 18, 30, {0.6, 0.6, 0.66});
        Light(cr, s * 53, 28, 5, {1, 0.5, 0.1});
        Light(cr, s * 78, -2, 4, {0.3, 0.9, 1.0});
    }
    Light(cr, 0, -4, 11, {1.0, 0.85, 0.3});
    Engines(cr, -84, {-10.0, 10.0}, 6, {1, 0.5, 0.1});
}

void Cruiser117(cairo_t* cr, bool mirrored) {
    // A mirrored frame flips the whole drawing left to right. The beam cannon and fan gun
    // described below therefore swap sides there, as do the lights that go with them.
    if (mirrored) cairo_scale(cr, -1, 1);
    const Rgb body = {0.40, 0.52, 0.60};
    Sym(cr, {{0, -112}, {22, -108}, {56, -64}, {56, -40}, {26, -30}, {30, 80}, {16, 112}, {0, 114}},
        body);
    // The beam cannon sits right of the keel (x + 13 at the bottom), the fan gun left (x − 15).
    Rect(cr, 6, 60, 16, 50, {0.75, 0.80, 0.85});
    Light(cr, 14, 106, 6, {0.4, 0.9, 1.0});
    Rect(cr, -22, -44, 14, 16, {0.7, 0.5, 0.4});
    Light(cr, -15, -36, 4, {1, 0.4, 0.1});
    Slots(cr, -20, -20, 40, 6, 12, Shade(body, 0.6));
    Engines(cr, -104, {-8.0, 8.0}, 5, {1, 0.5, 0.2});
}

void MidBoss149(cairo_t* cr) {
    const Rgb body = {0.46, 0.48, 0.56};
    const Rgb wingCol = {0.36, 0.38, 0.46};
    const Rgb accent = {0.20, 0.55, 0.70};
    // Wings with their pods; the wing guns hang at x ± 139, y + 57.
    Sym(cr,
        {{0, -30},
         {60, -50},
         {88, -72},
         {124, -56},
         {150, -30},
         {156, 40},
         {146, 66},
         {120, 74},
         {70, 40},
         {0, 40}},
        wingCol);
    for (const int s : {1, -1}) {
        // Armour plates along the wing, a painted stripe and the leading-edge strip.
        Poly(cr, {{s * 60.0, -46}, {s * 88.0, -66}, {s * 122.0, -52}, {s * 96.0, -34}});
        FillMetal(cr, Shade(wingCol, 1.2), s * 60, -66, s * 122, -34, true);
        StrokeRgb(cr, kEdge, 1);
        Poly(cr, {{s * 140.0, -26}, {s * 150.0, -22}, {s * 152.0, 36}, {s * 142.0, 34}});
        FillRgb(cr, accent);
        Poly(cr, {{s * 44.0, 26},
                  {s * 70.0, 36},
                  {s * 118.0, 70},
                  {s * 112.0, 72},
                  {s * 66.0, 40},
                  {s * 44.0, 32}});
        FillRgb(cr, Shade(accent, 0.8));
        Vent(cr, s * 136 - 6, 6, 12, 24);
        // The pod: a turbine in an armoured ring.
        cairo_arc(cr, s * 101, 0, 34, 0, 2 * M_PI);
        FillMetal(cr, {0.40, 0.38, 0.48}, s * 101 - 30, -30, s * 101 + 30, 30, true);
        StrokeRgb(cr, kEdge, 1.2);
        cairo_arc(cr, s * 101, 0, 26, 0, 2 * M_PI);
        FillRgb(cr, {0.16, 0.14, 0.20});
        // Ten blades at 36° spacing. Each starts offset by s times 0.2 and its outer end is turned
        // a further s times 0.35, so the two turbines swirl in mirrored senses. All blades are
        // stroked together in a single call.
        for (int k = 0; k < 10; ++k) {
            const double a = k * M_PI / 5 + s * 0.2;
            cairo_move_to(cr, s * 101 + 9 * std::cos(a), 9 * std::sin(a));
            cairo_line_to(cr, s * 101 + 25 * std::cos(a + s * 0.35), 25 * std::sin(a + s * 0.35));
        }
        StrokeRgb(cr, {0.55, 0.50, 0.62}, 3);
        Light(cr, s * 101, 0, 10, {0.95, 0.30, 0.55});
        // The barrel spans y 34 to 48 with its muzzle at the lower end.
        Barrel(cr, s * 138.5, 48, 14, 6, 1);
        Light(cr, s * 114, 67, 3, {1, 0.6, 0.2});
        Light(cr, s * 93, 71, 3, {1, 0.6, 0.2});
        Light(cr, s * 114, -43, 3, {0.4, 0.9, 1});
        Light(cr, s * 93, -61, 3, {0.4, 0.9, 1});
        Light(cr, s * 51, 26, 5, {1.0, 0.8, 0.2});
        Barrel(cr, s * 23, 62, 14, 5, 1);
    }
    // The hull: outer plating, a raised spine in segments, the bridge and the engines at the back.
    Sym(cr, {{0, -76}, {30, -70}, {40, 0}, {34, 70}, {0, 78}}, body);
    Sym(cr, {{0, -70}, {14, -66}, {18, -10}, {16, 50}, {0, 60}}, Shade(body, 1.15));
    // Five cross seams 22 apart down the spine, from y −52 to 36.
    for (int k = 0; k < 5; ++k)
        Box(cr, -15, -52 + k * 22, 30, 2, Shade(body, 0.55));
    for (const int s : {1, -1}) {
        Poly(cr, {{s * 20.0, 10}, {s * 36.0, 14}, {s * 32.0, 56}, {s * 18.0, 54}});
        FillRgb(cr, Shade(accent, 0.9));
        Slots(cr, s * 27 - 4, -40, 8, 4, 9, Shade(body, 0.45));
    }
    Rect(cr, -9, 20, 18, 24, {0.25, 0.45, 0.60});
    Slots(cr, -6, 24, 12, 2, 9, {0.55, 0.90, 1.0});
    Light(cr, 0, -20, 10, {0.4, 1.0, 0.6});
    Engines(cr, -72, {-18.0, 0.0, 18.0}, 5, {1, 0.55, 0.15});
}

void Fortress150(cairo_t* cr) {
    const Rgb body = {0.50, 0.48, 0.40};
    // The outline has 40-pixel cuts at each corner, which makes an octagon 152 pixels across.
    Sym(cr, {{0, -76}, {40, -76}, {76, -40}, {76, 40}, {40, 76}, {0, 76}}, body);
    cairo_arc(cr, 0, 0, 44, 0, 2 * M_PI);
    FillMetal(cr, {0.6, 0.58, 0.5}, -40, -40, 40, 40, true);
    StrokeRgb(cr, kEdge, 1.2);
    // Eight lamps every 45° on radius 62, between the central dome's edge at 44 and the hull's
    // flat sides at 76.
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4;
        Light(cr, 62 * std::cos(a), 62 * std::sin(a), 4, {1, 0.6, 0.2});
    }
    Light(cr, 0, 0, 14, {0.9, 0.3, 0.2});
}

void RingTower151(cairo_t* cr, bool open) {
    const Rgb body = {0.45, 0.55, 0.50};
    Sym(cr, {{0, -76}, {24, -70}, {36, -40}, {36, 60}, {24, 76}, {0, 78}}, body);
    for (int k = 0; k < 4; ++k)
        Rect(cr, -30, -50 + k * 30, 60, 8, Shade(body, 0.7));
    // One circle path serves both states. When open, it is filled dark and a glow is placed inside
    // it. When closed, it gets metal with a dark seam band 2 pixels high across the middle.
    cairo_arc(cr, 0, 6, 18, 0, 2 * M_PI);
    if (open) {
        FillRgb(cr, {0.3, 0.15, 0.4});
        Light(cr, 0, 6, 14, {0.9, 0.4, 1.0});
    } else {
        FillMetal(cr, {0.6, 0.65, 0.6}, -18, -12, 18, 24);
        Box(cr, -18, 5, 36, 2, kEdge);
    }
}

void Fortress152(cairo_t* cr) {
    const Rgb body = {0.55, 0.45, 0.40};
    Sym(cr, {{0, -78}, {40, -78}, {48, -60}, {48, 60}, {36, 78}, {0, 78}}, body);
    // The turret ring is centred slightly left of the keel. Its gradient box spans the ring's
    // rough extent.
    cairo_arc(cr, -2, -41, 30, 0, 2 * M_PI); // turret ring
    FillMetal(cr, {0.4, 0.35, 0.32}, -30, -70, 28, -12, true);
    StrokeRgb(cr, kEdge, 1.2);
    Rect(cr, -35, 31, 70, 30, Shade(body, 0.7));
    Slots(cr, -28, 36, 56, 3, 8, {1.0, 0.7, 0.2});
    for (const int s : {1, -1})
        Light(cr, s * 40, 0, 4, {0.3, 0.9, 0.5});
}

void Stage1Boss200(cairo_t* cr) {
    const Rgb body = {0.55, 0.62, 0.70};
    // The top wing goes down first so the main hull covers its inner half.
    Sym(cr, {{0, -58}, {66, -52}, {66, -22}, {30, -18}}, Shade(body, 0.8)); // the top wing
    Sym(cr,
        {{0, -92}, {22, -86}, {30, -30}, {50, -6}, {50, 24}, {24, 40}, {18, 84}, {8, 94}, {0, 94}},
        body);
    for (const int s : {1, -1}) {
        // The mounts are centred at 32 and −35, not exactly mirrored. Both share one gradient box
        // across the hull's width, so the left mount is shaded from a different part of the sweep
        // than the right.
        cairo_arc(cr, s > 0 ? 32 : -35, 8, 16, 0, 2 * M_PI);
        FillMetal(cr, Shade(body, 0.6), -50, -8, 50, 24, true);
        StrokeRgb(cr, kEdge, 1);
        Light(cr, s * 56, -40, 4, {1, 0.3, 0.2});
    }
    Barrel(cr, -8, 94, 14, 5, 1);
    Barrel(cr, 7, 94, 14, 5, 1);
    Light(cr, 0, -42, 8, {0.4, 0.9, 1.0});
    Slots(cr, -10, 40, 20, 4, 9, Shade(body, 0.5));
    Engines(cr, -88, {-10.0, 10.0}, 6, {1, 0.5, 0.1});
}

void Stage2Boss201(cairo_t* cr) {
    const Rgb body = {0.70, 0.45, 0.25};
    Sym(cr, {{0, -94}, {30, -88}, {60, -50}, {70, -20}, {62, 10}, {50, 50}, {28, 80}, {0, 94}},
        body);
    Sym(cr, {{0, -70}, {18, -64}, {24, 0}, {16, 60}, {0, 70}}, Shade(body, 1.25));
    for (const int s : {1, -1}) {
        // Both mounts use their own bounding box for the gradient, so each is shaded alike.
        cairo_arc(cr, s * 34, 29, 17, 0, 2 * M_PI); // turret mounts
        FillMetal(cr, Shade(body, 0.55), s * 34 - 17, 12, s * 34 + 17, 46, true);
        StrokeRgb(cr, kEdge, 1);
        Rect(cr, s * 44 - 6, -52, 12, 20, {0.7, 0.7, 0.74});
        Light(cr, s * 44, -41, 4, {1, 0.4, 0.1});
    }
    Light(cr, 0, 0, 10, {1.0, 0.9, 0.3});
    Engines(cr, -86, {-14.0, 14.0}, 6, {1, 0.5, 0.1});
}

void Stage3Boss202(cairo_t* cr, bool over) {
    // When `over` is set, the whole drawing is turned half a turn about the cell centre, so each
    // point (x, y) lands at (−x, −y). This includes the engines drawn at y + 110.
    if (over) cairo_rotate(cr, M_PI);
    const Rgb body = {0.40, 0.55, 0.45};
    Sym(cr,
        {{0, -124},
         {40, -118},
         {92, -84},
         {104, -50},
         {90, -20},
         {70, 30},
         {58, 90},
         {30, 120},
         {0, 126}},
        body);
    Sym(cr, {{0, -100}, {20, -96}, {30, -40}, {26, 40}, {14, 96}, {0, 100}}, Shade(body, 1.2));
    for (const int s : {1, -1}) {
        // The mount centres at 72 and −73 (and 46 and −47 below) are a pixel apart. Each pair
        // shares one gradient box across both sides of the hull.
        cairo_arc(cr, s > 0 ? 72 : -73, -62, 22, 0, 2 * M_PI); // cannon mounts
        FillMetal(cr, Shade(body, 0.55), -95, -84, 95, -40, true);
        StrokeRgb(cr, kEdge, 1);
        cairo_arc(cr, s > 0 ? 46 : -47, -12, 15, 0, 2 * M_PI); // turret mounts
        FillMetal(cr, Shade(body, 0.6), -62, -27, 62, 3, true);
        StrokeRgb(cr, kEdge, 1);
        Light(cr, s * 62, 60, 5, {0.9, 0.9, 0.3});
    }
    Rect(cr, -10, -74, 20, 24, {0.75, 0.75, 0.8}); // main gun at y − 57
    Light(cr, 0, -57, 6, {1, 0.3, 0.2});
    Light(cr, 0, 20, 12, {0.3, 0.9, 1.0});
    Engines(cr, 110, {-16.0, 0.0, 16.0}, 6, {1, 0.5, 0.1});
}

void FinalBoss203(cairo_t* cr, bool over) {
    if (over) cairo_rotate(cr, M_PI);
    // The last boss: dark armour with crimson markings around a great red core.
    const Rgb body = {0.36, 0.35, 0.46};
    const Rgb mark = {0.70, 0.12, 0.16};
    // Two great arms; their muzzles are at x ± 135, y − 144.
    for (const int s : {1, -1}) {
        cairo_save(cr);
        cairo_scale(cr, s, 1);
        Poly(cr, {{70, -120},
                  {118, -170},
                  {152, -170},
                  {160, -120},
                  {150, 150},
                  {118, 170},
                  {90, 120},
                  {70, 40}});
        FillMetal(cr, Shade(body, 0.85), 70, -170, 160, 170, true);
        StrokeRgb(cr, kEdge, 1.2);
        // Armour plates down the arm, a crimson stripe on the outer edge.
        for (int k = 0; k < 5; ++k) {
            const double y = -118 + k * 52;
            Poly(cr, {{84, y}, {150, y + 2}, {148, y + 44}, {88, y + 42}});
            FillMetal(cr, Shade(body, 1.05 - 0.06 * (k % 2)), 84, y, 150, y + 44, true);
            StrokeRgb(cr, kEdge, 1);
            Vent(cr, 98, y + 14, 30, 16);
        }
        Poly(cr, {{152, -116}, {158, -116}, {148, 146}, {142, 146}});
        FillRgb(cr, mark);
        // Armoured muzzle housings at both ends of the arm, each centred on x 135 with its glow.
        Rect(cr, 124, -172, 22, 30, {0.70, 0.70, 0.76});
        Rect(cr, 124, 142, 22, 30, {0.70, 0.70, 0.76});
        Light(cr, 135, -150, 6, {1, 0.4, 0.1});
        Light(cr, 135, 150, 6, {1, 0.4, 0.1});
        Light(cr, 148, 0, 6, {0.6, 0.3, 1.0});
        cairo_restore(cr);
    }
    // The hull is drawn after the arms, so it covers their inner edges at x 70.
    Sym(cr, {{0, -176}, {44, -168}, {78, -100}, {84, 0}, {80, 120}, {60, 168}, {0, 176}}, body);
    for (const int s : {1, -1}) {
        // Side armour and crimson chevrons on the hull.
        Poly(cr, {{s * 44.0, -150},
                  {s * 72.0, -100},
                  {s * 78.0, 0},
                  {s * 74.0, 110},
                  {s * 50.0, 150},
                  {s * 36.0, 120},
                  {s * 40.0, -120}});
        FillMetal(cr, Shade(body, 0.8), s * 40, -150, s * 78, 150, true);
        StrokeRgb(cr, kEdge, 1);
        // Three chevrons 14 apart, each sloping up toward the outer edge.
        for (int k = 0; k < 3; ++k) {
            const double y = -60 + k * 14;
            Poly(cr, {{s * 40.0, y}, {s * 70.0, y - 12}, {s * 70.0, y - 6}, {s * 40.0, y + 6}});
            FillRgb(cr, mark);
        }
        Slots(cr, s * 58 - 7, 30, 14, 6, 12, Shade(body, 0.4));
    }
    Sym(cr, {{0, -140}, {24, -130}, {32, 0}, {24, 130}, {0, 140}}, Shade(body, 1.2));
    for (const double x : {-77.0, -61.0, 61.0, 77.0})
        Light(cr, x, 166, 4, {1, 0.8, 0.3});
    for (const int s : {1, -1})
        Light(cr, s * 39, 158, 5, {0.4, 0.9, 1.0});
    // The core in an armoured ring.
    cairo_arc(cr, 0, 0, 31, 0, 2 * M_PI);
    FillMetal(cr, Shade(body, 0.7), -31, -31, 31, 31, true);
    StrokeRgb(cr, kEdge, 1.2);
    // Eight square studs on radius 26, offset 22.5° so none sits on an axis, set into the ring
    // around the core.
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4 + M_PI / 8;
        Box(cr, 26 * std::cos(a) - 2, 26 * std::sin(a) - 2, 4, 4, mark);
    }
    Light(cr, 0, 0, 22, {0.9, 0.15, 0.25});
    Light(cr, 0, -90, 10, {0.4, 0.9, 1.0});
    Light(cr, 0, 90, 10, {0.4, 0.9, 1.0});
}

void Harasser205(cairo_t* cr, double b) {
    // Banking is a real roll about the long axis: the wings have a dihedral and the spine and the
    // tail fins stand up from them, so one wing shortens, the spine slides toward the low side and
    // the fins lean over, besides the light changing.
    const double th = b * 0.7;
    // A bank of ±1 becomes a roll of ±0.7 radians, about 40°.
    const double cs = std::cos(th), sn = std::sin(th);
    const double dihedral = 0.18;
    // X projects a point at height z onto the screen. Wing gives the dihedral height, 0.18 per
    // pixel out from the centre line. Example at b = 1 (cos ≈ 0.765, sin ≈ 0.644): the right tip
    // at x 36 rises 6.48 and lands at 31.7, while the left tip lands at −23.4. So the left wing
    // shortens and every raised part slides right.
    auto X = [&](double x, double z) { return x * cs + z * sn; };
    auto Wing = [&](double x) { return std::fabs(x) * dihedral; };
    const Rgb body = {0.62, 0.20, 0.24};
    static const double wing[][2] = {{0, -36}, {14, -30}, {36, -34}, {30, -6},
                                     {36, 20}, {18, 26},  {8, 38},   {0, 38}};
    for (const int side : {-1, 1}) {
        bool first = true;
        for (const auto& pt : wing) {
            const double x = side * pt[0];
            if (first)
                cairo_move_to(cr, X(x, Wing(x)), pt[1]);
            else
                cairo_line_to(cr, X(x, Wing(x)), pt[1]);
            first = false;
        }
        cairo_close_path(cr);
        // At b = 1 the right wing is shaded 1.29 and the left 0.71. The side whose wing projects
        // longer also gets more light.
        const double lit = 1 + 0.45 * side * sn;
        FillMetal(cr, Shade(body, lit), -36, -36, 36, 38, true);
        StrokeRgb(cr, kEdge, 1.2);
        // A stripe along the wing's leading edge.
        cairo_move_to(cr, X(side * 10, Wing(10)), 30);
        cairo_line_to(cr, X(side * 30, Wing(30)), 19);
        StrokeRgb(cr, Shade({0.95, 0.75, 0.25}, 0.8 + 0.3 * side * sn), 2);
        // Wing-tip gun and lamp.
        Light(cr, X(side * 26, Wing(26)), -22, 3, {1, 0.4, 0.1});
    }
    // Tail fins standing 12 pixels up at x ± 13.
    for (const int side : {-1, 1}) {
        // Each fin rises 12 above its wing root. Its base and tip edges project with different
        // heights, so under a roll the tip moves sideways against the base and the fin leans over.
        const double x = side * 13, z0 = Wing(13);
        Poly(cr, {{X(x, z0), -34}, {X(x, z0), -14}, {X(x, z0 + 12), -20}, {X(x, z0 + 12), -32}});
        // Level, the fins are shaded 0.95. At a roll of 0.7 the factor goes up to about 1.12 on
        // the right and down to about 0.78 on the left.
        FillMetal(cr, Shade(body, 0.75 + 0.35 * side * cs * sn + 0.2), -20, -34, 20, -14, true);
        StrokeRgb(cr, kEdge, 1);
    }
    // The raised spine and canopy.
    const double z = 8;
    // The spine stands 8 above the wing plane, with its ridge 2 higher still. Its whole outline
    // shifts by z times sin under a roll.
    Poly(cr, {{X(0, z + 2), -26},
              {X(8, z), -20},
              {X(10, z), 10},
              {X(0, z + 2), 22},
              {X(-10, z), 10},
              {X(-8, z), -20}});
    FillMetal(cr, {0.75, 0.75, 0.80}, X(-10, z), -26, X(10, z), 22, true);
    StrokeRgb(cr, kEdge, 1);
    Light(cr, X(0, z + 2), 2, 6, {1, 0.9, 0.3});
    // The exhausts are projected at height 4, so they drift with the roll less than the spine
    // does.
    Engines(cr, -36, {X(-6, 4), X(6, 4)}, 3.5, {1, 0.5, 0.15});
}

void Battleship400(cairo_t* cr) {
    const Rgb body = {0.42, 0.50, 0.58};
    Sym(cr,
        {{0, -196},
         {48, -180},
         {56, -100},
         {40, -80},
         {40, 80},
         {56, 100},
         {44, 170},
         {20, 196},
         {0, 196}},
        body);
    Rect(cr, -48, -176, 96, 86, Shade(body, 0.85));
    Rect(cr, -32, 94, 64, 64, Shade(body, 0.85));
    // Eight dark bands 20 apart down the middle section, from y −84 to 62.
    for (int k = 0; k < 8; ++k)
        Box(cr, -22, -84 + k * 20, 44, 6, Shade(body, 0.6));
    Light(cr, 0, -133, 14, {0.4, 0.9, 1.0});
    Light(cr, 0, 126, 12, {1, 0.5, 0.2});
    // Four running lamps along each side at x ±44, from y −60 to 60.
    for (const int s : {1, -1})
        for (int k = 0; k < 4; ++k)
            Light(cr, s * 44, -60 + k * 40, 3, {1, 0.9, 0.4});
}

void Cruiser401(cairo_t* cr) {
    const Rgb body = {0.35, 0.45, 0.40};
    Sym(cr, {{0, -116}, {30, -110}, {60, -60}, {54, -30}, {26, -20}, {26, 90}, {14, 116}, {0, 118}},
        body);
    for (const int s : {1, -1}) {
        Rect(cr, s * 42 - 9, -56, 18, 24, {0.7, 0.7, 0.72});
        Light(cr, s * 42, -44, 5, {1, 0.4, 0.1});
    }
    Slots(cr, -16, -10, 32, 8, 12, Shade(body, 0.6));
    Light(cr, 0, 70, 9, {0.5, 1, 0.6});
}

} // namespace

namespace {

void LargeBody(cairo_t* cr, const CellInfo& c) {
    // The origin moves to the cell centre, so every routine draws in coordinates around it. The
    // caller's save and restore undo this, together with any roll, mirror or rotation a routine
    // adds.
    cairo_translate(cr, c.w / 2.0, c.h / 2.0);
    const int i = c.index;
    // Variants with three frames roll through BankOf(i, 1, 2), so frames 0, 1 and 2 bank −1, 0 and
    // +1. Seven-frame ones use BankOf(i, 3, 6), level on frame 3. For the mirrored cruiser, the
    // opened ring tower and the turned bosses, frame 1 chooses the alternate drawing. Variants not
    // listed draw nothing here but still get the finishing pass.
    switch (c.variant) {
    case kEnemyGunship:
        Gunship100(cr, BankOf(i, 1, 2));
        break;
    case kEnemyHeavyGunship:
        Gunship101(cr, BankOf(i, 1, 2));
        break;
    case kEnemyBeamGunship:
        Gunship102(cr, BankOf(i, 1, 2));
        break;
    case kEnemyTurretCarrier:
        Carrier103(cr);
        break;
    case kEnemyArmouredRover:
        Armoured104(cr);
        break;
    case kEnemyTwinMuzzleCraft:
        Twin110(cr, BankOf(i, 3, 6));
        break;
    case kEnemyRingCruiser:
        Ring111(cr, BankOf(i, 3, 6));
        break;
    case kEnemyCurvingCraft:
        Curve112(cr, BankOf(i, 3, 6));
        break;
    case kEnemyOpeningPod:
        Pod113(cr);
        break;
    case kEnemySlab:
        Slab114(cr, c);
        break;
    case kSlabTopPicture:
        Tower1140(cr);
        break;
    case kEnemyRisingCarrier:
        Carrier115(cr);
        break;
    case kEnemyRisingGunship:
        Gunship116(cr);
        break;
    case kEnemyBeamCruiser:
        Cruiser117(cr, i == 1);
        break;
    case kEnemyMidBoss:
        MidBoss149(cr);
        break;
    case kEnemyBlockhouse:
        Fortress150(cr);
        break;
    case kEnemyRingTower:
        RingTower151(cr, i == 1);
        break;
    case kEnemyFortress:
        Fortress152(cr);
        break;
    case kEnemyStage1Boss:
        Stage1Boss200(cr);
        break;
    case kEnemyStage2Boss:
        Stage2Boss201(cr);
        break;
    case kEnemyStage3Boss:
        Stage3Boss202(cr, i == 1);
        break;
    case kEnemyFinalBoss:
        FinalBoss203(cr, i == 1);
        break;
    case kEnemyHarasser:
        Harasser205(cr, BankOf(i, 3, 6));
        break;
    case kEnemyCarrierHulk:
        Battleship400(cr);
        break;
    case kEnemySideCruiser:
        Cruiser401(cr);
        break;
    default:
        break;
    }
}

} // namespace

void PaintLarge(cairo_t* cr, const CellInfo& c) {
    cairo_save(cr);
    LargeBody(cr, c);
    cairo_restore(cr);
    // Called after the restore, so FinishCraft sees the untransformed cell. Its seed comes from
    // SeedOf with 61, and its last argument is 16 for cells at least 150 wide, otherwise 12.
    FinishCraft(cr, c, SeedOf(c, 61), 0.14, c.w >= 150 ? 16 : 12);
}

} // namespace assetgen
