#pragma once
// The sprite-sheet table: which image file becomes which numbered sheet, and the decoded images
// held between the graphics load and the display set-up (kept for the debug mirror).
#include "base/bitmap.h"

#include <array>
#include <cstdint>

struct SheetFile {
    int32_t id;       // SurfaceId
    const char* path; // relative to the program folder
    bool keyed;       // black is transparent
};

// In load order (the order the images are read).
extern const std::array<SheetFile, 42> kSheetFiles;

// SurfaceId of wall n (0..13).
int32_t WallSheet(int32_t wall);

// The decoded image of a sheet (empty when released or never loaded).
const Bitmap& SheetImage(int32_t id);
void SetSheetImage(int32_t id, Bitmap image);
void ReleaseSheetImages();
