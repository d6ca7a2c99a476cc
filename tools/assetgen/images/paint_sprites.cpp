// The ship, the shots, the small enemies and the enemy parts. Craft are drawn nose to the right
// in a unit square (±1) and turned to where they fly: rotated cells by their heading, the others
// nose down (toward the player) and the player's ship nose up.
#include "images/paint.h"

#include "enemies/enemy_types.h"
#include "enemies/part_kinds.h"
#include "enemies/shot_kinds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {
namespace {

// Paints the sprite cells for the player's ship, its engine flame and shots, the enemy bullets,
// the small enemies and the enemy parts with cairo. The public painters read a CellInfo: `index`
// is the frame, `variant` picks the kind, and `angle`, `count`, `w` and `h` pose and size the
// drawing. Most shapes are drawn in the unit space that UnitSpace sets from a pixel margin and a
// heading, and kDown and kUp are the two fixed headings used. The ship, enemy and part painters
// wrap their body in save/restore so that FinishCraft, and for the ship two Halo passes that edit
// the image surface's pixels directly, run in the cell's own untransformed coordinates.
constexpr double kDown = 90;
constexpr double kUp = 270;

// Unit-space shapes multiply their stroke widths by this, while shapes drawn in pixel space, such
// as Base and Arm, pass plain widths.
double Px(cairo_t* cr) {
    return PixelSize(cr);
}

// A hull given by its upper half, mirrored about the nose axis and rolled by `bank` (−1 .. 1):
// the span shrinks and one half is lit more than the other.
void Hull(cairo_t* cr, Pts half, Rgb body, Rgb edge, double bank) {
    // The first point should lie on the nose axis and the last at the tail, because each half's
    // path starts and ends on y = 0 at those two x values.
    std::vector<std::pair<double, double>> p(half);
    // Worked example for bank 0.5: the upper half (side 1) gets span 1 − 0.225 − 0.04 = 0.735, and
    // the lower half gets −(1 − 0.04) = −0.96, so the lower wing stays nearly full while the upper
    // one shrinks.
    for (const int side : {1, -1}) {
        // The wing on the side the craft rolls toward dips and looks shorter.
        const double span = side * (1 - 0.45 * std::max(0.0, side * bank) - 0.08 * std::fabs(bank));
        // Each half is its own closed path, filled and stroked before the other, so the mirrored
        // half is painted over the seam.
        cairo_move_to(cr, p[0].first, 0);
        for (const auto& [x, y] : p)
            cairo_line_to(cr, x, span * y);
        cairo_line_to(cr, p.back().first, 0);
        cairo_close_path(cr);
        // With bank 0.5 the upper half is shaded at 0.85 and the lower at 1.15; at bank 0 both
        // halves use the body colour unchanged.
        const double k = 1 - side * 0.30 * bank;
        FillMetal(cr, Shade(body, k), 1, -0.4 * side, -1, 0.6 * side, true);
        StrokeRgb(cr, edge, 1.3 * Px(cr));
    }
}

void Cockpit(cairo_t* cr, double x, double y, double rx, double ry, Rgb glass) {
    // The unit circle is scaled into an rx by ry ellipse, and the matrix is restored before the
    // fill so the gradient below is set in unscaled coordinates.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    // The gradient runs from the upper-right edge, shaded 1.7 times, to the lower-left edge at 60%
    // of the glass colour.
    cairo_pattern_t* pat = cairo_pattern_create_linear(x + rx, y - ry, x - rx, y + ry);
    const Rgb hi = Shade(glass, 1.7);
    cairo_pattern_add_color_stop_rgb(pat, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(pat, 1, glass.r * 0.6, glass.g * 0.6, glass.b * 0.6);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

void Engine(cairo_t* cr, double x, double y, double r, Rgb c) {
    // The engine's inner colour is the flame colour mixed 80% towards white.
    Glow(cr, x, y, r, c, Mix(c, {1, 1, 1}, 0.8));
}

// Bank of frame i for a sprite whose level frame is r and whose last frame is m.
double BankOf(int i, int r, int m) {
    // Worked example for r = 3, m = 6: frames 0, 1, 2 give −1, −2/3, −1/3, frame 3 gives 0, and
    // frames 4, 5, 6 give 1/3, 2/3, 1. The max(1, …) guards keep r = 0 or m = r from dividing by
    // zero.
    if (i < r) return -static_cast<double>(r - i) / std::max(1, r);
    if (i > r) return static_cast<double>(i - r) / std::max(1, m - r);
    return 0;
}

// The shared dark outline colour for most craft and emplacements.
const Rgb kEdge = {0.12, 0.12, 0.18};

// ---------------- small fliers ----------------

void Dart(cairo_t* cr, double b, Rgb body, Rgb glass) {
    Hull(cr,
         {{0.95, 0},
          {0.35, 0.16},
          {-0.05, 0.24},
          {-0.45, 0.92},
          {-0.75, 0.92},
          {-0.6, 0.3},
          {-0.9, 0.25},
          {-0.9, 0}},
         body, kEdge, b);
    // There are two exhausts, mirrored about the nose axis at the tail.
    Engine(cr, -0.86, 0.13, 0.11, {1.0, 0.5, 0.1});
    Engine(cr, -0.86, -0.13, 0.11, {1.0, 0.5, 0.1});
    // The canopy slides off the axis by −0.12 × bank, so it moves with the rolled hull.
    Cockpit(cr, 0.3, -0.12 * b, 0.26, 0.11, glass);
}

void Arrowhead(cairo_t* cr, Rgb body, Rgb glass) {
    Hull(cr, {{1, 0}, {-0.75, 0.86}, {-0.45, 0.34}, {-0.85, 0.3}, {-0.85, 0}}, body, kEdge, 0);
    // A darker inner chevron is filled over the hull, and it is left unstroked.
    MirrorX(cr, {{0.55, 0}, {-0.5, 0.5}, {-0.35, 0.1}});
    FillRgb(cr, Shade(body, 0.6));
    Engine(cr, -0.8, 0, 0.16, {1.0, 0.35, 0.15});
    Cockpit(cr, 0.25, 0, 0.22, 0.1, glass);
}

void Interceptor(cairo_t* cr, Rgb body, Rgb glass) {
    Hull(cr,
         {{1, 0},
          {0.45, 0.12},
          {0.05, 0.16},
          {-0.25, 0.72},
          {-0.55, 0.74},
          {-0.5, 0.2},
          {-0.9, 0.15},
          {-0.9, 0}},
         body, kEdge, 0);
    MirrorX(cr, {{0.55, 0.1}, {0.35, 0.42}, {0.25, 0.42}, {0.3, 0.1}});
    FillRgb(cr, Shade(body, 1.3));
    Engine(cr, -0.86, 0, 0.13, {0.4, 0.7, 1.0});
    Cockpit(cr, 0.45, 0, 0.22, 0.08, glass);
}

void Spinner(cairo_t* cr, double phase, Rgb body, int blades) {
    // The phase rotation is undone at the end, so the two centre glows and later drawing are not
    // turned.
    cairo_save(cr);
    cairo_rotate(cr, phase);
    for (int k = 0; k < blades; ++k) {
        cairo_save(cr);
        // The blades are spread evenly: three blades sit 120° apart and four sit 90° apart.
        cairo_rotate(cr, k * 2 * M_PI / blades);
        cairo_move_to(cr, 0.2, -0.15);
        cairo_curve_to(cr, 0.7, -0.35, 0.95, 0.0, 0.9, 0.3);
        cairo_curve_to(cr, 0.6, 0.1, 0.4, 0.1, 0.2, 0.15);
        cairo_close_path(cr);
        FillMetal(cr, body, 0.2, -0.3, 0.9, 0.3, true);
        StrokeRgb(cr, kEdge, Px(cr));
        cairo_restore(cr);
    }
    cairo_restore(cr);
    Glow(cr, 0, 0, 0.36, Shade(body, 0.7), Shade(body, 1.6));
    Glow(cr, 0, 0, 0.14, {0.9, 0.1, 0.2}, {1, 0.9, 0.9});
}

void Orb(cairo_t* cr, double phase, Rgb body, Rgb ring) {
    // A core with a tilted ring that turns around it.
    cairo_save(cr);
    // The back half of the ring (the arc from π to 2π) is stroked first, before the core, so the
    // core hides it. The front half is stroked after the core in a lighter shade, so the ring
    // seems to pass behind the core and then in front of it.
    cairo_rotate(cr, 0.5);
    // The ring's flattening runs from 0.1 to 0.6 as sin(phase) swings, so the tilt rocks as the
    // ring turns.
    cairo_scale(cr, 1, 0.35 + 0.25 * std::sin(phase));
    cairo_arc(cr, 0, 0, 0.9, M_PI, 2 * M_PI);
    cairo_restore(cr);
    StrokeRgb(cr, ring, 3 * Px(cr));
    Glow(cr, 0, 0, 0.55, Shade(body, 0.6), Shade(body, 1.7));
    // Four lights circle the core a quarter turn apart, turning with the phase on a slightly
    // flattened path (0.8 in y).
    for (int k = 0; k < 4; ++k) {
        const double a = phase + k * M_PI / 2;
        Disc(cr, 0.35 * std::cos(a), 0.35 * std::sin(a) * 0.8, 0.08, {1, 1, 0.8});
    }
    cairo_save(cr);
    cairo_rotate(cr, 0.5);
    cairo_scale(cr, 1, 0.35 + 0.25 * std::sin(phase));
    cairo_arc(cr, 0, 0, 0.9, 0, M_PI);
    cairo_restore(cr);
    StrokeRgb(cr, Shade(ring, 1.3), 3 * Px(cr));
}

void Mine(cairo_t* cr, double phase, Rgb body) {
    // Each spike is a triangle whose base lies on radius 0.4, ±0.22 radians either side of its
    // angle. It is filled on its own before the next spike is drawn.
    const int spikes = 8;
    for (int k = 0; k < spikes; ++k) {
        const double a = phase + k * 2 * M_PI / spikes;
        // Spike length wobbles between 0.75 and 0.95, and each spike is out of step with its
        // neighbours by its index k.
        const double len = 0.85 + 0.1 * std::sin(phase * 2 + k);
        cairo_move_to(cr, 0.4 * std::cos(a - 0.22), 0.4 * std::sin(a - 0.22));
        cairo_line_to(cr, len * std::cos(a), len * std::sin(a));
        cairo_line_to(cr, 0.4 * std::cos(a + 0.22), 0.4 * std::sin(a + 0.22));
        cairo_close_path(cr);
        FillRgb(cr, Shade(body, 1.3));
    }
    Glow(cr, 0, 0, 0.5, Shade(body, 0.6), Shade(body, 1.5));
    // The central light's radius pulses from 0.12 to 0.28 at three times the turning rate.
    const double pulse = 0.12 + 0.08 * (1 + std::sin(phase * 3));
    Glow(cr, 0, 0, pulse, {1.0, 0.3, 0.3}, {1, 1, 1});
}

void Beetle(cairo_t* cr, double b, int frame) {
    const Rgb body = {0.15, 0.65, 0.60};
    cairo_save(cr);
    // The whole shell narrows by 30% at full bank, the same on both sides.
    cairo_scale(cr, 1, 1 - 0.3 * std::fabs(b));
    for (const int side : {1, -1}) {
        cairo_save(cr);
        // With scale(1, side) one outline serves both wing cases. The fill comes after the
        // restore, so the gradient endpoints carry their own side sign.
        cairo_scale(cr, 1, side);
        cairo_move_to(cr, 0.6, 0.05);
        cairo_curve_to(cr, 0.5, 0.9, -0.6, 1.0, -0.85, 0.35);
        cairo_line_to(cr, -0.7, 0.05);
        cairo_close_path(cr);
        cairo_restore(cr);
        FillMetal(cr, Shade(body, 1 + side * 0.3 * b), 0.6, -0.5 * side, -0.8, 0.8 * side, true);
        StrokeRgb(cr, kEdge, Px(cr));
    }
    cairo_restore(cr);
    cairo_save(cr);
    cairo_scale(cr, 1, 0.32);
    cairo_arc(cr, 0.1, 0, 0.85, 0, 2 * M_PI);
    cairo_restore(cr);
    FillMetal(cr, {0.50, 0.82, 0.76}, 0.9, -0.2, -0.8, 0.2);
    // Frames 3, 4 and 5 open the eye to 0.08, 0.11 and 0.14, and every other frame stays at 0.08.
    // The glow adds 0.04, so its radius runs from 0.12 to 0.18.
    const double blink = (frame >= 3 && frame <= 5) ? 0.08 + 0.03 * (frame - 3) : 0.08;
    Glow(cr, 0.75, -0.1 * b, blink + 0.04, {1, 0.6, 0.1}, {1, 1, 0.7});
}

void Crab(cairo_t* cr, Rgb body) {
    Hull(cr,
         {{0.55, 0},
          {0.9, 0.32},
          {0.98, 0.68},
          {0.62, 0.9},
          {0.55, 0.55},
          {0.25, 0.45},
          {-0.3, 0.82},
          {-0.72, 0.5},
          {-0.82, 0}},
         body, kEdge, 0);
    // The carapace is an ellipse of radius 0.45 flattened to 0.6 in y, laid over the mirrored claw
    // hull.
    cairo_save(cr);
    cairo_scale(cr, 1, 0.6);
    cairo_arc(cr, -0.05, 0, 0.45, 0, 2 * M_PI);
    cairo_restore(cr);
    FillMetal(cr, Shade(body, 1.25), 0.4, -0.3, -0.5, 0.3);
    // There are two red eyes at ±0.14 on either side of the axis.
    Glow(cr, 0.3, 0.14, 0.09, {1, 0.2, 0.1}, {1, 1, 0.6});
    Glow(cr, 0.3, -0.14, 0.09, {1, 0.2, 0.1}, {1, 1, 0.6});
}

void Boomerang(cairo_t* cr, Rgb body) {
    // A hull with swept wings and no bank; its wingtip exhausts sit at ±0.8.
    Hull(cr, {{0.6, 0}, {0.3, 0.3}, {-0.3, 0.75}, {-0.95, 0.95}, {-0.55, 0.45}, {-0.62, 0}}, body,
         kEdge, 0);
    Engine(cr, -0.8, 0.8, 0.1, {1.0, 0.6, 0.2});
    Engine(cr, -0.8, -0.8, 0.1, {1.0, 0.6, 0.2});
    Cockpit(cr, 0.15, 0, 0.2, 0.12, {0.9, 0.9, 0.3});
}

void Opener(cairo_t* cr, int frame) {
    // An armoured pod that drops in, brakes and swings its four shell plates open around a gun
    // core that heats up as it opens.
    const double open = frame / 9.0;
    const Rgb shell = {0.42, 0.50, 0.58};
    // The core, seen between the plates.
    Glow(cr, 0, 0, 0.42, {0.45, 0.08, 0.10}, Mix({0.9, 0.3, 0.2}, {1, 0.95, 0.7}, open));
    // Eight studs ring the core at radius 0.3. They turn 0.6 radians by full opening and warm from
    // grey to orange.
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4 + open * 0.6;
        Box(cr, 0.3 * std::cos(a) - 0.03, 0.3 * std::sin(a) - 0.03, 0.06, 0.06,
            Mix({0.5, 0.5, 0.55}, {1, 0.7, 0.3}, open));
    }
    for (int k = 0; k < 4; ++k) {
        cairo_save(cr);
        // The plates sit on the diagonals (45°, 135°, and so on) and are drawn in their own turned
        // frame, so one outline serves all four.
        cairo_rotate(cr, k * M_PI / 2 + M_PI / 4);
        // Each plate slides out along its diagonal and swings away from the core.
        cairo_translate(cr, 0.1 + 0.42 * open, 0);
        cairo_rotate(cr, 0.5 * open);
        cairo_move_to(cr, -0.05, -0.42);
        cairo_curve_to(cr, 0.45, -0.48, 0.72, -0.2, 0.72, 0);
        cairo_curve_to(cr, 0.72, 0.2, 0.45, 0.48, -0.05, 0.42);
        cairo_line_to(cr, 0.12, 0);
        cairo_close_path(cr);
        // Plates 0 and 2 are shaded 1.12 and plates 1 and 3 are shaded 1.0, so neighbouring plates
        // differ.
        FillMetal(cr, Shade(shell, 1.0 + 0.12 * ((k + 1) % 2)), 0.7, -0.5, 0, 0.5, true);
        StrokeRgb(cr, kEdge, 1.2 * Px(cr));
        cairo_move_to(cr, 0.28, -0.3);
        cairo_curve_to(cr, 0.5, -0.2, 0.56, -0.05, 0.56, 0);
        StrokeRgb(cr, {0.85, 0.40, 0.15}, 1.6 * Px(cr));
        Glow(cr, 0.5, 0.16, 0.06, {0.9, 0.2, 0.1}, {1, 0.9, 0.6});
        cairo_restore(cr);
    }
}

void HeavyFighter(cairo_t* cr, double b, Rgb body, Rgb stripe) {
    Hull(cr,
         {{1, 0},
          {0.7, 0.16},
          {0.3, 0.22},
          {0.1, 0.9},
          {-0.3, 0.95},
          {-0.5, 0.35},
          {-0.95, 0.3},
          {-0.95, 0}},
         body, kEdge, b);
    // The wing stripes are squeezed towards the axis by 0.32 × |bank|, the same on both sides, so
    // they stay on the narrowing wings.
    cairo_save(cr);
    cairo_scale(cr, 1, 1 - 0.32 * std::fabs(b));
    for (const int s : {1, -1}) {
        Poly(cr, {{0.05, s * 0.55}, {-0.2, s * 0.6}, {-0.25, s * 0.85}, {0.05, s * 0.8}});
        FillRgb(cr, stripe);
    }
    cairo_restore(cr);
    Engine(cr, -0.9, 0.16, 0.13, {1.0, 0.55, 0.15});
    Engine(cr, -0.9, -0.16, 0.13, {1.0, 0.55, 0.15});
    Cockpit(cr, 0.45, -0.1 * b, 0.28, 0.12, {0.5, 0.9, 1.0});
}

void Block(cairo_t* cr, int frame) {
    // A tumbling block: it turns and its lit face swaps as it goes over.
    cairo_rotate(cr, frame * 20 * M_PI / 180);
    // The squash is 1 at frame 0. At frame 2, cos 80° ≈ 0.17 gives about 0.63. Because |cos|
    // repeats every 180°, the squash repeats every 4.5 frames.
    const double squash = 0.55 + 0.45 * std::fabs(std::cos(frame * 40 * M_PI / 180));
    cairo_scale(cr, 1, squash);
    cairo_rectangle(cr, -0.8, -0.8, 1.6, 1.6);
    FillMetal(cr, {0.70, 0.50, 0.25}, -0.8, -0.8, 0.8, 0.8, true);
    StrokeRgb(cr, {0.3, 0.2, 0.1}, 1.2 * Px(cr));
    cairo_rectangle(cr, -0.45, -0.45, 0.9, 0.9);
    // The inner face's gradient runs the opposite way to the outer face's, so the two read as
    // raised.
    FillMetal(cr, {0.85, 0.65, 0.35}, 0.5, 0.5, -0.5, -0.5);
    Glow(cr, 0, 0, 0.18, {1, 0.3, 0.1}, {1, 1, 0.7});
}

void Leader(cairo_t* cr, double b) {
    const Rgb gold = {0.90, 0.72, 0.25};
    Hull(cr,
         {{0.9, 0}, {0.5, 0.2}, {0.2, 0.95}, {-0.2, 0.98}, {-0.15, 0.5}, {-0.85, 0.4}, {-0.9, 0}},
         gold, {0.3, 0.2, 0.05}, b);
    Engine(cr, -0.85, 0.2, 0.14, {1, 0.4, 0.2});
    Engine(cr, -0.85, -0.2, 0.14, {1, 0.4, 0.2});
    Cockpit(cr, 0.35, -0.1 * b, 0.3, 0.14, {0.9, 0.2, 0.3});
}

void Hunter(cairo_t* cr) {
    Hull(
        cr,
        {{1, 0}, {0.2, 0.25}, {-0.35, 0.95}, {-0.6, 0.95}, {-0.45, 0.3}, {-0.92, 0.22}, {-0.92, 0}},
        {0.85, 0.20, 0.18}, kEdge, 0);
    // A pale centre stripe is laid along the nose axis over the red hull.
    MirrorX(cr, {{0.8, 0}, {0.1, 0.18}, {-0.55, 0.16}, {-0.55, 0}});
    FillMetal(cr, {0.92, 0.92, 0.95}, 0.8, -0.2, -0.6, 0.2);
    Engine(cr, -0.88, 0, 0.16, {0.4, 0.8, 1.0});
    Cockpit(cr, 0.35, 0, 0.22, 0.09, {0.2, 0.3, 0.5});
}

void Drone(cairo_t* cr) {
    Hull(cr,
         {{0.85, 0}, {0.5, 0.35}, {0.55, 0.8}, {0.2, 0.85}, {-0.2, 0.4}, {-0.75, 0.45}, {-0.85, 0}},
         {0.75, 0.78, 0.85}, kEdge, 0);
    // A large blue glow sits just ahead of the middle.
    Glow(cr, 0.1, 0, 0.3, {0.2, 0.4, 0.9}, {0.8, 0.9, 1});
    Engine(cr, -0.8, 0, 0.12, {0.5, 1.0, 0.6});
}

void Seeker(cairo_t* cr) {
    // The outline is built with MirrorX rather than Hull, so it has no bank and is filled and
    // stroked as a single path.
    MirrorX(cr, {{1, 0}, {0.25, 0.25}, {-0.2, 0.85}, {-0.35, 0.3}, {-0.9, 0.45}, {-0.7, 0}});
    FillMetal(cr, {1.0, 0.65, 0.15}, 1, -0.4, -0.8, 0.5, true);
    StrokeRgb(cr, {0.35, 0.15, 0.05}, Px(cr));
    Glow(cr, 0.1, 0, 0.22, {0.9, 0.2, 0.1}, {1, 1, 0.6});
}

// ---------------- wall-bound emplacements ----------------

void Tank(cairo_t* cr, Rgb body, bool beam) {
    // Tracks, hull and a gun along the heading.
    for (const int s : {1, -1}) {
        // Track rectangles span y from 0.45 to 0.8 and from −0.8 to −0.45.
        cairo_rectangle(cr, -0.8, s > 0 ? 0.45 : -0.8, 1.5, 0.35);
        FillRgb(cr, {0.30, 0.30, 0.32});
        for (int k = 0; k < 7; ++k)
            Box(cr, -0.78 + k * 0.21, s > 0 ? 0.47 : -0.78, 0.08, 0.31, {0.50, 0.50, 0.52});
    }
    cairo_rectangle(cr, -0.7, -0.5, 1.3, 1.0);
    FillMetal(cr, body, 0.6, -0.5, -0.7, 0.5, true);
    StrokeRgb(cr, kEdge, Px(cr));
    // The beam variant gets a wider, pale blue barrel with a glow at its muzzle. The plain gun
    // gets a thinner grey barrel.
    if (beam) {
        cairo_rectangle(cr, 0.0, -0.12, 0.98, 0.24);
        FillMetal(cr, {0.7, 0.9, 1.0}, 0, -0.12, 0, 0.12);
        Glow(cr, 0.9, 0, 0.1, {0.3, 0.8, 1}, {1, 1, 1});
    } else {
        cairo_rectangle(cr, 0.0, -0.08, 0.95, 0.16);
        FillMetal(cr, {0.65, 0.65, 0.6}, 0, -0.08, 0, 0.08);
    }
    Glow(cr, -0.1, 0, 0.32, Shade(body, 0.8), Shade(body, 1.5));
}

void Base(cairo_t* cr, const CellInfo& c, Rgb body, int style) {
    // An octagonal pad; the frame picks one of its looks.
    cairo_translate(cr, c.w / 2.0, c.h / 2.0);
    // The radius leaves 4 pixels clear: a 64-pixel-wide cell gives r = 28.
    const double r = c.w / 2.0 - 4;
    // Six points from top centre round the right side to bottom centre, mirrored by MirrorY, give
    // the octagon.
    MirrorY(cr, {{0, -r}, {r * 0.42, -r}, {r, -r * 0.42}, {r, r * 0.42}, {r * 0.42, r}, {0, r}});
    FillMetal(cr, body, -r, -r, r, r, true);
    StrokeRgb(cr, kEdge, 1.5);
    // Frames 1, 2 and 3 get yellow, red and green markings. Every other frame gets grey.
    const Rgb mark = c.index == 1   ? Rgb{0.95, 0.80, 0.2}
                     : c.index == 2 ? Rgb{0.9, 0.3, 0.2}
                     : c.index == 3 ? Rgb{0.3, 0.9, 0.4}
                                    : Rgb{0.6, 0.65, 0.7};
    cairo_arc(cr, 0, 0, r * 0.62, 0, 2 * M_PI);
    StrokeRgb(cr, mark, 3);
    for (int k = 0; k < 4; ++k) {
        const double a = k * M_PI / 2 + M_PI / 4;
        // Four marker lights, 3 pixels in radius, sit on the diagonals at 0.78 r.
        Glow(cr, r * 0.78 * std::cos(a), r * 0.78 * std::sin(a), 3, mark, {1, 1, 1});
    }
    // Style 0 adds nothing. Styles 1 to 3 add treads, four radial ribs or a crossbar before the
    // hub is drawn.
    if (style == 1) { // treads for the driving emplacement
        Box(cr, -r, -r * 0.9, 8, r * 1.8, {0.3, 0.3, 0.3});
        Box(cr, r - 8, -r * 0.9, 8, r * 1.8, {0.3, 0.3, 0.3});
    } else if (style == 2) {
        for (int k = 0; k < 4; ++k) {
            cairo_save(cr);
            cairo_rotate(cr, k * M_PI / 2);
            Box(cr, -4, -r, 8, r * 0.3, {0.55, 0.4, 0.7});
            cairo_restore(cr);
        }
    } else if (style == 3) {
        Box(cr, -r * 0.5, -3, r, 6, Shade(body, 0.6));
    }
    // The hub is drawn last, over any style marks that reach the centre.
    cairo_arc(cr, 0, 0, r * 0.38, 0, 2 * M_PI);
    FillMetal(cr, Shade(body, 0.8), r * 0.3, r * 0.3, -r * 0.3, -r * 0.3);
}

void SideGuns(cairo_t* cr, const CellInfo& c) {
    // Base leaves the origin at the cell centre, so the pixel offsets below are measured from
    // there.
    Base(cr, c, {0.45, 0.55, 0.45}, 3);
    for (const int s : {1, -1}) {
        // The barrels are 28 by 10 pixels, spanning x from 8 to 36 on one side and from −36 to −8
        // on the other.
        cairo_rectangle(cr, s > 0 ? 8 : -36, -8, 28, 10);
        FillMetal(cr, {0.6, 0.62, 0.58}, 0, -8, 0, 2);
        // Frame 1 gets 5-pixel muzzle glows, and the other frames get 3.
        Glow(cr, s * 12, -3, c.index == 1 ? 5 : 3, {1, 0.5, 0.1}, {1, 1, 0.8});
    }
}

void Rock(cairo_t* cr, const CellInfo& c, int salt) {
    // The seed depends only on salt, not on the frame, while frames differ by turning 45° per
    // index.
    Rng rng(500 + salt);
    cairo_rotate(cr, c.index * M_PI / 4);
    const int n = 11;
    std::vector<double> rad(n);
    // The random draws come in a fixed order: eleven radii, then four sets of crater x, y and
    // radius. Adding or moving a draw changes every later value.
    for (double& r : rad)
        r = rng.Uniform(0.72, 0.98);
    // The loop runs to k = n, and rad[k % n] brings the last segment back to the first vertex
    // before the path is closed.
    for (int k = 0; k <= n; ++k) {
        const double a = k * 2 * M_PI / n;
        const double r = rad[k % n];
        if (k == 0)
            cairo_move_to(cr, r * std::cos(a), r * std::sin(a));
        else
            cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
    }
    cairo_close_path(cr);
    FillMetal(cr, {0.55, 0.45, 0.38}, -0.7, -0.7, 0.7, 0.7, true);
    StrokeRgb(cr, {0.25, 0.2, 0.17}, Px(cr));
    for (int k = 0; k < 4; ++k) {
        const double x = rng.Uniform(-0.45, 0.45), y = rng.Uniform(-0.45, 0.45);
        const double r = rng.Uniform(0.1, 0.2);
        Disc(cr, x, y, r, {0.38, 0.31, 0.27});
        // Each crater gets a lighter inner disc offset up and left of its centre.
        Disc(cr, x - r * 0.25, y - r * 0.25, r * 0.6, {0.45, 0.37, 0.32});
    }
}

} // namespace

namespace {

void ShipBody(cairo_t* cr, const CellInfo& c) {
    // The ship has frames 0 to 6, with frame 3 level, so frames 0 and 6 are the full banks.
    const double b = BankOf(c.index, 3, 6);
    // Five pixels clear all round: the last frame shares its corner with the star cell and the
    // bottom row with the shield icons.
    UnitSpace(cr, c, 5, kUp);
    // A light steel hull, a step below the bullets; the aqua halo, canopy and engines find it.
    const Rgb white = {0.70, 0.75, 0.83};
    // The hull is rimmed in dark blue rather than kEdge.
    Hull(cr,
         {{1, 0},
          {0.55, 0.14},
          {0.05, 0.22},
          {-0.25, 0.95},
          {-0.55, 0.98},
          {-0.6, 0.45},
          {-0.92, 0.32},
          {-0.92, 0}},
         white, {0.15, 0.2, 0.4}, b);
    cairo_save(cr);
    // The stripes are squeezed by the same 0.32 × |bank| rule as HeavyFighter's, so the red wing
    // marks and the blue side lines follow the narrowing hull.
    cairo_scale(cr, 1, 1 - 0.32 * std::fabs(b));
    for (const int s : {1, -1}) {
        Poly(cr, {{-0.15, s * 0.55}, {-0.35, s * 0.62}, {-0.42, s * 0.9}, {-0.22, s * 0.86}});
        FillRgb(cr, {0.85, 0.15, 0.15});
        Poly(cr, {{0.35, s * 0.17}, {-0.5, s * 0.3}, {-0.5, s * 0.36}, {0.3, s * 0.21}});
        FillRgb(cr, {0.25, 0.40, 0.85});
    }
    cairo_restore(cr);
    // Engines and canopy glow in the player's aqua, lit enough to find the ship at a glance.
    Engine(cr, -0.86, 0.15, 0.16, {0.35, 0.85, 1.0});
    Engine(cr, -0.86, -0.15, 0.16, {0.35, 0.85, 1.0});
    // The canopy shifts sideways by −0.12 × bank.
    Cockpit(cr, 0.38, -0.12 * b, 0.32, 0.12, {0.55, 0.95, 1.0});
}

// A one-pixel aqua line just outside the craft's dark rim: dark against bright walls and fire,
// bright against space, so the ship stands out from every stage's background.
void Halo(cairo_t* cr, const CellInfo& c, Rgb colour) {
    // The user-space origin is mapped to device pixels, so the cell's top-left pixel is found
    // under the current matrix. PaintShip calls this with the matrix restored.
    double ox = 0, oy = 0;
    cairo_user_to_device(cr, &ox, &oy);
    const int x0 = static_cast<int>(std::lround(ox)), y0 = static_cast<int>(std::lround(oy));
    cairo_surface_t* s = cairo_get_target(cr);
    // The surface is flushed before the raw pixels are read, and marked dirty after they are
    // written, so cairo and the direct memory access stay in step.
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto at = [&](int x, int y) -> uint32_t& {
        // Each pixel is read as one 32-bit word, x0 + x columns of 4 bytes along row y0 + y.
        return *reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y0 + y) * stride +
                                            (x0 + x) * 4);
    };
    auto solid = [&](int x, int y) {
        // A pixel counts as solid if it lies inside the cell and its top byte, the alpha in
        // cairo's 32-bit ARGB layout, is at least 128.
        return x >= 0 && y >= 0 && x < c.w && y < c.h && (at(x, y) >> 24) >= 128;
    };
    std::vector<std::pair<int, int>> ring;
    // The outermost row and column are skipped, so the ring never touches the cell edge. Only the
    // four direct neighbours count, so diagonal corners are not filled.
    for (int y = 1; y < c.h - 1; ++y)
        for (int x = 1; x < c.w - 1; ++x)
            if (!solid(x, y) &&
                (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1)))
                ring.emplace_back(x, y);
    // The colour is packed as opaque ARGB with each channel rounded from 0–1 to 0–255: 0.5 becomes
    // 128 and 0.95 becomes 242.
    const uint32_t p = 0xFF000000u | static_cast<uint32_t>(std::lround(colour.r * 255)) << 16 |
                       static_cast<uint32_t>(std::lround(colour.g * 255)) << 8 |
                       static_cast<uint32_t>(std::lround(colour.b * 255));
    for (const auto& [x, y] : ring)
        at(x, y) = p;
    cairo_surface_mark_dirty(s);
}

} // namespace

void PaintShip(cairo_t* cr, const CellInfo& c) {
    // The save/restore keeps UnitSpace's transform away from FinishCraft and the two Halo passes,
    // which both work in the cell's own pixel frame.
    cairo_save(cr);
    ShipBody(cr, c);
    cairo_restore(cr);
    FinishCraft(cr, c, SeedOf(c, 64), 0.06, 0);
    // Two rings of the player's aqua round the dark rim: a bright line, then a deeper glow
    // outside it. No explosion burns in that hue, and no bullet wears it.
    Halo(cr, c, {0.50, 0.95, 1.0});
    // The deeper ring is traced around the bright one from the call before, so the two calls must
    // stay in this order.
    Halo(cr, c, {0.10, 0.55, 0.72});
}

void PaintFlame(cairo_t* cr, const CellInfo& c) {
    // c.index picks one of three lengths, so only frames 0 to 2 are valid here.
    static const double lengths[3] = {0.80, 1.0, 0.88};
    // The flame length is measured from a one-pixel top margin: a cell 34 pixels high at frame 0
    // gives 32 × 0.8 = 25.6.
    const double len = (c.h - 2) * lengths[c.index];
    const double w = c.w / 2.0 - 1;
    cairo_translate(cr, c.w / 2.0, 1);
    cairo_move_to(cr, -w, 0);
    // The outline leaves the top edge at full width and tapers through two curves to a point at
    // `len` on the centre line.
    cairo_curve_to(cr, -w, len * 0.5, -w * 0.2, len * 0.8, 0, len);
    cairo_curve_to(cr, w * 0.2, len * 0.8, w, len * 0.5, w, 0);
    cairo_close_path(cr);
    // The gradient runs down the flame, from near-white at the top through yellow and orange to
    // dark red at the tip.
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 0, len);
    cairo_pattern_add_color_stop_rgb(pat, 0, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgb(pat, 0.3, 1, 0.85, 0.3);
    cairo_pattern_add_color_stop_rgb(pat, 0.7, 1, 0.45, 0.1);
    cairo_pattern_add_color_stop_rgb(pat, 1, 0.75, 0.15, 0.1);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

void PaintPlayerShot(cairo_t* cr, const CellInfo& c) {
    // The player's own fire: bright lances of the player's aqua, long and thin where every enemy
    // bullet is round, oval or broad, and of a hue none of them wears. A saturated colour keeps
    // them bright yet a step below the bullets' white-hot cores, which stay the brightest things
    // in the picture. The wide volley's lances lean out along their flight.
    static const double angles[5] = {240, 255, 270, 285, 300};
    const Rgb glow = {0.0, 0.42, 0.55}, core = {0.30, 0.92, 1.0};
    UnitSpace(cr, c, 1, angles[c.index]);
    // The outer glow's shape is filled first, then a thinner core shape inside it.
    MirrorX(cr, {{1, 0}, {0.62, 0.15}, {-0.75, 0.11}, {-1, 0}});
    FillRgb(cr, glow);
    MirrorX(cr, {{0.92, 0}, {0.55, 0.07}, {-0.6, 0.045}, {-0.8, 0}});
    FillRgb(cr, core);
}

void PaintEnemyShot(cairo_t* cr, const CellInfo& c) {
    // The variant carries the grazed flag as +100: variant 103 draws shot kind 3 in its grazed
    // look.
    const bool hi = c.variant >= 100;
    const int kind = c.variant % 100;
    // Bullets lead the picture: a pale body around a wide white-hot core, brighter than the
    // player's shots, the sparks and the pop-ups, inside a solid near-black rim. On the dark sky
    // the body stands out, on a hull as light or as pink as the bullet the rim does, so a bullet
    // reads over anything. Their hues (magenta, violet, lime) are ones no enemy craft wears.
    const Rgb magenta = {1.0, 0.35, 0.90}, violet = {0.70, 0.40, 1.0}, lime = {0.62, 1.0, 0.30};
    const Rgb white = {1, 1, 1};
    // A grazed bullet is drawn washed towards white with a white rim.
    auto col = [&](Rgb x) { return hi ? Mix(x, white, 0.55) : x; };
    // Mixing towards white comes first, and the graze wash is applied on top of it.
    auto pale = [&](Rgb x, double k) { return col(Mix(x, white, k)); };
    // The rim: `px` pixels of near-black (black itself is the see-through colour) all round
    // outside the body's outline, the body filled again over the stroke's inner half so that it
    // keeps its full brightness; a grazed bullet adds its thin white edge.
    const Rgb ink = {0.05, 0.02, 0.07};
    auto outerRim = [&](double px, Rgb body) {
        SetRgb(cr, ink);
        // The stroke is centred on the outline, so a width of 2 × px leaves px pixels outside the
        // body.
        cairo_set_line_width(cr, 2 * px * Px(cr));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        // The outline path is still in place after this refill, which is why the ungrazed branch
        // clears it. The grazed branch strokes the same outline in white.
        FillRgb(cr, body, true);
        if (hi)
            StrokeRgb(cr, white, 0.8 * Px(cr));
        else
            cairo_new_path(cr);
    };
    switch (kind) {
    case kShotSmall: {
        UnitSpace(cr, c, 1.5, c.angle);
        cairo_save(cr);
        // A slightly flattened disc, 0.84 as high as it is long, pointing along the shot's
        // heading.
        cairo_scale(cr, 1, 0.84);
        cairo_arc(cr, 0, 0, 0.95, 0, 2 * M_PI);
        cairo_restore(cr);
        outerRim(1.1, pale(magenta, 0.5));
        Glow(cr, 0.1, 0, 0.8, pale(magenta, 0.75), white);
        break;
    }
    case kShotLarge: {
        UnitSpace(cr, c, 3, c.angle);
        cairo_save(cr);
        cairo_scale(cr, 1, 0.64);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        outerRim(1.4, pale(violet, 0.5));
        cairo_save(cr);
        cairo_scale(cr, 1, 0.8);
        Glow(cr, 0.15, 0, 0.72, pale(violet, 0.8), white);
        cairo_restore(cr);
        break;
    }
    case kShotShell: {
        // The shell turns 36° per frame and ignores c.angle.
        UnitSpace(cr, c, 3, c.index * 36);
        Glow(cr, 0, 0, 0.86, pale(violet, 0.4), white);
        cairo_save(cr);
        cairo_scale(cr, 1, 0.35);
        cairo_arc(cr, 0, 0, 0.84, 0, 2 * M_PI);
        cairo_restore(cr);
        StrokeRgb(cr, pale(violet, 0.8), 2 * Px(cr));
        // The rim last, round the glow's edge and over the ring's ends.
        cairo_arc(cr, 0, 0, 0.9, 0, 2 * M_PI);
        StrokeRgb(cr, hi ? white : ink, 2.2 * Px(cr));
        break;
    }
    case kShotMedium: {
        UnitSpace(cr, c, 2, c.angle);
        // A pointed lime dart with a long flattened core glow, stretched 1.6 in x and 0.8 in y.
        MirrorX(cr, {{1, 0}, {0.2, 0.40}, {-0.9, 0.28}, {-0.9, 0}});
        outerRim(1.7, pale(lime, 0.68));
        cairo_save(cr);
        cairo_scale(cr, 1.6, 0.8);
        Glow(cr, 0.05, 0, 0.52, pale(lime, 0.85), white);
        cairo_restore(cr);
        break;
    }
    case kShotBeam: {
        // Beam segment, running the full height so segments join into one beam.
        cairo_rectangle(cr, 7, 0, c.w - 14, c.h);
        cairo_pattern_t* pat = cairo_pattern_create_linear(7, 0, c.w - 7, 0);
        const Rgb edge = hi ? white : ink;
        const Rgb body = pale(magenta, 0.3);
        // The gradient stops across the width: rim from 0 to 0.12, body by 0.2, white at 0.5, body
        // again at 0.8, and rim from 0.88. For a 32-pixel cell the 18-pixel strip has about 2
        // pixels of rim on each side.
        cairo_pattern_add_color_stop_rgb(pat, 0, edge.r, edge.g, edge.b);
        cairo_pattern_add_color_stop_rgb(pat, 0.12, edge.r, edge.g, edge.b);
        cairo_pattern_add_color_stop_rgb(pat, 0.2, body.r, body.g, body.b);
        cairo_pattern_add_color_stop_rgb(pat, 0.5, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(pat, 0.8, body.r, body.g, body.b);
        cairo_pattern_add_color_stop_rgb(pat, 0.88, edge.r, edge.g, edge.b);
        cairo_pattern_add_color_stop_rgb(pat, 1, edge.r, edge.g, edge.b);
        cairo_set_source(cr, pat);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
        break;
    }
    default: {
        const Rgb plum = {0.85, 0.30, 1.0};
        // Any other kind draws a plum ring-orb with no heading.
        UnitSpace(cr, c, 3, 0);
        Glow(cr, 0, 0, 0.95, pale(plum, 0.35), white);
        cairo_arc(cr, 0, 0, 0.95, 0, 2 * M_PI);
        StrokeRgb(cr, hi ? white : ink, 1.8 * Px(cr));
        cairo_arc(cr, 0, 0, 0.6, 0, 2 * M_PI);
        StrokeRgb(cr, pale(plum, 0.75), 1.5 * Px(cr));
        break;
    }
    }
}

namespace {

void EnemyBody(cairo_t* cr, const CellInfo& c) {
    const int i = c.index;
    // A full turn is spread over the cell's count of frames, and max(1, …) keeps a zero count from
    // dividing by zero.
    const double spin = 2 * M_PI * i / std::max(1, c.count);
    switch (c.variant) {
    case kEnemyDiver:
        UnitSpace(cr, c, 3, kDown);
        // The bank is negated, so frame 0 rolls at +1 and frame 6 at −1.
        Dart(cr, -BankOf(i, 3, 6), {0.35, 0.75, 0.35}, {0.5, 0.9, 1});
        break;
    case kEnemyCircler:
        UnitSpace(cr, c, 3, c.angle);
        Arrowhead(cr, {0.95, 0.55, 0.15}, {0.3, 0.9, 1.0});
        break;
    case kEnemyDasher:
        UnitSpace(cr, c, 3, c.angle);
        Interceptor(cr, {0.30, 0.75, 0.90}, {1.0, 0.9, 0.3});
        break;
    case kEnemyWeaver:
        UnitSpace(cr, c, 3, 0);
        // Turning a third of the full spin across the cycle moves the three blades through 120°,
        // their own spacing, so the last frame leads back into the first.
        Spinner(cr, spin / 3, {0.95, 0.50, 0.20}, 3);
        break;
    case kEnemyWanderer:
        UnitSpace(cr, c, 3, 0);
        Orb(cr, spin, {0.95, 0.85, 0.20}, {0.6, 0.9, 1.0});
        break;
    case kEnemySatellite:
        UnitSpace(cr, c, 8, 0);
        Orb(cr, spin, {0.35, 0.50, 1.00}, {0.8, 0.8, 0.9});
        break;
    case kEnemySpinner:
        UnitSpace(cr, c, 3, 0);
        // Likewise, a quarter spin moves the four blades through their 90° spacing.
        Spinner(cr, spin / 4, {0.90, 0.25, 0.20}, 4);
        break;
    case kEnemyDrifter:
        UnitSpace(cr, c, 3, 0);
        Mine(cr, spin, {0.85, 0.70, 0.20});
        break;
    case kEnemyTracker: {
        // Frames 0..2 bank left, 3..5 level, 6..8 bank right.
        const double b = i < 3 ? (i - 3) / 3.0 : i > 5 ? (i - 5) / 3.0 : 0;
        UnitSpace(cr, c, 3, kDown);
        Beetle(cr, -b, i);
        break;
    }
    case kEnemyCurvingGunner:
        UnitSpace(cr, c, 3, c.angle);
        Crab(cr, {0.80, 0.45, 0.25});
        break;
    case kEnemyUTurner:
        UnitSpace(cr, c, 3, c.angle);
        Boomerang(cr, {0.90, 0.72, 0.22});
        break;
    case kEnemyOpener:
        UnitSpace(cr, c, 3, 0);
        Opener(cr, i);
        break;
    case kEnemyHoverer:
        UnitSpace(cr, c, 3, kDown);
        Dart(cr, -BankOf(i, 3, 6), {0.6, 0.62, 0.66}, {1, 0.5, 0.3});
        break;
    case kEnemySideRunner:
        UnitSpace(cr, c, 3, c.angle);
        Interceptor(cr, {0.45, 0.55, 0.75}, {0.9, 0.3, 0.3});
        break;
    case kEnemySideBraker:
        UnitSpace(cr, c, 3, kDown);
        HeavyFighter(cr, -BankOf(i, 3, 6), {0.25, 0.35, 0.75}, {1.0, 0.85, 0.2});
        break;
    case kEnemyTumbler:
        // The wider margin keeps room for the block's corners as it turns.
        UnitSpace(cr, c, 10, 0);
        Block(cr, i);
        break;
    case kEnemyFormationLeader:
        UnitSpace(cr, c, 3, kDown);
        Leader(cr, -BankOf(i, 3, 6));
        break;
    case kEnemyRisingHunter:
        UnitSpace(cr, c, 3, c.angle);
        Hunter(cr);
        break;
    case kEnemyGlider:
        UnitSpace(cr, c, 3, c.angle);
        Drone(cr);
        break;
    case kEnemySeeker:
        UnitSpace(cr, c, 2, c.angle);
        Seeker(cr);
        break;
    case kEnemyWallGun:
        UnitSpace(cr, c, 4, c.angle);
        Tank(cr, {0.50, 0.55, 0.35}, false);
        break;
    case kEnemyBeamTank:
        UnitSpace(cr, c, 4, c.angle);
        Tank(cr, {0.30, 0.55, 0.60}, true);
        break;
    case kEnemyShellBase:
        // The emplacements below draw in pixels around the cell centre and skip UnitSpace.
        Base(cr, c, {0.45, 0.52, 0.65}, 0);
        break;
    case kEnemyTwinColumnTank:
        Base(cr, c, {0.60, 0.48, 0.35}, 1);
        break;
    case kEnemyQuadBase:
        Base(cr, c, {0.50, 0.40, 0.60}, 2);
        break;
    case kEnemyWallHatch:
        Base(cr, c, {0.50, 0.50, 0.50}, 3);
        break;
    case kEnemySideGun:
        SideGuns(cr, c);
        break;
    case kEnemyBeamTurret: {
        UnitSpace(cr, c, 4, c.angle);
        cairo_arc(cr, 0, 0, 0.6, 0, 2 * M_PI);
        FillMetal(cr, {0.55, 0.35, 0.30}, -0.5, -0.5, 0.5, 0.5, true);
        StrokeRgb(cr, kEdge, Px(cr));
        for (const int s : {1, -1}) {
            cairo_rectangle(cr, 0.1, s * 0.2 - 0.08, 0.88, 0.16);
            FillMetal(cr, {0.75, 0.75, 0.78}, 0, s * 0.2 - 0.08, 0, s * 0.2 + 0.08);
        }
        Glow(cr, 0, 0, 0.28, {0.9, 0.3, 0.1}, {1, 1, 0.6});
        break;
    }
    case kEnemySmallRock:
        UnitSpace(cr, c, 2, 0);
        // The salt gives small and large rocks different shapes.
        Rock(cr, c, 0);
        break;
    case kEnemyLargeRock:
        UnitSpace(cr, c, 3, 0);
        Rock(cr, c, 1);
        break;
    default:
        break;
    }
}

} // namespace

void PaintEnemy(cairo_t* cr, const CellInfo& c) {
    // The save/restore hands FinishCraft the untransformed cell, with its own seed salt and
    // amount.
    cairo_save(cr);
    EnemyBody(cr, c);
    cairo_restore(cr);
    FinishCraft(cr, c, SeedOf(c, 62), 0.16, 0);
}

namespace {

void Cannon(cairo_t* cr, Rgb body, int barrels, double length) {
    for (int k = 0; k < barrels; ++k) {
        // The barrels are spaced 0.36 apart about the axis: two sit at ±0.18, three at −0.36, 0
        // and 0.36.
        const double y = barrels == 1 ? 0 : (k - (barrels - 1) / 2.0) * 0.36;
        cairo_rectangle(cr, 0, y - 0.09, length, 0.18);
        FillMetal(cr, {0.75, 0.76, 0.80}, 0, y - 0.09, 0, y + 0.09, true);
        StrokeRgb(cr, kEdge, Px(cr));
    }
    // The turret body is drawn after the barrels, so it covers their inner ends.
    cairo_arc(cr, 0, 0, 0.58, 0, 2 * M_PI);
    FillMetal(cr, body, -0.5, -0.5, 0.5, 0.5, true);
    StrokeRgb(cr, kEdge, 1.2 * Px(cr));
    cairo_arc(cr, 0, 0, 0.3, 0, 2 * M_PI);
    FillMetal(cr, Shade(body, 1.3), 0.3, 0.3, -0.3, -0.3);
}

void Arm(cairo_t* cr, const CellInfo& c, int side) {
    // Long arm, gun pod at the top, facing outwards.
    cairo_translate(cr, c.w / 2.0, c.h / 2.0);
    // With side = −1 the drawing is mirrored in x, which is how the left arm is made from the
    // right.
    cairo_scale(cr, side, 1);
    // The arm runs from y = −40 to 58 pixels about the centre. The gun pod sits above it, from −58
    // to −32, and a foot plate sits at 52 to 60.
    cairo_rectangle(cr, -10, -40, 20, 98);
    FillMetal(cr, {0.50, 0.55, 0.62}, -10, 0, 10, 0, true);
    StrokeRgb(cr, kEdge, 1);
    for (int k = 0; k < 5; ++k)
        Box(cr, -8, -30 + k * 18, 16, 3, {0.3, 0.32, 0.36});
    cairo_rectangle(cr, -22, -58, 40, 26);
    FillMetal(cr, {0.70, 0.45, 0.30}, -22, -58, 18, -32, true);
    StrokeRgb(cr, kEdge, 1);
    Glow(cr, -3, -45, 7, {1, 0.3, 0.1}, {1, 1, 0.7});
    Box(cr, -14, 52, 28, 8, {0.4, 0.42, 0.48});
}

} // namespace

namespace {

void PartBody(cairo_t* cr, const CellInfo& c) {
    switch (c.variant) {
    case kPartCannon:
        UnitSpace(cr, c, 3, c.angle);
        Cannon(cr, {0.70, 0.30, 0.25}, 1, 0.98);
        break;
    case kPartTwinTurret:
        UnitSpace(cr, c, 2, c.angle);
        Cannon(cr, {0.35, 0.55, 0.75}, 2, 0.95);
        break;
    case kPartSpinningRing:
        UnitSpace(cr, c, 3, 0);
        // The ring turns 20° per frame, so six frames carry its three blades through one 120°
        // spacing.
        Spinner(cr, c.index * M_PI / 9, {0.7, 0.7, 0.3}, 3);
        break;
    case kPartRoverHolder: {
        // Pixel coordinates about the cell centre: the holder is 84 pixels tall and 50 wide.
        cairo_translate(cr, c.w / 2.0, c.h / 2.0);
        MirrorY(cr, {{0, -42}, {18, -34}, {25, -10}, {25, 20}, {16, 40}, {0, 42}});
        FillMetal(cr, {0.45, 0.45, 0.55}, -25, -40, 25, 40, true);
        StrokeRgb(cr, kEdge, 1.2);
        cairo_save(cr);
        // The green core is a circle of radius 12 stretched to twice its height.
        cairo_scale(cr, 1, 2);
        cairo_arc(cr, 0, 0, 12, 0, 2 * M_PI);
        cairo_restore(cr);
        FillRgb(cr, {0.2, 0.5, 0.2});
        Glow(cr, 0, 0, 10, {0.2, 0.9, 0.4}, {0.9, 1, 0.9});
        break;
    }
    case kPartSpreadGun:
        UnitSpace(cr, c, 3, c.angle);
        Cannon(cr, {0.5, 0.6, 0.3}, 3, 0.9);
        break;
    case kPartFourGun:
        UnitSpace(cr, c, 3, c.angle);
        Cannon(cr, {0.6, 0.4, 0.6}, 2, 0.9);
        break;
    case kPartLeftArm:
        Arm(cr, c, -1);
        break;
    case kPartRightArm:
        Arm(cr, c, 1);
        break;
    case kPartMine:
        UnitSpace(cr, c, 4, 0);
        // The mine turns 15° per frame.
        Mine(cr, c.index * M_PI / 12, {0.3, 0.75, 0.7});
        break;
    case kPartThreePhaseGun: {
        UnitSpace(cr, c, 4, c.angle);
        cairo_rectangle(cr, 0.2, -0.14, 0.78, 0.28);
        FillMetal(cr, {0.8, 0.8, 0.84}, 0, -0.14, 0, 0.14, true);
        StrokeRgb(cr, kEdge, Px(cr));
        // The housing is drawn after the barrel, so it covers the barrel's root at x = 0.2.
        MirrorX(cr, {{0.5, 0}, {0.45, 0.4}, {0.1, 0.62}, {-0.45, 0.62}, {-0.65, 0.35}, {-0.65, 0}});
        FillMetal(cr, {0.55, 0.45, 0.30}, 0.5, -0.6, -0.6, 0.6, true);
        StrokeRgb(cr, kEdge, 1.2 * Px(cr));
        Glow(cr, -0.05, 0, 0.22, {0.9, 0.5, 0.1}, {1, 1, 0.7});
        break;
    }
    case kPartShellBaseTurret:
        UnitSpace(cr, c, 4, c.angle);
        Cannon(cr, {0.30, 0.45, 0.80}, 1, 0.98);
        break;
    case kPartQuadBaseTurret:
        UnitSpace(cr, c, 4, c.angle);
        Cannon(cr, {0.80, 0.30, 0.30}, 4, 0.85);
        break;
    case kPartTwinColumnTurret:
        UnitSpace(cr, c, 4, c.angle);
        Cannon(cr, {0.75, 0.62, 0.25}, 2, 0.98);
        break;
    default:
        break;
    }
}

} // namespace

void PaintPart(cairo_t* cr, const CellInfo& c) {
    // The same pattern as PaintEnemy, with a different seed salt for FinishCraft.
    cairo_save(cr);
    PartBody(cr, c);
    cairo_restore(cr);
    FinishCraft(cr, c, SeedOf(c, 63), 0.16, 0);
}

} // namespace assetgen
