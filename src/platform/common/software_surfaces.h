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
    // `opacity` 1..255 mixes each pixel drawn over what lies below in that many 256ths; 0 (or
    // anything outside 1..255) copies it whole.
    void BitBlt(int32_t dest, int32_t x, int32_t y, int32_t w, int32_t h, int32_t src, int32_t sx,
                int32_t sy, int32_t opacity = 0);
    void StretchBlt(int32_t dest, int32_t x, int32_t y, int32_t w, int32_t h, int32_t src,
                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t opacity = 0);
    // The hit-box overlay's outline on the back buffer (OutlineRectangle).
    void OutlineBack(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t penWidth,
                     uint32_t rgb);
    void Close();

    // Sheets may be packed: read their pixels through UnpackRow or UnpackBitmap.
    const Surface& Get(int32_t id) const { return surfaces_.at(static_cast<size_t>(id)); }
    // The back buffer's size and, while it lies in memory of its own, its pixels.
    const Surface& BackBuffer() const { return surfaces_[0]; }
    // The back buffer's pixels wherever they lie: kBackWidth x kBackHeight in rows of kBackWidth.
    uint32_t* BackPixels() { return back_; }
    const uint32_t* BackPixels() const { return back_; }
    // Moves the back buffer's picture into `pixels` (kBackWidth x kBackHeight in rows of
    // kBackWidth, valid until the back buffer is moved again or closed) and draws there from now
    // on: the window's own surface, which then needs no copy. Its own memory is given back
    // meanwhile. nullptr moves it back into memory of its own.
    void PlaceBackBuffer(uint32_t* pixels);
    // The place went with its picture: the back buffer is black again, in memory of its own.
    void LoseBackBufferPlace();
    bool BackBufferElsewhere() const { return elsewhere_; }
    static constexpr int32_t kBackWidth = 640, kBackHeight = 480;

    // The back buffer in tiles kInkTile pixels square, a mark each (kInkColumns x kInkRows, a row
    // after another): 1 where anything was drawn since it was last cleared whole. While
    // BackInkKnown(), every tile not marked is black.
    static constexpr int32_t kInkTile = 16, kInkColumns = 640 / kInkTile, kInkRows = 480 / kInkTile;
    bool BackInkKnown() const { return inkKnown_; }
    const std::vector<uint8_t>& BackInk() const { return ink_; }
    // Notes a drawing on the back buffer made by other means, within [x, x + w) x [y, y + h).
    void MarkBack(int32_t x, int32_t y, int32_t w, int32_t h);

  private:
    Surface* Valid(int32_t id);
    uint32_t* PixelsOf(Surface& s) { return &s == &surfaces_[0] ? back_ : s.pixels.data(); }
    void ForgetInk();
    void BlackAtHome(); // the back buffer black, in its own memory
    void MarkSpan(int64_t left, int64_t top, int64_t right, int64_t bottom);
    std::array<Surface, kCount> surfaces_;
    std::vector<uint8_t> ink_;
    bool inkKnown_ = false;
    uint32_t* back_ = nullptr; // the back buffer's pixels: its own or elsewhere
    bool elsewhere_ = false;
    std::vector<uint32_t> row_; // one source row of a stretched copy from a packed sheet
};

// Device-context numbers shared by both platforms.
constexpr int32_t kBackBufferDC = 1;
constexpr int32_t kDebugWindowDC = 2;

// `over` laid on `under` at `opacity` 256ths (1..255), both 0x00RRGGBB.
inline uint32_t MixPixel(uint32_t under, uint32_t over, uint32_t opacity) {
    const uint32_t keep = 256 - opacity;
    const uint32_t rb = ((under & 0xFF00FFu) * keep + (over & 0xFF00FFu) * opacity) >> 8;
    const uint32_t g = ((under & 0x00FF00u) * keep + (over & 0x00FF00u) * opacity) >> 8;
    return (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

// Converts a Windows colour value (0x00BBGGRR) to 0x00RRGGBB.
uint32_t ColourRefToRgb(int32_t colour);
