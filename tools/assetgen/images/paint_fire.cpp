// Explosions: the fireballs and puffs of the effect sheet and the looping sparks. A blast is drawn
// pixel by pixel from noise: a white-yellow core, orange and red flames whose ragged edge is
// dithered against black (the colour key has no half-transparent pixels), smoke that darkens and
// breaks up, and sparks and debris flung out. The frames of one kind are steps of one blast.
#include "images/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace assetgen {
namespace {

double Smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Heat 1 is white hot, 0.5 orange, 0.2 deep red; below that the fire has become smoke.
Rgb Flame(double heat) {
    static const Rgb ramp[] = {{0.40, 0.07, 0.04}, {0.78, 0.14, 0.04}, {1.00, 0.40, 0.06},
                               {1.00, 0.66, 0.16}, {1.00, 0.88, 0.42}, {1.00, 1.00, 0.90}};
    const double t = std::clamp((heat - 0.2) / 0.8, 0.0, 1.0) * 5;
    const int i = std::min(4, static_cast<int>(t));
    return Mix(ramp[i], ramp[i + 1], t - i);
}

struct Blast {
    double size;    // cell width in pixels
    int frames;     // cells of the blast
    uint32_t seed;  // fixes the shape, the same in every frame of one kind
    double detail;  // noise lattice steps across the cell
    int sparks;     // sparks flung out
    int debris;     // dark chunks flung out
    bool shockwave; // a bright ring in the first frames
};

Blast BlastOf(int kind) {
    switch (kind) {
    case 0:
        return {24, 7, 11, 3.0, 4, 0, false};
    case 1:
        return {48, 7, 23, 4.0, 9, 4, false};
    default:
        return {96, 7, 37, 5.5, 18, 9, true};
    }
}

// One frame of a blast. t runs from 0 (the flash) to 1 (the last wisps).
void PaintBlast(cairo_t* cr, const Blast& b, int frame) {
    const double t = static_cast<double>(frame) / (b.frames - 1);
    const double half = b.size / 2;
    // The fire ball swells fast and then slows; the smoke goes on spreading.
    const double grow = 1 - std::pow(1 - std::min(1.0, t / 0.55), 2.2);
    const double body = 0.34 + 0.56 * grow + 0.06 * std::max(0.0, t - 0.55);
    const double heat = 1.35 * std::pow(1 - t, 1.1) + 0.06; // how hot the middle still is
    const double thin = Smooth(0.45, 1.0, t);               // smoke breaking up
    // As the blast burns out, more of its cooler rim turns to smoke: a ring of stacked blasts
    // then fades into one smoke cloud around embers rather than into red petals.
    const double smokeLine = 0.2 + 0.14 * Smooth(0.5, 0.9, t);
    const uint32_t s = b.seed;
    PixelCell(cr, static_cast<int>(b.size), static_cast<int>(b.size), [&](int x, int y) -> Pixel {
        const double u = (x + 0.5 - half) / half, v = (y + 0.5 - half) / half;
        const double r = std::hypot(u, v);
        const double ang = std::atan2(v, u);
        // The outline bulges in a few big lobes that shift from frame to frame, with finer
        // tatters on top, so the ball is never a disc.
        const double lobe = Noise(std::cos(ang) * 1.7 + 3, std::sin(ang) * 1.7 + t * 0.8, s + 1);
        const double nx = (u + 1) * b.detail * 0.5, ny = (v + 1) * b.detail * 0.5;
        const double edge = Fbm(nx * 0.8 + t * 0.7, ny * 0.8, s, 3);
        const double lump = Fbm(nx + 11.3, ny + t * 1.3, s + 7, 4);
        const double rr = r / (body * (0.55 + 0.6 * lobe + 0.35 * (edge - 0.5)));
        if (rr >= 1.15) return {{0, 0, 0}, false};
        const double core = std::pow(std::max(0.0, 1 - rr), 0.8);
        // The rim is only a little cooler than the middle of the same frame. Blasts are stacked
        // (a ring of them, all on one frame), and every drawn pixel covers what lies below: a
        // dark rim would speckle its neighbours' fire, a warm one merges with it.
        const double h = heat * (0.58 + 0.42 * core) + (lump - 0.5) * 0.6 * (0.35 + heat);
        // Soft edge: the outer rim is dithered, more of it dropped the further out it lies.
        const double keep = 1 - Smooth(0.7, 1.12, rr);
        // Late smoke tears into holes; the fire itself stays whole.
        const double tear = Smooth(
            0.35, 0.75, Fbm(nx * 1.3 + 5, ny * 1.3 - t, s + 3, 3) + 0.25 * rr - 0.15 * (1 - thin));
        const double holes = thin * tear * (1 - Smooth(smokeLine - 0.05, smokeLine + 0.12, h));
        const double presence = keep * (1 - holes);
        const double dither = Hash01(x, y, s + frame * 31);
        if (presence <= dither * 0.9 + 0.05) return {{0, 0, 0}, false};
        Rgb c;
        if (h > smokeLine) {
            c = Flame(h);
        } else {
            // Smoke: grey with a brown cast, lit from the upper left, darker as it cools.
            const double lit = 0.75 + 0.5 * (lump - 0.5) - 0.18 * (u + v);
            const Rgb smoke = Mix({0.44, 0.40, 0.38}, {0.24, 0.23, 0.24}, Smooth(0.2, 1.0, t));
            c = Mix(Shade(smoke, std::clamp(lit, 0.55, 1.3)), Flame(0.2),
                    Smooth(smokeLine - 0.15, smokeLine, h) * (1 - t * 0.6));
        }
        return {c, true};
    });

    // Sparks and debris, flung along fixed lines so that they travel from frame to frame.
    Rng rng(s * 977 + 5);
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, half, half);
    for (int k = 0; k < b.sparks + b.debris; ++k) {
        const bool spark = k < b.sparks;
        const double a = rng.Uniform(0, 2 * M_PI);
        const double speed = rng.Uniform(0.8, 1.35);
        const double start = rng.Uniform(0.15, 0.35);
        const double life = spark ? rng.Uniform(0.45, 0.8) : rng.Uniform(0.7, 1.0);
        const double d = (start + speed * t) * half;
        if (t == 0 || t > life || d > half - 2) continue;
        if (!spark && d < body * half * 0.9) continue; // debris shows once clear of the fire
        const double x = std::cos(a) * d, y = std::sin(a) * d;
        if (spark) {
            // A short streak, hot at its head.
            const double tail = std::max(1.5, half * 0.12 * (1 - t));
            cairo_move_to(cr, x - std::cos(a) * tail, y - std::sin(a) * tail);
            cairo_line_to(cr, x, y);
            // Orange rather than white-hot: flung over the play area, they stay below the bullets.
            StrokeRgb(cr, Flame(0.6 - 0.35 * t / life), b.size >= 48 ? 1.6 : 1.0);
            Box(cr, std::round(x) - 0.5, std::round(y) - 0.5, 1, 1, Flame(0.72 - 0.3 * t));
        } else {
            const double sz = b.size >= 96 ? 3 : 2;
            cairo_save(cr);
            cairo_translate(cr, std::round(x), std::round(y));
            cairo_rotate(cr, a + t * 4);
            Poly(cr,
                 {{-sz, -sz * 0.6}, {sz, -sz * 0.3}, {sz * 0.6, sz * 0.7}, {-sz * 0.7, sz * 0.5}});
            FillRgb(cr, Mix({0.22, 0.19, 0.18}, Flame(0.35), std::max(0.0, 0.6 - t)));
            cairo_restore(cr);
        }
    }
    cairo_restore(cr);
}

// The first flash of a big blast throws a thin ring of hot gas, broken and uneven.
void PaintShockwave(cairo_t* cr, const Blast& b, int frame) {
    const double half = b.size / 2;
    const double rad = frame == 0 ? 0.62 : 0.86;
    const double width = frame == 0 ? 0.045 : 0.035;
    PixelCell(cr, static_cast<int>(b.size), static_cast<int>(b.size), [&](int x, int y) -> Pixel {
        const double u = (x + 0.5 - half) / half, v = (y + 0.5 - half) / half;
        const double r = std::hypot(u, v), ang = std::atan2(v, u);
        const double wob = Noise(std::cos(ang) * 3 + 7, std::sin(ang) * 3, b.seed + 50 + frame);
        const double d = std::fabs(r - rad * (0.94 + 0.1 * wob));
        const double strength = (1 - d / width) * (0.35 + 0.8 * wob);
        if (d > width || strength <= Hash01(x, y, b.seed + 60 + frame)) return {{0, 0, 0}, false};
        return {frame == 0 ? Rgb{1.0, 0.95, 0.78} : Flame(0.7), true};
    });
}

} // namespace

void PaintFireball(cairo_t* cr, const CellInfo& c) {
    const Blast b = BlastOf(c.variant);
    if (b.shockwave && c.index <= 1) PaintShockwave(cr, b, c.index);
    PaintBlast(cr, b, c.index);
}

void PaintPuff(cairo_t* cr, const CellInfo& c) {
    const double t = c.index / 4.0;
    if (c.variant == 3) {
        // A shot striking armour: a muted aqua flash (the player's colour, drawn above the
        // bullets, so it stays dim and small) with a few chips flying off.
        PixelCell(cr, 24, 24, [&](int x, int y) -> Pixel {
            const double u = x + 0.5 - 12, v = y + 0.5 - 12;
            const double r = std::hypot(u, v);
            const double ang = std::atan2(v, u);
            const double rays = 0.5 + 0.5 * std::cos(ang * 4 + t * 1.5);
            const double reach = (6.0 - 3.5 * t) * (0.55 + 0.45 * rays * (1 - t * 0.5));
            if (r > reach) return {{0, 0, 0}, false};
            const double k = 1 - r / reach;
            if (t > 0.5 && Hash01(x, y, 90 + c.index) > 1.6 - 1.2 * t + k)
                return {{0, 0, 0}, false};
            const Rgb hot =
                Mix({0.16, 0.42, 0.48}, {0.50, 0.72, 0.74}, std::pow(k, 0.6) * (1 - t * 0.6));
            return {Mix(hot, Flame(0.35), t * 0.6 * (1 - k)), true};
        });
        Rng rng(4242);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (int k = 0; k < 5; ++k) {
            const double a = rng.Uniform(0, 2 * M_PI), sp = rng.Uniform(6, 10);
            if (c.index == 0) break;
            const double d = 3 + sp * t;
            if (d > 11) continue;
            Box(cr, std::round(12 + std::cos(a) * d), std::round(12 + std::sin(a) * d), 1, 1,
                Flame(0.6 - 0.3 * t));
        }
    } else {
        // An enemy bullet wiped out: a pink ring that widens and falls apart into specks.
        PixelCell(cr, 24, 24, [&](int x, int y) -> Pixel {
            const double r = std::hypot(x + 0.5 - 12, y + 0.5 - 12);
            const double ring = 2.5 + 7.5 * t;
            const double width = 2.6 - 1.4 * t;
            const double d = std::fabs(r - ring);
            const bool inner = c.index < 2 && r < 3.2 - c.index * 1.2;
            if (!inner && d > width) return {{0, 0, 0}, false};
            if (!inner && Hash01(x, y, 77 + c.index) < t * 0.75) return {{0, 0, 0}, false};
            if (inner) return {{1, 0.92, 1}, true};
            return {Mix({1.0, 0.75, 0.95}, {0.70, 0.20, 0.75}, t + 0.3 * d / width), true};
        });
    }
}

void PaintSpark(cairo_t* cr, const CellInfo& c) {
    // Embers in three dull fire colours, well below the brightness of the enemy bullets: no white
    // or yellow-hot core, and small, so a burst of them never hides a bullet. Each loops through a
    // slow tumble and flicker.
    const int kind = c.index / 8;
    const int frame = c.index % 8;
    static const Rgb colours[3] = {{0.78, 0.38, 0.10}, {0.74, 0.56, 0.20}, {0.70, 0.20, 0.07}};
    const Rgb col = colours[kind];
    const double flicker = 0.8 + 0.2 * std::cos(frame * M_PI / 4 + kind * 2);
    const double a = frame * M_PI / 4 + kind;
    PixelCell(cr, 16, 16, [&](int x, int y) -> Pixel {
        const double u = x + 0.5 - 8, v = y + 0.5 - 8;
        // A small four-pointed ember turning one eighth of a turn a frame.
        const double p = std::fabs(u * std::cos(a) + v * std::sin(a));
        const double q = std::fabs(-u * std::sin(a) + v * std::cos(a));
        const double len = 2.6 + 1.0 * flicker;
        const double shape = std::min(p / len + q / 1.2, q / (len * 0.6) + p / 1.2);
        if (shape > 1) return {{0, 0, 0}, false};
        return {Mix(Shade(col, 0.8), Mix(col, {0.92, 0.78, 0.5}, 0.3), (1 - shape) * flicker),
                true};
    });
}

} // namespace assetgen
