/*
 * Lists every sheet id with its bitmap path and a flag, and stores each loaded image in a slot
 * indexed by sheet id. Wall pictures are looked up by wall index through a separate id table.
 * Reading an id outside the slots returns an empty bitmap, while storing to one throws.
 */
#include "sheets.h"

#include <stdexcept>

// Ids run from 1 to 44, so they fit the 45 image slots. Only the last two entries have the flag
// false.
const std::array<SheetFile, 42> kSheetFiles = {{
    {10, "image/boss1.bmp", true},    {21, "image/boss2.bmp", true},
    {22, "image/boss3.bmp", true},    {7, "image/emshot.bmp", true},
    {20, "image/emshot_m.bmp", true}, {5, "image/enemy1.bmp", true},
    {6, "image/enemy2.bmp", true},    {8, "image/enemy3.bmp", true},
    {13, "image/enemy6.bmp", true},   {14, "image/enemy7.bmp", true},
    {19, "image/enemy8.bmp", true},   {24, "image/enemy9.bmp", true},
    {25, "image/enemya.bmp", true},   {28, "image/enemyb.bmp", true},
    {29, "image/enemyc.bmp", true},   {30, "image/enemyd.bmp", true},
    {42, "image/enemye.bmp", true},   {4, "image/explosion.bmp", true},
    {2, "image/font.bmp", true},      {3, "image/number.bmp", true},
    {9, "image/parts1.bmp", true},    {15, "image/parts2.bmp", true},
    {16, "image/parts3.bmp", true},   {31, "image/parts4.bmp", true},
    {32, "image/parts5.bmp", true},   {17, "image/rock1.bmp", true},
    {1, "image/title.bmp", true},     {18, "image/title2.bmp", true},
    {23, "image/w01.bmp", true},      {26, "image/w02.bmp", true},
    {27, "image/w03.bmp", true},      {33, "image/w04.bmp", true},
    {34, "image/w05.bmp", true},      {35, "image/w06.bmp", true},
    {36, "image/w07.bmp", true},      {37, "image/w08.bmp", true},
    {38, "image/w09.bmp", true},      {39, "image/w10.bmp", true},
    {40, "image/w11.bmp", true},      {41, "image/w12.bmp", true},
    {43, "image/w13.bmp", false},     {44, "image/w14.bmp", false},
}};

namespace {
// Wall index n maps to the id of file w(n+1): index 0 gives 23 (w01) and index 12 gives 43 (w13).
constexpr std::array<int32_t, 14> kWallSheets = {23, 26, 27, 33, 34, 35, 36,
                                                 37, 38, 39, 40, 41, 43, 44};
// Slot 0 has no entry in kSheetFiles.
std::array<Bitmap, 45> gImages;
const Bitmap kNone;
} // namespace

int32_t WallSheet(int32_t wall) {
    // at() throws std::out_of_range for a wall index outside 0..13.
    return kWallSheets.at(static_cast<size_t>(wall));
}

const Bitmap& SheetImage(int32_t id) {
    // An out-of-range id gets the shared empty kNone bitmap instead of an error.
    if (id < 0 || id >= static_cast<int32_t>(gImages.size())) return kNone;
    return gImages[static_cast<size_t>(id)];
}

void SetSheetImage(int32_t id, Bitmap image) {
    // at() throws for an id outside the 45 slots. The image is moved in, not copied.
    gImages.at(static_cast<size_t>(id)) = std::move(image);
}

void ReleaseSheetImages() {
    // Every slot is reset to a default Bitmap, whether it was loaded or not.
    for (auto& image : gImages)
        image = Bitmap{};
}
