// kv_icon: writes the program's icon as PNG files for the desktop's icon theme, drawn by the same
// code as the window icon. Usage: kv_icon FILE.png SIZE [FILE.png SIZE ...]
#include "platform/common/program_icon.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool WritePng(const char* file, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::vector<uint32_t> pixels = ProgramIconPixels(size);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < size; ++x) {
            // Cairo keeps its colours multiplied by alpha.
            const uint32_t p = pixels[static_cast<size_t>(y * size + x)];
            const uint32_t a = p >> 24;
            const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) |
                     mul(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, file) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: kv_icon FILE.png SIZE [FILE.png SIZE ...]\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i + 1]);
        if (size < 1 || size > 1024 || !WritePng(argv[i], size)) {
            std::fprintf(stderr, "kv_icon: could not write %s at size %s\n", argv[i], argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
