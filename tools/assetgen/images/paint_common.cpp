#include "images/paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Shade(Rgb c, double k) {
    if (k >= 1) return Mix(c, {1, 1, 1}, std::min(1.0, k - 1));
    return {c.r * k, c.g * k, c.b * k};
}

void SetRgb(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

Rgb Hex(uint32_t rgb) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

Rng::Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
    if (state_ == 0) state_ = 1;
}

uint32_t Rng::Next() {
    // xorshift64*: tiny and the same everywhere.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

double Rng::Uniform(double a, double b) {
    return a + (b - a) * (Next() / 4294967296.0);
}

int Rng::Int(int a, int b) {
    return a + static_cast<int>(Next() % static_cast<uint32_t>(b - a + 1));
}

uint64_t SeedOf(const CellInfo& c, uint64_t salt) {
    return salt * 1000003ull + static_cast<uint64_t>(c.variant) * 7919ull +
           static_cast<uint64_t>(c.index) * 104729ull + 17;
}

void Poly(cairo_t* cr, Pts pts) {
    bool first = true;
    for (const auto& [x, y] : pts) {
        if (first)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
        first = false;
    }
    cairo_close_path(cr);
}

void MirrorX(cairo_t* cr, Pts half) {
    std::vector<std::pair<double, double>> p(half);
    cairo_move_to(cr, p[0].first, p[0].second);
    for (size_t i = 1; i < p.size(); ++i)
        cairo_line_to(cr, p[i].first, p[i].second);
    for (size_t i = p.size(); i-- > 0;)
        cairo_line_to(cr, p[i].first, -p[i].second);
    cairo_close_path(cr);
}

void MirrorY(cairo_t* cr, Pts half) {
    std::vector<std::pair<double, double>> p(half);
    cairo_move_to(cr, p[0].first, p[0].second);
    for (size_t i = 1; i < p.size(); ++i)
        cairo_line_to(cr, p[i].first, p[i].second);
    for (size_t i = p.size(); i-- > 0;)
        cairo_line_to(cr, -p[i].first, p[i].second);
    cairo_close_path(cr);
}

void FillMetal(cairo_t* cr, Rgb base, double x0, double y0, double x1, double y1, bool preserve) {
    cairo_pattern_t* pat = cairo_pattern_create_linear(x0, y0, x1, y1);
    const Rgb hi = Shade(base, 1.45);
    const Rgb lo = Shade(base, 0.55);
    cairo_pattern_add_color_stop_rgb(pat, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(pat, 0.45, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(pat, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, pat);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

void StrokeRgb(cairo_t* cr, Rgb c, double width) {
    SetRgb(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void FillRgb(cairo_t* cr, Rgb c, bool preserve) {
    SetRgb(cr, c);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
}

void Disc(cairo_t* cr, double x, double y, double r, Rgb c) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    FillRgb(cr, c);
}

void Glow(cairo_t* cr, double x, double y, double r, Rgb c, Rgb core) {
    cairo_pattern_t* pat = cairo_pattern_create_radial(x - r * 0.25, y - r * 0.25, 0, x, y, r);
    cairo_pattern_add_color_stop_rgb(pat, 0, core.r, core.g, core.b);
    cairo_pattern_add_color_stop_rgb(pat, 1, c.r, c.g, c.b);
    cairo_set_source(cr, pat);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

void Box(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    cairo_rectangle(cr, x, y, w, h);
    FillRgb(cr, c);
}

double PixelSize(cairo_t* cr) {
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr, &dx, &dy);
    return std::hypot(dx, dy);
}

std::string Pick(const char* list, int index) {
    std::string s = list ? list : "";
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t bar = s.find('|', start);
        if (bar == std::string::npos) return "";
        start = bar + 1;
    }
    const size_t end = s.find('|', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void FitText(cairo_t* cr, const std::string& text, double x, double y, double w, double h, Rgb top,
             Rgb bottom, Rgb outline, bool leftAlign, double outlineWidth) {
    if (text.empty()) return;
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 100);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    const double inner = outlineWidth;
    const double sx = (w - 2 * inner) / std::max(1.0, ext.width);
    const double sy = (h - 2 * inner) / std::max(1.0, ext.height);
    const double s = std::min(sx, sy);
    const double tw = ext.width * s;
    const double th = ext.height * s;
    const double ox = leftAlign ? x + inner : x + (w - tw) / 2;
    const double oy = y + (h - th) / 2;
    cairo_translate(cr, ox - ext.x_bearing * s, oy - ext.y_bearing * s);
    cairo_scale(cr, s, s);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, text.c_str());
    cairo_restore(cr);
    // Outline first, then the face on top so the letters keep their full width.
    cairo_set_line_width(cr, outlineWidth * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetRgb(cr, outline);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, oy, 0, oy + th);
    cairo_pattern_add_color_stop_rgb(pat, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(pat, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

void UnitSpace(cairo_t* cr, const CellInfo& c, double margin, double deg) {
    cairo_translate(cr, c.w / 2.0, c.h / 2.0);
    const double s = std::min(c.w, c.h) / 2.0 - margin;
    cairo_scale(cr, s, s);
    cairo_rotate(cr, deg * M_PI / 180.0);
}

} // namespace assetgen
