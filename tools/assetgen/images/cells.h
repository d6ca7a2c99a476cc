#pragma once
#include "images/painter.h"
#include "render/sheet_cells.h"

#include <string>
#include <vector>

namespace assetgen {

// One picture file of image/ and its pixel size.
struct SheetInfo {
    const char* file;
    int width;
    int height;
    bool opaque; // drawn without a colour key: must hold no pure-black pixel
};

// A run of the game's cell table (render/sheet_cells.h) with what its cells look like.
struct CellGroup {
    const char* file;
    const char* what;
    CellRun run;
    Painter paint;
    int variant;
    const char* text;
    // The cell shares its place with a cell that the game does use and is painted over by it
    // (a type that no stage creates); it may end up partly covered.
    bool shadowed = false;
    bool blank = false; // meant to be empty (the space character)
};

struct Cell {
    const char* file;
    int x, y, w, h;
    std::string what;
    bool shadowed;
    bool blank;
};

const std::vector<SheetInfo>& Sheets();
const std::vector<CellGroup>& CellGroups();
// Every cell of every group, with its place on its sheet.
std::vector<Cell> AllCells();

} // namespace assetgen
