#pragma once
// The pixel work behind the graphics library, shared by the real and the headless platform:
// a 640 x 480 back buffer and numbered sheets, with clipped colour-keyed and stretched copies.
// A keyed sheet is held packed with its key as the background (when that is the smaller form), so
// a copy skips the transparent pixels and moves the opaque runs whole; the back buffer is plain.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bitmap.h"
#include "platform/common/outline.h"

struct Surface : Bitmap {
    bool keyed = false;
    uint32_t key = 0; // 0x00RRGGBB
    bool Exists() const { return width > 0; }
};

class SoftwareSurfaces {
  public:
    static constexpr int kCount = 45; // 0 = back buffer, 1..44 sheets

    void Open(); // (re)creates the back buffer, drops every sheet
    bool IsOpen() const { return surfaces_[0].Exists(); }
    void CreateSprite(int32_t id, const Bitmap* bitmap, int32_t width, int32_t height);
    void CreateSprite(int32_t id, Bitmap&& bitmap, int32_t width, int32_t height);
    void SetColorKey(int32_t id, int32_t colour);
    void Clear();
    void BitBlt(int32_t dest, int32_t x, int32_t y, int32_t w, int32_t h, int32_t src, int32_t sx,
                int32_t sy);
    void StretchBlt(int32_t dest, int32_t x, int32_t y, int32_t w, int32_t h, int32_t src,
                    int32_t sx, int32_t sy, int32_t sw, int32_t sh);
    void Close();

    // Sheets may be packed: read their pixels through UnpackRow or UnpackBitmap.
    const Surface& Get(int32_t id) const { return surfaces_.at(static_cast<size_t>(id)); }
    const Surface& BackBuffer() const { return surfaces_[0]; }
    Surface& BackBuffer() { return surfaces_[0]; }

  private:
    Surface* Valid(int32_t id);
    std::array<Surface, kCount> surfaces_;
    std::vector<uint32_t> row_; // one source row of a stretched copy from a packed sheet
};

// Device-context numbers shared by both platforms.
constexpr int32_t kBackBufferDC = 1;
constexpr int32_t kDebugWindowDC = 2;

// Converts a Windows colour value (0x00BBGGRR) to 0x00RRGGBB.
uint32_t ColourRefToRgb(int32_t colour);
