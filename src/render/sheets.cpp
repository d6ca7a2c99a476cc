/*
 * Holds the table of image files, the wall-to-sheet map and the decoded images, indexed by
 * SheetId. gImages has 45 slots so that ids up to 44 index it directly. SheetImage checks bounds
 * and returns the empty kNone for a bad id, while SetSheetImage and TakeSheetImage use at() and
 * throw std::out_of_range instead.
 */
#include "sheets.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

// The table has 42 entries. The last two walls are not keyed, so black in them is drawn rather
// than left transparent.
const std::array<SheetFile, 42> kSheetFiles = {{
    {kSheetBoss1, "image/boss1.bmp", true},      {kSheetBoss2, "image/boss2.bmp", true},
    {kSheetBoss3, "image/boss3.bmp", true},      {kSheetEmShot, "image/emshot.bmp", true},
    {kSheetEmShotM, "image/emshot_m.bmp", true}, {kSheetEnemy1, "image/enemy1.bmp", true},
    {kSheetEnemy2, "image/enemy2.bmp", true},    {kSheetEnemy3, "image/enemy3.bmp", true},
    {kSheetEnemy6, "image/enemy6.bmp", true},    {kSheetEnemy7, "image/enemy7.bmp", true},
    {kSheetEnemy8, "image/enemy8.bmp", true},    {kSheetEnemy9, "image/enemy9.bmp", true},
    {kSheetEnemyA, "image/enemya.bmp", true},    {kSheetEnemyB, "image/enemyb.bmp", true},
    {kSheetEnemyC, "image/enemyc.bmp", true},    {kSheetEnemyD, "image/enemyd.bmp", true},
    {kSheetEnemyE, "image/enemye.bmp", true},    {kSheetExplosion, "image/explosion.bmp", true},
    {kSheetFont, "image/font.bmp", true},        {kSheetNumber, "image/number.bmp", true},
    {kSheetParts1, "image/parts1.bmp", true},    {kSheetParts2, "image/parts2.bmp", true},
    {kSheetParts3, "image/parts3.bmp", true},    {kSheetParts4, "image/parts4.bmp", true},
    {kSheetParts5, "image/parts5.bmp", true},    {kSheetRock1, "image/rock1.bmp", true},
    {kSheetTitle, "image/title.bmp", true},      {kSheetTitle2, "image/title2.bmp", true},
    {kSheetW01, "image/w01.bmp", true},          {kSheetW02, "image/w02.bmp", true},
    {kSheetW03, "image/w03.bmp", true},          {kSheetW04, "image/w04.bmp", true},
    {kSheetW05, "image/w05.bmp", true},          {kSheetW06, "image/w06.bmp", true},
    {kSheetW07, "image/w07.bmp", true},          {kSheetW08, "image/w08.bmp", true},
    {kSheetW09, "image/w09.bmp", true},          {kSheetW10, "image/w10.bmp", true},
    {kSheetW11, "image/w11.bmp", true},          {kSheetW12, "image/w12.bmp", true},
    {kSheetW13, "image/w13.bmp", false},         {kSheetW14, "image/w14.bmp", false},
}};

namespace {
// Wall ids are not consecutive (W01 is 23, W02 is 26), so this array gives the mapping, and its
// order must follow wall numbers 0..13.
constexpr std::array<int32_t, kWallPictures> kWallSheets = {
    kSheetW01, kSheetW02, kSheetW03, kSheetW04, kSheetW05, kSheetW06, kSheetW07,
    kSheetW08, kSheetW09, kSheetW10, kSheetW11, kSheetW12, kSheetW13, kSheetW14};
std::array<Bitmap, 45> gImages;
const Bitmap kNone;
} // namespace

bool IsFrontEndSheet(int32_t id) {
    return std::find(kFrontEndSheets.begin(), kFrontEndSheets.end(), id) != kFrontEndSheets.end();
}

int32_t WallSheet(int32_t wall) {
    // A wall outside 0..13 throws std::out_of_range.
    return kWallSheets.at(static_cast<size_t>(wall));
}

const Bitmap& SheetImage(int32_t id) {
    // An out-of-range id gets a reference to the static empty kNone, so callers always receive a
    // valid reference.
    if (id < 0 || id >= static_cast<int32_t>(gImages.size())) return kNone;
    return gImages[static_cast<size_t>(id)];
}

void SetSheetImage(int32_t id, Bitmap image) {
    gImages.at(static_cast<size_t>(id)) = std::move(image);
}

Bitmap TakeSheetImage(int32_t id) {
    // std::exchange moves the image out and leaves an empty Bitmap in its slot.
    return std::exchange(gImages.at(static_cast<size_t>(id)), Bitmap{});
}

void ReleaseSheetImages() {
    for (auto& image : gImages)
        image = Bitmap{};
}
