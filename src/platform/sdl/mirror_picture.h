#pragma once
// The debug mirror's own 640 x 480 picture, drawn the way the mirror window was drawn with GDI:
// pictures are ORed onto it (black leaves it unchanged) or copied, and scaled nearest-neighbour.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Bitmap;

namespace kvsdl {

class MirrorPicture {
  public:
    static constexpr int32_t kWidth = 640;
    static constexpr int32_t kHeight = 480;

    MirrorPicture() : pixels_(static_cast<size_t>(kWidth) * kHeight, 0) {}
    void Clear();
    // Draws the (sx, sy, sw, sh) rectangle of `source` scaled to w x h at (x, y). Pixels outside
    // the picture or outside the source bitmap are skipped.
    void Blit(int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& source, int32_t sx,
              int32_t sy, int32_t sw, int32_t sh, bool copy);
    // Outlines [left, right) x [top, bottom) in `rgb` (hit boxes of the debug overlay).
    void Outline(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t penWidth,
                 uint32_t rgb);
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    uint32_t At(int32_t x, int32_t y) const {
        return pixels_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }

  private:
    std::vector<uint32_t> pixels_; // 0x00RRGGBB
};

} // namespace kvsdl
