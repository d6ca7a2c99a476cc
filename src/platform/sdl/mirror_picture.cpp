/*
 * Keeps a fixed kWidth by kHeight picture of pixels. Clear blacks it out, Blit scales part of a
 * bitmap onto it, and Outline draws a rectangle's edges through OutlineRectangle.
 */
#include "mirror_picture.h"

#include "base/bitmap.h"

#include <algorithm>

#include "platform/common/outline.h"

namespace kvsdl {

void MirrorPicture::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0u);
}

void MirrorPicture::Blit(int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& source,
                         int32_t sx, int32_t sy, int32_t sw, int32_t sh, bool copy) {
    // Nothing is drawn for empty sizes, or for a bitmap whose pixel vector holds fewer than width
    // times height pixels.
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || source.Empty()) return;
    if (source.pixels.size() < static_cast<size_t>(source.width) * source.height) return;
    // The target is clipped to the picture in 64 bits, so a large x plus w cannot overflow.
    const int32_t x0 = std::max(x, 0), x1 = std::min<int64_t>(int64_t{x} + w, kWidth);
    const int32_t y0 = std::max(y, 0), y1 = std::min<int64_t>(int64_t{y} + h, kHeight);
    for (int32_t dy = y0; dy < y1; ++dy) {
        // Rows are picked by truncating proportion: with h 20 and sh 10, the sixth row reads
        // source row sy + 2.
        const int64_t py = sy + (int64_t{dy} - y) * sh / h;
        if (py < 0 || py >= source.height) continue;
        const uint32_t* row = &source.pixels[static_cast<size_t>(py) * source.width];
        uint32_t* out = &pixels_[static_cast<size_t>(dy) * kWidth];
        for (int32_t dx = x0; dx < x1; ++dx) {
            const int64_t px = sx + (int64_t{dx} - x) * sw / w;
            if (px < 0 || px >= source.width) continue;
            // The top byte is dropped; without copy, colours are OR-ed onto what is there.
            const uint32_t c = row[px] & 0xFFFFFF;
            out[dx] = copy ? c : (out[dx] | c);
        }
    }
}

void MirrorPicture::Outline(int32_t left, int32_t top, int32_t right, int32_t bottom,
                            int32_t penWidth, uint32_t rgb) {
    OutlineRectangle(pixels_.data(), kWidth, kHeight, left, top, right, bottom, penWidth, rgb);
}

} // namespace kvsdl
