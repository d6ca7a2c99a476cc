/*
 * Draws every sheet that Sheets() lists onto an ARGB cairo surface by running the painter of each
 * CellGroup that names that sheet, then rewrites the pixels so that black works as the colour key.
 * Each sheet is then saved either as a 24-bit BMP or, enlarged and with every cell outlined, as a
 * labelled PNG. RenderSheet is the path both writers share: PaintSheet draws the shadowed groups
 * first and the groups in use second, and Settle then turns the premultiplied pixels into opaque
 * colour. RenderSheet and WriteImages destroy their cairo objects before passing on an exception.
 */
#include "images/images.h"

#include "images/bmp.h"
#include "images/cells.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace assetgen {
namespace {

// The bounds are open, so rectangles that only touch do not overlap: (0,0,8,8) and (8,0,8,8) give
// 8 < 8, which is false.
bool Overlaps(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// Is the cell at (x, y, w, h) of `file` on top of a cell that no stage uses?
bool CoversShadowed(const char* file, int x, int y, int w, int h) {
    // Sheets are matched by comparing name contents with strcmp, so the two pointers need not be
    // the same. The cost is every shadowed cell on the sheet for each cell in use.
    for (const CellGroup& g : CellGroups()) {
        if (!g.shadowed || std::strcmp(g.file, file) != 0) continue;
        for (int i = 0; i < g.run.count; ++i) {
            const CellCorner c = g.run.At(g.run.first + i);
            if (Overlaps(x, y, w, h, c.x, c.y, g.run.w, g.run.h)) return true;
        }
    }
    return false;
}

void PaintSheet(cairo_t* cr, const SheetInfo& sheet) {
    // Cells nobody uses first, so that the ones in use are painted over them.
    for (const bool shadowPass : {true, false}) {
        for (const CellGroup& g : CellGroups()) {
            if (g.shadowed != shadowPass || std::strcmp(g.file, sheet.file) != 0) continue;
            const CellRun& run = g.run;
            for (int i = 0; i < run.count; ++i) {
                const int index = run.first + i;
                const CellCorner at = run.At(index);
                const int x = at.x;
                const int y = at.y;
                // A cell that reaches past the sheet stops the whole run instead of being clipped.
                // For example, x = 250 with w = 16 on a sheet 256 wide gives 266 > 256.
                if (x < 0 || y < 0 || x + run.w > sheet.width || y + run.h > sheet.height)
                    throw std::runtime_error(std::string(sheet.file) + ": cell '" + g.what +
                                             "' lies outside the sheet");
                // The painter draws with its origin at the cell's corner and is clipped to the
                // cell, so it cannot spill into neighbouring cells. cairo_restore undoes the
                // transform, the clip and the operator.
                cairo_save(cr);
                cairo_translate(cr, x, y);
                cairo_rectangle(cr, 0, 0, run.w, run.h);
                cairo_clip(cr);
                // The rectangle is wiped to transparent with CLEAR so the shadowed picture does
                // not show through the clear parts of this cell. The operator goes back to OVER
                // before painting.
                if (!shadowPass && CoversShadowed(g.file, x, y, run.w, run.h)) {
                    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                    cairo_paint(cr);
                    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                }
                // The fifth value is the index times the run's step: index 3 with step 10 gives
                // 30.0.
                const CellInfo info{
                    index,     run.count, run.w, run.h, static_cast<double>(index * run.step),
                    g.variant, g.text};
                g.paint(cr, info);
                cairo_restore(cr);
            }
        }
    }
}

// Black is the transparent colour of every sheet. Edge pixels that are mostly transparent become
// black, the rest take their full colour, so no dark fringe is left around a sprite; a pixel that
// is meant to show never comes out pure black.
void Settle(cairo_surface_t* surface, bool opaque) {
    // The flush before reading the raw pixels and the mark_dirty at the end keep cairo's view of
    // the surface in step with this direct edit.
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    constexpr uint32_t kFloor = 14;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p;
            std::memcpy(&p, data + static_cast<size_t>(y) * stride + x * 4, 4);
            const uint32_t a = p >> 24;
            uint32_t r = 0, g = 0, b = 0;
            // Pixels at least half covered are un-premultiplied: with a = 200, a stored red of 100
            // becomes 100 * 255 / 200 = 127. Anything darker than kFloor in all three channels is
            // lifted to grey 14, so it cannot be read as the key.
            if (a >= 128) {
                r = std::min<uint32_t>(255, ((p >> 16) & 255) * 255 / a);
                g = std::min<uint32_t>(255, ((p >> 8) & 255) * 255 / a);
                b = std::min<uint32_t>(255, (p & 255) * 255 / a);
                if (r < kFloor && g < kFloor && b < kFloor) r = g = b = kFloor;
            } else if (opaque) {
                r = g = b = kFloor;
            }
            // Every pixel leaves with alpha 255.
            p = 0xFF000000u | r << 16 | g << 8 | b;
            std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &p, 4);
        }
    }
    cairo_surface_mark_dirty(surface);
}

// On success the caller owns the returned surface and must destroy it.
cairo_surface_t* RenderSheet(const SheetInfo& sheet) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheet.width, sheet.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error(std::string("cannot make a drawing surface for ") + sheet.file);
    }
    cairo_t* cr = cairo_create(surface);
    try {
        PaintSheet(cr, sheet);
    } catch (...) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    // Cairo errors stick to the context, so one check after all painting covers every drawing
    // call. The status is read before the context is destroyed.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error(std::string("drawing ") + sheet.file +
                                 " failed: " + cairo_status_to_string(status));
    }
    Settle(surface, sheet.opaque);
    return surface;
}

} // namespace

void WriteImages(const std::filesystem::path& outDir) {
    const std::filesystem::path dir = outDir / "image";
    std::error_code ec;
    // The error_code form is used so that a failure becomes a runtime_error with the path in its
    // message.
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
    for (const SheetInfo& sheet : Sheets()) {
        // The surface is destroyed whether the BMP write succeeds or throws.
        cairo_surface_t* surface = RenderSheet(sheet);
        try {
            WriteBmp24(dir / sheet.file, sheet.width, sheet.height,
                       cairo_image_surface_get_data(surface),
                       cairo_image_surface_get_stride(surface));
        } catch (...) {
            cairo_surface_destroy(surface);
            throw;
        }
        cairo_surface_destroy(surface);
    }
}

namespace {

constexpr int kZoom = 2;
constexpr int kLabel = 20; // a strip above the sheet for its name

// One sheet at twice its size, pixels kept square, with every cell a drawing rule names outlined:
// cells in use in cyan, cells no stage creates in dim grey.
void WriteContactSheet(const SheetInfo& sheet, const std::filesystem::path& file) {
    // The output has kLabel extra rows on top for the title, and the picture below it is enlarged
    // by kZoom.
    cairo_surface_t* pic = RenderSheet(sheet);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheet.width * kZoom,
                                                      sheet.height * kZoom + kLabel);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_rgb(cr, 0.18, 0.18, 0.22);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 13);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The baseline at y = 15 keeps the 13-point title inside the 20-pixel strip.
    cairo_move_to(cr, 4, 15);
    const std::string title = std::string(sheet.file) + "  " + std::to_string(sheet.width) + " x " +
                              std::to_string(sheet.height) + "  (2x)";
    cairo_show_text(cr, title.c_str());
    cairo_save(cr);
    cairo_translate(cr, 0, kLabel);
    cairo_scale(cr, kZoom, kZoom);
    cairo_set_source_surface(cr, pic, 0, 0);
    // The nearest filter keeps each sheet pixel a crisp 2×2 square instead of a blurred blend.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1);
    // Shadowed outlines are drawn first, so the cyan outlines of cells in use lie on top where
    // they meet.
    for (const bool shadowed : {true, false}) {
        for (const Cell& c : AllCells()) {
            if (c.shadowed != shadowed || std::strcmp(c.file, sheet.file) != 0) continue;
            // The +0.5 offset and the −1 size put a 1-pixel line on pixel centres just inside the
            // enlarged cell. A cell at x = 4 with w = 16 spans pixels 8..39, and its edges are
            // stroked at 8.5 and 39.5.
            cairo_rectangle(cr, c.x * kZoom + 0.5, kLabel + c.y * kZoom + 0.5, c.w * kZoom - 1,
                            c.h * kZoom - 1);
            if (shadowed)
                cairo_set_source_rgba(cr, 0.6, 0.6, 0.6, 0.5);
            else
                cairo_set_source_rgba(cr, 0.2, 0.9, 1.0, 0.6);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(out);
    // Both surfaces are freed before the write status is checked.
    const cairo_status_t status = cairo_surface_write_to_png(out, file.c_str());
    cairo_surface_destroy(out);
    cairo_surface_destroy(pic);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string() + ": " +
                                 cairo_status_to_string(status));
}

} // namespace

void WriteContactSheets(const std::filesystem::path& outDir) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) throw std::runtime_error("cannot create " + outDir.string() + ": " + ec.message());
    for (const SheetInfo& sheet : Sheets()) {
        std::string name = sheet.file;
        // Each sheet name needs a four-character extension, which is swapped for ".png":
        // "ship.bmp" becomes "ship.png".
        name.replace(name.size() - 4, 4, ".png");
        WriteContactSheet(sheet, outDir / name);
    }
}

} // namespace assetgen
