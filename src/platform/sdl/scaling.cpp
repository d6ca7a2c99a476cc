/*
 * Works out where the 640 x 480 picture goes and writes it enlarged. WindowScale and PlacePicture
 * choose the multiple and the rectangle on the output. ScaleWhole writes whole-multiple pixels
 * into a target whose rows are toPitch pixels apart. ScaleAreas hands each changed area to
 * ScaleWhole with matching offsets, so redrawing parts gives the same pixels as redrawing all.
 */
#include "scaling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace kvsdl {

int WindowScale(int usableWidth, int usableHeight, int chosen) {
    // The largest multiple both sides allow, at least 1: a 1920 x 1040 area gives min(3, 2) = 2,
    // so a chosen 3 falls back to 2 and the default 0 gives 2.
    const int fits =
        std::max(1, std::min(usableWidth / kPictureWidth, usableHeight / kPictureHeight));
    return chosen >= 1 && chosen <= fits ? chosen : fits;
}

PictureRect PlacePicture(int outputWidth, int outputHeight, bool smooth) {
    PictureRect r;
    const int whole = std::min(outputWidth / kPictureWidth, outputHeight / kPictureHeight);
    // Whole multiples unless smooth is asked for or the output is smaller than the picture: 1920 x
    // 1080 gives 1280 x 960 at (320, 60), while smooth gives factor 2.25 and 1440 x 1080 at (240,
    // 0).
    if (!smooth && whole >= 1) {
        r.width = kPictureWidth * whole;
        r.height = kPictureHeight * whole;
    } else {
        const double factor = std::min(static_cast<double>(outputWidth) / kPictureWidth,
                                       static_cast<double>(outputHeight) / kPictureHeight);
        // Rounding may not push the picture past the output.
        r.width = std::min(outputWidth, static_cast<int>(std::lround(kPictureWidth * factor)));
        r.height = std::min(outputHeight, static_cast<int>(std::lround(kPictureHeight * factor)));
    }
    r.width = std::max(r.width, 1);
    r.height = std::max(r.height, 1);
    r.x = (outputWidth - r.width) / 2;
    r.y = (outputHeight - r.height) / 2;
    return r;
}

namespace {

// One row `factor` times as wide; with the factor known to the compiler the loop vectorises.
template <int kFactor> void WidenRow(const uint32_t* in, int width, uint32_t* out) {
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < kFactor; ++k)
            out[x * kFactor + k] = in[x];
}

void WidenRow(const uint32_t* in, int width, int factor, uint32_t* out) {
    // Factors 1 to 4 take the fixed-factor loops; larger ones fill each pixel's run in turn.
    switch (factor) {
    case 1:
        std::copy_n(in, width, out);
        return;
    case 2:
        return WidenRow<2>(in, width, out);
    case 3:
        return WidenRow<3>(in, width, out);
    case 4:
        return WidenRow<4>(in, width, out);
    default:
        for (int x = 0; x < width; ++x)
            out = std::fill_n(out, factor, in[x]);
    }
}

} // namespace

void ScaleWhole(const uint32_t* from, int width, int height, int fromPitch, int factor,
                uint32_t* to, int toPitch) {
    if (width <= 0 || height <= 0 || factor < 1) return;
    const size_t rowBytes = static_cast<size_t>(width) * factor * sizeof(uint32_t);
    for (int y = 0; y < height; ++y) {
        // Source row y starts block row y * factor of the target.
        uint32_t* first = to + static_cast<std::ptrdiff_t>(y) * factor * toPitch;
        WidenRow(from + static_cast<std::ptrdiff_t>(y) * fromPitch, width, factor, first);
        // The other rows of the block are copies of the first.
        for (int copy = 1; copy < factor; ++copy)
            std::memcpy(first + static_cast<std::ptrdiff_t>(copy) * toPitch, first, rowBytes);
    }
}

void ScaleAreas(const uint32_t* from, int fromPitch, const std::vector<PictureArea>& areas,
                int factor, uint32_t* to, int toPitch) {
    for (const PictureArea& a : areas)
        ScaleWhole(from + static_cast<std::ptrdiff_t>(a.y) * fromPitch + a.x, a.width, a.height,
                   fromPitch, factor,
                   to + static_cast<std::ptrdiff_t>(a.y) * factor * toPitch +
                       static_cast<std::ptrdiff_t>(a.x) * factor,
                   toPitch);
}

} // namespace kvsdl
