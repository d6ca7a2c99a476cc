#pragma once
// What a painter of the sheets is asked to draw, apart from the table of cells that names a
// painter for each run: the painters need the one, the table the other.
#include <cairo.h>

namespace assetgen {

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

} // namespace assetgen
