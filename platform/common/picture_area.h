#pragma once
#include <cstdint>

// A part of the 640 x 480 picture, in its pixels.
struct PictureArea {
    int32_t x, y, width, height;
};
