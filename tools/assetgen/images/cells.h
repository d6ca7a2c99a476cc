#pragma once
#include <cairo.h>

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

// What a painter is asked to draw: cell `index` of its group, `w` × `h` pixels, origin at the
// cell's top-left corner. `angle` is the heading in degrees for sets of rotated cells.
struct CellInfo {
    int index;
    int count;
    int w;
    int h;
    double angle;
    int variant;
    const char* text;
};

using Painter = void (*)(cairo_t*, const CellInfo&);

enum class Layout {
    Single, // one cell at (x, y)
    Strip,  // cell i at (x + i·w, y)
    Grid,   // cell i at (x + (i mod columns)·w, y + (i div columns)·h)
    TwoRow, // i ≤ split: (x + i·w, y); i > split: (x + (i − split)·w, y2)
};

// A run of cells that the game addresses by one rule (a frame strip, a set of headings, ...).
struct CellGroup {
    const char* file;
    const char* what;
    Layout layout;
    int x, y, w, h;
    int first; // index of the first cell (its place and its picture)
    int count;
    int columns; // Grid: cells per row; TwoRow: the split frame
    int y2;      // TwoRow: top of the second row
    int step;    // degrees between headings of rotated cells, 0 when not rotated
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
// Place of cell `index` (counted from the group's `first`) of a group.
void CellPlace(const CellGroup& g, int index, int& x, int& y);

} // namespace assetgen
