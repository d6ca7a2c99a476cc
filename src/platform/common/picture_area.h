#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A part of the 640 x 480 picture, in its pixels.
struct PictureArea {
    int32_t x, y, width, height;
};

// Marked tiles of a picture as rectangles: the runs of each row of tiles, a run joined to the
// area above it when that spans the same columns. Few rectangles cover the marks exactly.
class TileAreas {
  public:
    // `tiles` holds columns x rows marks (non-zero: marked), a row of tiles after another; each
    // tile is `tile` pixels square. The areas replace those in `out`.
    void Collect(const uint8_t* tiles, int32_t columns, int32_t rows, int32_t tile,
                 std::vector<PictureArea>& out);

  private:
    // The areas that reach the row of tiles above, and this row, while they are collected.
    std::vector<size_t> open_, nowOpen_;
};
