/*
 * Turns tile marks into rectangles row by row: each run of marked tiles lengthens an area the row
 * above left open, or starts a new one.
 */
#include "picture_area.h"

#include <algorithm>

void TileAreas::Collect(const uint8_t* tiles, int32_t columns, int32_t rows, int32_t tile,
                        std::vector<PictureArea>& out) {
    out.clear();
    open_.clear();
    for (int32_t row = 0; row < rows; ++row) {
        nowOpen_.clear();
        const uint8_t* marks = tiles + static_cast<size_t>(row) * columns;
        for (int32_t column = 0; column < columns;) {
            if (!marks[column]) {
                ++column;
                continue;
            }
            const int32_t first = column;
            while (column < columns && marks[column])
                ++column;
            const PictureArea run{first * tile, row * tile, (column - first) * tile, tile};
            // Only an area that reached the row above can grow, and only over exactly the same
            // columns. With 16-pixel tiles, columns 2..4 in two rows make one 48 x 32 area, but
            // columns 2..5 below them start a new one.
            const auto above = std::find_if(open_.begin(), open_.end(), [&](size_t i) {
                return out[i].x == run.x && out[i].width == run.width;
            });
            if (above != open_.end()) {
                out[*above].height += tile;
                nowOpen_.push_back(*above);
            } else {
                out.push_back(run);
                nowOpen_.push_back(out.size() - 1);
            }
        }
        std::swap(open_, nowOpen_);
    }
}
