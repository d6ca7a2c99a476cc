/*
 * Shared helpers for the painters: colour arithmetic, seeded randomness and noise, path builders,
 * fills, fitted text, pixel-exact cells and a finishing pass over painted craft. All randomness
 * comes from explicit seeds, and SeedOf mixes a salt with the cell's variant and index, so a cell
 * gets the same picture on every run. Fill and stroke helpers use up the current path unless they
 * are asked to preserve it. PixelCell and FinishCraft work on raw premultiplied ARGB32 pixels, and
 * FinishCraft needs the target to be an image surface. UnitSpace changes the transform without
 * saving it, so callers restore the transform themselves.
 */
#include "images/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace assetgen {

// Per-channel linear blend with no clamping: t = 0 gives a and t = 1 gives b.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Shade(Rgb c, double k) {
    // For k of 1 or more, the colour moves toward white by k − 1, capped at 1: k = 1.45 goes 45%
    // of the way. For k below 1 the channels are scaled, so k = 0.55 keeps 55%. k = 1 returns c
    // unchanged.
    if (k >= 1) return Mix(c, {1, 1, 1}, std::min(1.0, k - 1));
    return {c.r * k, c.g * k, c.b * k};
}

void SetRgb(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

Rgb Hex(uint32_t rgb) {
    // Takes 0xRRGGBB and ignores the top byte: 0xFF8000 gives (1, 0.502, 0).
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

Rng::Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
    // Xorshift maps zero to zero forever, so a zero start state is replaced.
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
    // The value is divided by 2^32, so the result lies in [a, b) and never reaches b.
    return a + (b - a) * (Next() / 4294967296.0);
}

int Rng::Int(int a, int b) {
    // Needs a ≤ b. For example, Int(2, 5) is Next() % 4 + 2.
    return a + static_cast<int>(Next() % static_cast<uint32_t>(b - a + 1));
}

uint64_t SeedOf(const CellInfo& c, uint64_t salt) {
    // Different prime weights keep salt, variant and index from cancelling each other. Overflow
    // wraps, since the arithmetic is unsigned.
    return salt * 1000003ull + static_cast<uint64_t>(c.variant) * 7919ull +
           static_cast<uint64_t>(c.index) * 104729ull + 17;
}

namespace {

uint32_t HashPoint(int x, int y, uint32_t seed) {
    // Coordinates and seed are folded with odd multipliers, then mixed with shift-multiply rounds,
    // so neighbouring points give unrelated values. Casting to unsigned keeps negative coordinates
    // well defined.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

int Wrap(int v, int period) {
    if (period <= 0) return v;
    // C++ % keeps the sign of v, so a negative remainder is moved up into range: Wrap(-1, 8) gives
    // 7.
    v %= period;
    return v < 0 ? v + period : v;
}

} // namespace

double Hash01(int x, int y, uint32_t seed) {
    return HashPoint(x, y, seed) / 4294967296.0;
}

double Noise(double x, double y, uint32_t seed, int periodX, int periodY) {
    // floor rather than truncation, so negative inputs take the lattice point below: x = −0.25
    // gives ix = −1 and tx = 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    // Smoothstep 3t² − 2t³ gives zero slope at lattice points, so no creases show. A tx of 0.25
    // becomes 0.15625, while 0.5 stays 0.5.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int dx, int dy) {
        return Hash01(Wrap(ix + dx, periodX), Wrap(iy + dy, periodY), seed);
    };
    // Bilinear blend of the four corner hashes. Since it is a weighted average of values in [0,
    // 1), the result stays in [0, 1).
    const double a = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const double b = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return a + (b - a) * ty;
}

double Fbm(double x, double y, uint32_t seed, int octaves, int periodX, int periodY) {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed, offset by 101 per octave. The periods double along with
        // the coordinates, so every octave still repeats at the caller's original period.
        sum += weight * Noise(x, y, seed + 101u * o, periodX, periodY);
        total += weight;
        weight *= 0.5;
        x *= 2;
        y *= 2;
        periodX *= 2;
        periodY *= 2;
    }
    // Dividing by the summed weights keeps the result in [0, 1]: three octaves weigh 1 + 0.5 +
    // 0.25 = 1.75. Octaves must be at least 1.
    return sum / total;
}

void Poly(cairo_t* cr, Pts pts) {
    bool first = true;
    // The first point starts a new subpath and the rest extend it. The path is then closed back to
    // the first point.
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
    // Walks the half outward, then back in reverse order with y negated, so the outline goes round
    // without crossing itself. {(0,0),(1,1),(2,0)} becomes (0,0),(1,1),(2,0),(2,−0),(1,−1),(0,−0).
    // The list must not be empty.
    std::vector<std::pair<double, double>> p(half);
    cairo_move_to(cr, p[0].first, p[0].second);
    for (size_t i = 1; i < p.size(); ++i)
        cairo_line_to(cr, p[i].first, p[i].second);
    for (size_t i = p.size(); i-- > 0;)
        cairo_line_to(cr, p[i].first, -p[i].second);
    cairo_close_path(cr);
}

void MirrorY(cairo_t* cr, Pts half) {
    // The same walk as MirrorX, but with x negated on the way back.
    std::vector<std::pair<double, double>> p(half);
    cairo_move_to(cr, p[0].first, p[0].second);
    for (size_t i = 1; i < p.size(); ++i)
        cairo_line_to(cr, p[i].first, p[i].second);
    for (size_t i = p.size(); i-- > 0;)
        cairo_line_to(cr, -p[i].first, p[i].second);
    cairo_close_path(cr);
}

void FillMetal(cairo_t* cr, Rgb base, double x0, double y0, double x1, double y1, bool preserve) {
    // The highlight is 45% toward white at the start, the plain base sits 45% of the way along,
    // and the colour falls to 55% brightness at the end.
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
    // cairo_set_source keeps its own reference to the pattern, so the pattern can be released
    // here.
    cairo_pattern_destroy(pat);
}

void StrokeRgb(cairo_t* cr, Rgb c, double width) {
    SetRgb(cr, c);
    cairo_set_line_width(cr, width);
    // Round joins stop sharp corners of thick outlines from spiking out as mitres.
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
    // A new subpath stops the arc from being joined by a line to the current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    FillRgb(cr, c);
}

void Glow(cairo_t* cr, double x, double y, double r, Rgb c, Rgb core) {
    // The bright centre is offset up and left by a quarter of the radius, so the light looks lit
    // from the top left.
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
    // Maps one horizontal device pixel into user space and takes its length, so rotation does not
    // matter. Under a scale of 8 the result is 0.125.
    cairo_device_to_user_distance(cr, &dx, &dy);
    return std::hypot(dx, dy);
}

std::string Pick(const char* list, int index) {
    // A null list counts as empty. Pick("A|B|C", 1) gives "B", an index past the end gives "", and
    // a negative index gives the first entry.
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
    // The text is measured at size 100 and then scaled to fit by the smaller factor. Text 300 × 70
    // in a 64 × 20 box with outline 2 gives sx = 60/300 = 0.2 and sy = 16/70 ≈ 0.229, so s = 0.2.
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
    // Subtracting the bearings places the ink box itself, not the text origin, at (ox, oy).
    cairo_translate(cr, ox - ext.x_bearing * s, oy - ext.y_bearing * s);
    cairo_scale(cr, s, s);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, text.c_str());
    // The text path stays in place after restore, so the font and transform are dropped and the
    // outline width is measured in the caller's units.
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

void PixelCell(cairo_t* cr, int w, int h, const std::function<Pixel(int, int)>& f) {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    uint8_t* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Pixel p = f(x, y);
            // A pixel is either opaque in its clamped, rounded colour or fully zero, so no partial
            // alpha reaches the colour key. A channel of 0.5 becomes 128.
            uint32_t v = 0;
            if (p.on) {
                auto ch = [](double k) {
                    return static_cast<uint32_t>(std::lround(std::clamp(k, 0.0, 1.0) * 255));
                };
                v = 0xFF000000u | ch(p.c.r) << 16 | ch(p.c.g) << 8 | ch(p.c.b);
            }
            std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &v, 4);
        }
    }
    cairo_surface_mark_dirty(img);
    cairo_set_source_surface(cr, img, 0, 0);
    // With the nearest filter, a scaled transform enlarges each pixel as a hard-edged square.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_surface_destroy(img);
}

void FinishCraft(cairo_t* cr, const CellInfo& c, uint32_t seed, double grime, int panelPitch) {
    double ox = 0, oy = 0;
    // The cell origin is mapped to device pixels to find the cell on the target surface. The area
    // is then trimmed at the surface edge.
    cairo_user_to_device(cr, &ox, &oy);
    const int x0 = static_cast<int>(std::lround(ox)), y0 = static_cast<int>(std::lround(oy));
    cairo_surface_t* s = cairo_get_target(cr);
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    const int w = std::min(c.w, sw - x0), h = std::min(c.h, sh - y0);
    if (w <= 0 || h <= 0) return;
    auto at = [&](int x, int y) -> uint32_t& {
        return *reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y0 + y) * stride +
                                            (x0 + x) * 4);
    };
    // Pixels outside the cell count as empty, so solid pixels on the cell border get a rim.
    auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && (at(x, y) >> 24) >= 128;
    };
    // Results go into a copy so that the rim test always reads the original pixels, never ones
    // already darkened.
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = at(x, y);
            out[static_cast<size_t>(y) * w + x] = p;
            const uint32_t a = p >> 24;
            if (a < 128) continue;
            const double r = ((p >> 16) & 255) / 255.0, g = ((p >> 8) & 255) / 255.0,
                         b = (p & 255) / 255.0;
            // The brightest and darkest channels, un-premultiplied into the range 0..1.
            const double top = std::max({r, g, b}) * 255 / a, low = std::min({r, g, b}) * 255 / a;
            // Lamps and glass: bright or strongly coloured pixels keep their paint.
            const bool lamp = low > 0.78 || (top > 0.85 && top - low > 0.55);
            double k = 1;
            if (!lamp) {
                // Fbm is centred near 0.5, so k moves by at most ±0.8·grime. The noise is taken in
                // sheet coordinates, so cells in different places get different grime.
                k += grime * (Fbm((x0 + x) / 9.0, (y0 + y) / 9.0, seed, 3) - 0.5) * 1.6;
                // Plates laid like bricks: a seam every `panelPitch` rows, the joints between
                // them staggered from row to row, each seam with a lit lip under it.
                if (panelPitch > 0) {
                    const int row = y / panelPitch;
                    // With a pitch of 4, row 0 has joints at x = 0, 12, 24, and row 1 is shifted
                    // by 6, giving joints at 6 and 18. Seam rows (y % 4 == 0) darken by 10%, and
                    // the row below each seam brightens by 4%.
                    const int joint = (x + (row % 2) * panelPitch * 3 / 2) % (3 * panelPitch);
                    if (y % panelPitch == 0 || joint == 0)
                        k *= 0.9;
                    else if (y % panelPitch == 1)
                        k *= 1.04;
                }
            }
            const bool rim =
                !solid(x - 1, y) || !solid(x + 1, y) || !solid(x, y - 1) || !solid(x, y + 1);
            if (rim && !lamp) k *= 0.6;
            if (k == 1) continue;
            auto ch = [&](int shift) {
                const double v = ((p >> shift) & 255) * k;
                // Channels are clamped to alpha because a premultiplied channel may not exceed its
                // alpha.
                return static_cast<uint32_t>(std::clamp(v, 0.0, static_cast<double>(a)));
            };
            out[static_cast<size_t>(y) * w + x] = a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x, y) = out[static_cast<size_t>(y) * w + x];
    cairo_surface_mark_dirty(s);
}

void UnitSpace(cairo_t* cr, const CellInfo& c, double margin, double deg) {
    cairo_translate(cr, c.w / 2.0, c.h / 2.0);
    // The scale is half the smaller side minus the margin. A 32 × 24 cell with margin 2 gives s =
    // 10, so ±1 reaches 10 pixels from the centre (16, 12). The rotation comes after the scale
    // and, with y pointing down, positive degrees turn clockwise.
    const double s = std::min(c.w, c.h) / 2.0 - margin;
    cairo_scale(cr, s, s);
    cairo_rotate(cr, deg * M_PI / 180.0);
}

} // namespace assetgen
