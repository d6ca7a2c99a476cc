/*
 * Fits the fixed-size picture to a window or output. WindowScale picks a whole-number window size,
 * and PlacePicture centres the picture inside a given output area.
 */
#include "scaling.h"

#include <algorithm>
#include <cmath>

namespace kvsdl {

int WindowScale(int usableWidth, int usableHeight, int chosen) {
    const int fits =
        std::max(1, std::min(usableWidth / kPictureWidth, usableHeight / kPictureHeight));
    // A chosen scale outside 1..fits falls back to the largest scale that fits, which is never
    // below 1.
    return chosen >= 1 && chosen <= fits ? chosen : fits;
}

PictureRect PlacePicture(int outputWidth, int outputHeight, bool smooth) {
    PictureRect r;
    const int whole = std::min(outputWidth / kPictureWidth, outputHeight / kPictureHeight);
    // Whole multiples keep pixels square. For example, an output 2.5 pictures wide and tall gives
    // whole = 2. Smooth mode, or an output smaller than one picture, uses the fractional factor
    // instead.
    if (!smooth && whole >= 1) {
        r.width = kPictureWidth * whole;
        r.height = kPictureHeight * whole;
    } else {
        const double factor = std::min(static_cast<double>(outputWidth) / kPictureWidth,
                                       static_cast<double>(outputHeight) / kPictureHeight);
        r.width = std::min(outputWidth, static_cast<int>(std::lround(kPictureWidth * factor)));
        r.height = std::min(outputHeight, static_cast<int>(std::lround(kPictureHeight * factor)));
    }
    // Keeps the rectangle at least 1 pixel in each direction, even for a zero-sized output.
    r.width = std::max(r.width, 1);
    r.height = std::max(r.height, 1);
    r.x = (outputWidth - r.width) / 2;
    r.y = (outputHeight - r.height) / 2;
    return r;
}

} // namespace kvsdl
