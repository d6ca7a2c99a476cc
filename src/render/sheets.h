#pragma once
// The sprite-sheet table: which image file becomes which numbered sheet, and the decoded images
// held between the graphics load and the display set-up (kept for the debug mirror).
#include "base/bitmap.h"

#include <array>
#include <cstdint>

// The sheets, named after their pictures (image/<name>.bmp); the numbers are the SurfaceIds.
enum SheetId : int32_t {
    kSheetTitle = 1,
    kSheetFont = 2,
    kSheetNumber = 3,
    kSheetExplosion = 4,
    kSheetEnemy1 = 5,
    kSheetEnemy2 = 6,
    kSheetEmShot = 7,
    kSheetEnemy3 = 8,
    kSheetParts1 = 9,
    kSheetBoss1 = 10,
    kSheetEnemy6 = 13,
    kSheetEnemy7 = 14,
    kSheetParts2 = 15,
    kSheetParts3 = 16,
    kSheetRock1 = 17,
    kSheetTitle2 = 18,
    kSheetEnemy8 = 19,
    kSheetEmShotM = 20,
    kSheetBoss2 = 21,
    kSheetBoss3 = 22,
    kSheetW01 = 23,
    kSheetEnemy9 = 24,
    kSheetEnemyA = 25,
    kSheetW02 = 26,
    kSheetW03 = 27,
    kSheetEnemyB = 28,
    kSheetEnemyC = 29,
    kSheetEnemyD = 30,
    kSheetParts4 = 31,
    kSheetParts5 = 32,
    kSheetW04 = 33,
    kSheetW05 = 34,
    kSheetW06 = 35,
    kSheetW07 = 36,
    kSheetW08 = 37,
    kSheetW09 = 38,
    kSheetW10 = 39,
    kSheetW11 = 40,
    kSheetW12 = 41,
    kSheetEnemyE = 42,
    kSheetW13 = 43,
    kSheetW14 = 44,
};

struct SheetFile {
    int32_t id;       // SurfaceId
    const char* path; // relative to the program folder
    bool keyed;       // black is transparent
};

// In load order (the order the images are read).
extern const std::array<SheetFile, 42> kSheetFiles;

// The sheets the front end draws from (the title, ranking, options and launch-pad screens, the
// replay list): every other sheet is needed only once a flight is on the screen.
constexpr std::array<int32_t, 4> kFrontEndSheets = {kSheetTitle, kSheetFont, kSheetNumber,
                                                    kSheetTitle2};
bool IsFrontEndSheet(int32_t id);

// Walls 0..kWallPictures-1 have pictures; WallSheet gives the SurfaceId of wall n.
constexpr int32_t kWallPictures = 14;
int32_t WallSheet(int32_t wall);

// The decoded image of a sheet (empty when released or never loaded).
const Bitmap& SheetImage(int32_t id);
void SetSheetImage(int32_t id, Bitmap image);
// Moves picture `id` out, leaving it empty.
Bitmap TakeSheetImage(int32_t id);
void ReleaseSheetImages();
