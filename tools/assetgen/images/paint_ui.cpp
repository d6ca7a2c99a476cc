// Front-end pictures, the font, the head-up display and the explosion effects.
#include "images/paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace assetgen {
namespace {

const Rgb kNavy = {0.10, 0.12, 0.32};
const Rgb kDeepRed = {0.35, 0.05, 0.05};
// The letters' outline: near-black (black itself is the see-through colour), with a little blue.
const Rgb kInk = {0.04, 0.05, 0.13};

struct WordStyle {
    Rgb top, bottom, outline;
    double height; // letter box height as a share of the cell height
    bool left;
};

WordStyle StyleOf(int variant) {
    switch (variant) {
    case 0: // title menu
        return {{1.0, 0.95, 0.55}, {0.95, 0.45, 0.08}, kDeepRed, 0.78, false};
    case 1: // option labels
        return {{0.92, 0.95, 1.0}, {0.45, 0.58, 0.80}, kNavy, 0.72, true};
    case 2: // option values
        return {{0.75, 1.0, 1.0}, {0.15, 0.70, 0.85}, {0.05, 0.20, 0.30}, 0.72, true};
    case 3: // continue prompt
        return {{1.0, 1.0, 0.85}, {1.0, 0.75, 0.15}, kDeepRed, 0.80, false};
    case 4: // game over
        return {{1.0, 0.70, 0.55}, {0.80, 0.10, 0.08}, {0.25, 0.05, 0.10}, 0.82, false};
    case 5: // launch pad labels
        return {{0.95, 0.97, 1.0}, {0.55, 0.65, 0.85}, kNavy, 0.66, true};
    default: // launch pad values
        return {{0.80, 1.0, 0.80}, {0.20, 0.80, 0.30}, {0.05, 0.25, 0.10}, 0.66, false};
    }
}

} // namespace

void PaintWord(cairo_t* cr, const CellInfo& c) {
    std::string text = c.text ? Pick(c.text, c.index) : "";
    // "WORD@cx" centres the word on column cx of the cell.
    double cx = c.w / 2.0;
    if (const size_t at = text.find('@'); at != std::string::npos) {
        cx = std::atof(text.c_str() + at + 1);
        text.resize(at);
    }
    const WordStyle s = StyleOf(c.variant);
    const double h = c.h * s.height;
    const double y = (c.h - h) / 2;
    if (s.left) {
        FitText(cr, text, 2, y, c.w - 4, h, s.top, s.bottom, s.outline, true);
    } else {
        const double half = std::min(cx, c.w - cx) - 3;
        FitText(cr, text, cx - half, y, 2 * half, h, s.top, s.bottom, s.outline);
    }
}

void PaintLogo(cairo_t* cr, const CellInfo& c) {
    // A swept wing behind the name.
    cairo_save(cr);
    cairo_translate(cr, c.w / 2.0, 84);
    MirrorY(cr, {{0, -58}, {120, -34}, {300, 8}, {296, 20}, {110, 0}, {0, 26}});
    FillMetal(cr, {0.16, 0.22, 0.42}, 0, -58, 0, 26, true);
    StrokeRgb(cr, {0.45, 0.60, 0.95}, 2);
    cairo_restore(cr);
    FitText(cr, "KORVANTH", 44, 26, 552, 92, {0.95, 0.98, 1.0}, {0.35, 0.55, 0.95},
            {0.55, 0.10, 0.05}, false, 4);
    // Engine streak under the letters.
    cairo_pattern_t* pat = cairo_pattern_create_linear(60, 0, 580, 0);
    cairo_pattern_add_color_stop_rgb(pat, 0, 0.35, 0.08, 0.05);
    cairo_pattern_add_color_stop_rgb(pat, 0.5, 1.0, 0.85, 0.35);
    cairo_pattern_add_color_stop_rgb(pat, 1, 0.35, 0.08, 0.05);
    cairo_set_source(cr, pat);
    cairo_rectangle(cr, 60, 128, 520, 5);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    FitText(cr, "- SPACE  SHOOTING -", 200, 138, 240, 16, {0.85, 0.9, 1.0}, {0.5, 0.6, 0.9}, kNavy,
            false, 1.5);
}

void PaintCursor(cairo_t* cr, const CellInfo& c) {
    UnitSpace(cr, c, 6, 0);
    // A cut gem, lit from the upper left.
    MirrorX(cr, {{1, 0}, {0, 0.62}, {-1, 0}});
    FillMetal(cr, {0.95, 0.55, 0.10}, -0.7, -0.7, 0.7, 0.7, true);
    StrokeRgb(cr, {0.45, 0.12, 0.05}, 0.09);
    Poly(cr, {{0, -0.62}, {0.45, 0}, {0, 0.62}, {-0.45, 0}});
    FillMetal(cr, {1.0, 0.85, 0.35}, -0.4, -0.5, 0.4, 0.5);
    Glow(cr, -0.12, -0.18, 0.16, {1.0, 0.9, 0.5}, {1, 1, 1});
}

void PaintStar(cairo_t* cr, const CellInfo&) {
    // A far, dim point, cool grey-blue: it must stay behind the shots, sparks and bullets in both
    // hue and brightness. Kept to the middle: the cell's left edge is shared with the last bank
    // frame of the ship.
    PixelCell(cr, 16, 16, [](int x, int y) -> Pixel {
        const int dx = std::abs(x - 8), dy = std::abs(y - 8);
        if (dx == 0 && dy == 0) return {{0.55, 0.58, 0.70}, true};
        if (dx + dy == 1) return {{0.34, 0.37, 0.48}, true};
        if ((dx == 2 && dy == 0) || (dx == 0 && dy == 2)) return {{0.20, 0.22, 0.30}, true};
        return {{0, 0, 0}, false};
    });
}

void PaintGrazeSpark(cairo_t* cr, const CellInfo& c) {
    // A grazed bullet's ring: pale blue rather than white, so it never outshines the bullet it
    // springs from.
    const double t = c.index / 9.0;
    cairo_translate(cr, 8, 8);
    const double r = 1.5 + 5.0 * t;
    cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
    StrokeRgb(cr, Mix({0.62, 0.70, 0.82}, {0.18, 0.30, 0.66}, t), std::max(1.0, 2.2 - 1.4 * t));
    if (c.index < 4) Glow(cr, 0, 0, 1.8 - 0.35 * c.index, {0.40, 0.52, 0.72}, {0.66, 0.74, 0.86});
}

void PaintShieldIcon(cairo_t* cr, const CellInfo& c) {
    UnitSpace(cr, c, 2, 0);
    MirrorY(cr, {{0, -1}, {0.82, -0.62}, {0.82, 0.25}, {0, 1}});
    FillMetal(cr, {0.20, 0.65, 0.95}, -0.8, -0.9, 0.8, 0.9, true);
    StrokeRgb(cr, {0.75, 0.95, 1.0}, 0.12);
    MirrorY(cr, {{0, -0.55}, {0.42, -0.32}, {0.42, 0.15}, {0, 0.55}});
    FillRgb(cr, {0.55, 0.90, 1.0});
}

void PaintShieldBox(cairo_t* cr, const CellInfo& c) {
    // Frame around the row of shield icons; the icons start 44 pixels in.
    cairo_rectangle(cr, 1.5, 1.5, c.w - 3, c.h - 3);
    StrokeRgb(cr, {0.45, 0.65, 0.95}, 2);
    cairo_rectangle(cr, 4, 4, 36, c.h - 8);
    FillMetal(cr, {0.20, 0.35, 0.70}, 0, 4, 0, c.h - 4);
    FitText(cr, "SLD", 5, 7, 34, c.h - 14, {1, 1, 1}, {0.7, 0.85, 1.0}, kNavy, false, 1);
}

void PaintStageMark(cairo_t* cr, const CellInfo& c) {
    // Two empty rows on top: the option values above end on those rows.
    cairo_rectangle(cr, 1, 3, c.w - 2, c.h - 4);
    FillMetal(cr, {0.70, 0.15, 0.12}, 0, 3, 0, c.h);
    FitText(cr, std::to_string(c.index), 2, 5, c.w - 4, c.h - 8, {1, 1, 0.9}, {1.0, 0.8, 0.3},
            kDeepRed, false, 1);
}

void PaintBossBar(cairo_t* cr, const CellInfo& c) {
    // A slim band in the middle of the cell (the gauge is drawn over the boss): eight rows of
    // colour inside a one-pixel near-black outline, the rest of the cell see-through.
    constexpr int kTop = 9, kRows = 8;
    Box(cr, 0, kTop - 1, c.w, kRows + 2, kInk);
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, kTop, 0, kTop + kRows);
    cairo_pattern_add_color_stop_rgb(pat, 0, 1.0, 0.75, 0.45);
    cairo_pattern_add_color_stop_rgb(pat, 0.4, 0.95, 0.25, 0.10);
    cairo_pattern_add_color_stop_rgb(pat, 1, 0.55, 0.08, 0.05);
    cairo_set_source(cr, pat);
    cairo_rectangle(cr, 1, kTop, c.w - 2, kRows);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    for (int x = 16; x < c.w; x += 16)
        Box(cr, x, kTop, 1, kRows, {0.55, 0.10, 0.06});
}

void PaintBaseLine(cairo_t* cr, const CellInfo& c) {
    // One light row over one dark one: a hairline that shows over any hull.
    Box(cr, 0, 0, c.w, 1, {0.80, 0.82, 0.90});
    Box(cr, 0, 1, c.w, c.h - 1, kInk);
}

namespace {

// One character of the game's monospaced face. The game steps text 16 pixels a character (13 in
// two long lines). The face is drawn a little wider than it is made (its advance is ~11 pixels at
// this height) so that the letters fill the pitch: each at most 12 pixels wide, centred in its
// 24-pixel cell, with a one-pixel dark outline all round and a dark shadow one pixel further to
// the lower right. Pop-ups that pile up then stay apart, each letter cut out of what it covers,
// while at the 13-pixel pitch the outline still fits the gap to the letter before. Capitals stand
// 14 pixels tall on row 18. Pixels are fully on or off, so the letters stay crisp at 1x and 2x.
// `bold` false draws the strokes thinner (the digits, which the boss timer shows twice as large).
void Glyph(cairo_t* cr, const std::string& s, Rgb top, Rgb bottom, Rgb outline, bool bold) {
    constexpr int kCell = 24;
    constexpr double kMaxWidth = 12;
    constexpr double kWiden = 1.12;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, kCell, kCell);
    cairo_t* m = cairo_create(mask);
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(m, opt);
    cairo_font_options_destroy(opt);
    cairo_select_font_face(m, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t fm;
    cairo_matrix_init_scale(&fm, 19 * kWiden, 19);
    cairo_set_font_matrix(m, &fm);
    cairo_text_extents_t ext;
    cairo_text_extents(m, s.c_str(), &ext);
    if (ext.width > kMaxWidth) {
        cairo_matrix_init_scale(&fm, 19 * kWiden * kMaxWidth / ext.width, 19);
        cairo_set_font_matrix(m, &fm);
        cairo_text_extents(m, s.c_str(), &ext);
    }
    cairo_move_to(m, std::round(12 - (ext.x_bearing + ext.width / 2)), 18);
    cairo_show_text(m, s.c_str());
    cairo_destroy(m);
    cairo_surface_flush(mask);
    const uint8_t* a = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // Kept a pixel off the top and left and two off the right and bottom, where the outline and
    // the shadow go.
    auto face = [&](int x, int y) {
        return x >= 1 && y >= 1 && x < kCell - 2 && y < kCell - 2 && a[y * stride + x] >= 112;
    };
    PixelCell(cr, kCell, kCell, [&](int x, int y) -> Pixel {
        if (face(x, y)) return {Mix(top, bottom, std::clamp((y - 5) / 13.0, 0.0, 1.0)), true};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (face(x + dx, y + dy)) return {outline, true};
        // The shadow: the outlined face moved one pixel right and down.
        for (int dy = -2; dy <= 0; ++dy)
            for (int dx = -2; dx <= 0; ++dx)
                if (face(x + dx, y + dy)) return {outline, true};
        return {{0, 0, 0}, false};
    });
    cairo_surface_destroy(mask);
}

} // namespace

void PaintGlyph(cairo_t* cr, const CellInfo& c) {
    const char ch = static_cast<char>(32 + c.index);
    if (ch == ' ') return;
    // A soft blue-grey rather than white: the same letters pop up over the play area, where they
    // must stay below the bullets; the dark outline and shadow keep them legible over anything.
    Glyph(cr, std::string(1, ch), {0.80, 0.84, 0.90}, {0.50, 0.62, 0.82}, kInk, true);
}

void PaintDigit(cairo_t* cr, const CellInfo& c) {
    Glyph(cr, std::to_string(c.index), {1.0, 1.0, 0.80}, {1.0, 0.62, 0.15}, {0.16, 0.04, 0.03},
          false);
}

void PaintDanger(cairo_t* cr, const CellInfo& c) {
    // Hazard frame: yellow and grey stripes around a red word, arrows pointing up. Kept off the
    // top rows, which the game-over picture above also covers.
    cairo_translate(cr, 0, 1.5);
    cairo_scale(cr, 1, 0.96);
    cairo_save(cr);
    cairo_rectangle(cr, 2, 2, c.w - 4, c.h - 4);
    cairo_clip(cr);
    Box(cr, 2, 2, c.w - 4, c.h - 4, {0.95, 0.80, 0.10});
    SetRgb(cr, {0.22, 0.22, 0.25});
    for (int x = -80; x < c.w + 80; x += 16) {
        Poly(cr, {{x, 2.0}, {x + 8.0, 2.0}, {x + 8.0 + 76, 78.0}, {x + 76.0, 78.0}});
        cairo_fill(cr);
    }
    cairo_restore(cr);
    cairo_rectangle(cr, 10, 10, c.w - 20, c.h - 20);
    FillMetal(cr, {0.30, 0.06, 0.06}, 0, 10, 0, c.h - 10);
    FitText(cr, "DANGER", 40, 20, c.w - 80, 34, {1, 1, 0.6}, {1.0, 0.35, 0.10}, kDeepRed);
    for (const double ax : {24.0, c.w - 24.0}) {
        Poly(cr, {{ax, 16},
                  {ax + 11, 32},
                  {ax + 4, 32},
                  {ax + 4, 62},
                  {ax - 4, 62},
                  {ax - 4, 32},
                  {ax - 11, 32}});
        FillRgb(cr, {1.0, 0.85, 0.25});
    }
    FitText(cr, "FROM BELOW", 46, 56, c.w - 92, 13, {1, 0.9, 0.6}, {1, 0.7, 0.3}, kDeepRed, false,
            1);
}

void PaintGrazeFrame(cairo_t* cr, const CellInfo& c) {
    // The gauge itself is drawn 57 pixels in and 3 down, 191 × 17.
    cairo_rectangle(cr, 1.5, 1.5, c.w - 3, c.h - 3);
    StrokeRgb(cr, {0.45, 0.85, 0.55}, 2);
    cairo_rectangle(cr, 4, 4, 48, c.h - 8);
    FillMetal(cr, {0.15, 0.45, 0.25}, 0, 4, 0, c.h - 4);
    FitText(cr, "GRAZE", 5, 6, 46, c.h - 12, {1, 1, 1}, {0.75, 1.0, 0.75}, {0.05, 0.2, 0.1}, false,
            1);
    cairo_rectangle(cr, 55.5, 1.5, 195, c.h - 3);
    StrokeRgb(cr, {0.30, 0.55, 0.35}, 1);
}

void PaintGrazeGauge(cairo_t* cr, const CellInfo& c) {
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, c.w, 0);
    cairo_pattern_add_color_stop_rgb(pat, 0, 0.15, 0.65, 0.30);
    cairo_pattern_add_color_stop_rgb(pat, 0.7, 0.60, 0.95, 0.30);
    cairo_pattern_add_color_stop_rgb(pat, 1, 1.0, 1.0, 0.45);
    cairo_set_source(cr, pat);
    cairo_rectangle(cr, 0, 1, c.w, c.h - 2);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    Box(cr, 0, 3, c.w, 2, {0.85, 1.0, 0.85});
}

void PaintPlatform(cairo_t* cr, const CellInfo& c) {
    // Seen from above; the ship stands 16 pixels above the centre.
    cairo_translate(cr, c.w / 2.0, c.h / 2.0);
    MirrorY(cr, {{0, -62}, {44, -62}, {70, -36}, {70, 36}, {44, 62}, {0, 62}});
    FillMetal(cr, {0.42, 0.45, 0.50}, -60, -60, 60, 60, true);
    StrokeRgb(cr, {0.70, 0.74, 0.80}, 2);
    for (const double sx : {-1.0, 1.0}) {
        Box(cr, sx * 62 - 5, -30, 10, 60, {0.60, 0.50, 0.18});
        for (int k = 0; k < 4; ++k)
            Box(cr, sx * 62 - 5, -26 + k * 15, 10, 6, {0.28, 0.28, 0.30});
        Glow(cr, sx * 52, -50, 4, {0.9, 0.2, 0.1}, {1, 0.8, 0.6});
        Glow(cr, sx * 52, 50, 4, {0.2, 0.9, 0.3}, {0.8, 1, 0.8});
    }
    cairo_arc(cr, 0, -16, 40, 0, 2 * M_PI);
    StrokeRgb(cr, {0.95, 0.80, 0.15}, 3);
    cairo_arc(cr, 0, -16, 30, 0, 2 * M_PI);
    StrokeRgb(cr, {0.55, 0.58, 0.64}, 1.5);
    Box(cr, -30, 40, 60, 14, {0.30, 0.32, 0.36});
    for (int k = 0; k < 5; ++k)
        Box(cr, -26 + k * 11, 43, 7, 8, {0.95, 0.80, 0.15});
}

void PaintReplaySign(cairo_t* cr, const CellInfo& c) {
    // A light mark, not a plate: a small play triangle and the word in pale letters with a dark
    // outline, low and to the right in the cell, so the ship's band behind it stays in view.
    if (c.variant == 0) {
        Poly(cr, {{98, 34}, {110, 41}, {98, 48}});
        FillRgb(cr, {1.0, 0.80, 0.45}, true);
        StrokeRgb(cr, kInk, 2);
        FitText(cr, "REPLAY", 114, 32, c.w - 118, 18, {1, 0.96, 0.88}, {1.0, 0.78, 0.55}, kInk,
                false, 1.5);
    } else {
        FitText(cr, "PLAYBACK", 100, 2, c.w - 104, c.h - 5, {1, 0.92, 0.80}, {1, 0.75, 0.5}, kInk,
                false, 1);
    }
}

} // namespace assetgen
