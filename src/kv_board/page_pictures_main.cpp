// kv_board_pictures: turns the generated title and digit sheets into the PNG pictures the score
// board's style sheet carries, written as a C++ source of base64 strings.
#include "base/bitmap.h"

#include <cairo.h>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// A rectangle cut out of a sheet as one picture: x and y are its top-left corner in the sheet, and
// w and h are its size in pixels.
struct Crop {
    int x, y, w, h;
};

// The stream callback cairo calls with each piece of encoded PNG. `closure` is the std::string the
// pieces are gathered in. It always reports success, so the encoding only stops on cairo's own
// errors.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The cell as a PNG; black, the sheets' colour key, becomes transparent as in the game.
std::string Png(const Bitmap& sheet, Crop c) {
    // The unpacked form is read below as one value per pixel, row after row, `width` values to a
    // row.
    const Bitmap plain = UnpackBitmap(sheet);
    // The crop must fit inside the sheet. Both crops asked for in main start at 0,0, so the check
    // is made on their right and bottom edges.
    if (c.x + c.w > plain.width || c.y + c.h > plain.height)
        throw std::runtime_error("the sheet is smaller than the picture taken from it");
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h);
    // cairo wants a flush before its pixel memory is written directly, and mark_dirty after.
    // Between those two calls the loop writes every pixel of the surface.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // Only the low 24 bits hold the colour. Black (0) becomes 0, fully transparent. Any
            // other colour is made fully opaque, so 0x00FFD940 becomes 0xFFFFD940. In ARGB32, an
            // opaque pixel's premultiplied colour is its colour, so nothing has to be scaled.
            const uint32_t p = plain.pixels[(c.y + y) * plain.width + c.x + x] & 0xFFFFFF;
            *reinterpret_cast<uint32_t*>(data + y * stride + 4 * x) = p ? 0xFF000000u | p : 0;
        }
    cairo_surface_mark_dirty(s);
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(s, Append, &png);
    // The surface is destroyed before the status is looked at, so a failed encoding does not keep
    // it alive.
    cairo_surface_destroy(s);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot encode a PNG");
    return png;
}

std::string Base64(const std::string& bytes) {
    static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Three bytes become four characters of six bits each: the bytes "Man" (0x4D 0x61 0x6E) give v
    // = 0x4D616E and the text "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v =
            (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
    }
    // One byte left over gives two characters and "==". Two left over give three characters and
    // "=". An empty input gives an empty text.
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
    }
    return out;
}

// Long string literals are split in lines the compiler takes whatever its limit.
std::string Literal(const std::string& text) {
    std::string out;
    // Pieces of 96 characters, each on a line of its own. Adjacent string literals are joined by
    // the compiler into one array. Base64 holds no quote or backslash, so the pieces need no
    // escaping.
    for (size_t i = 0; i < text.size(); i += 96)
        out += "\n    \"" + text.substr(i, 96) + "\"";
    // An empty text still gives a valid literal, so the generated declaration compiles.
    return out.empty() ? "\"\"" : out;
}

} // namespace

// Exits with 2 on wrong arguments, 1 on any failure, and 0 after writing OUT.cpp. The crops are
// 640 × 160 and 240 × 24, the sizes page_pictures.h gives for kLogoPng and kDigitsPng.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: kv_board_pictures TITLE.bmp NUMBER.bmp OUT.cpp\n");
        return 2;
    }
    try {
        const std::string logo = Base64(Png(LoadBitmapFile(argv[1]), {0, 0, 640, 160}));
        const std::string digits = Base64(Png(LoadBitmapFile(argv[2]), {0, 0, 240, 24}));
        std::ofstream out(argv[3], std::ios::binary);
        out << "// Made by kv_board_pictures from the generated sheets.\nnamespace board {\n"
            << "extern const char kLogoPng[] = " << Literal(logo) << ";\n"
            << "extern const char kDigitsPng[] = " << Literal(digits) << ";\n}\n";
        // A stream that could not be opened is already in a failed state, so this one check covers
        // both a failed open and a failed write.
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_board_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
