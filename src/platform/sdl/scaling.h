#pragma once
// Where the 640 x 480 picture goes on the screen: the window is the largest whole multiple that
// fits the desktop's usable area, and full screen shows the largest whole multiple centred on
// black, or (the player's choice) fills the screen smoothly keeping the aspect ratio. Whole
// multiples keep every pixel and letter the same width.
#include "platform/common/picture_area.h"

#include <cstdint>
#include <vector>

namespace kvsdl {

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureRect&) const = default;
};

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// The window's multiple for a usable area: `chosen` (1 or more) when it fits, else the largest
// that fits; never below 1.
int WindowScale(int usableWidth, int usableHeight, int chosen = 0);

// The picture's rectangle on an output of the given size. An output smaller than the picture
// shrinks it, keeping the aspect ratio.
PictureRect PlacePicture(int outputWidth, int outputHeight, bool smooth);

// Copies the width x height picture `from` (rows `fromPitch` pixels apart) onto `to` (rows
// `toPitch` pixels apart) `factor` times as large, every pixel a factor x factor block: the
// pixels SDL's nearest-neighbour stretch gives for a whole factor, written a row at a time.
void ScaleWhole(const uint32_t* from, int width, int height, int fromPitch, int factor,
                uint32_t* to, int toPitch);
// Copies only `areas` of the picture `from` onto `to`, which shows the whole picture `factor`
// times as large from its first pixel: each area gets the pixels ScaleWhole gives there.
void ScaleAreas(const uint32_t* from, int fromPitch, const std::vector<PictureArea>& areas,
                int factor, uint32_t* to, int toPitch);

} // namespace kvsdl
