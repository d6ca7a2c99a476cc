#pragma once
// A decoded picture: what a "bitmap handle" points at when a sprite sheet is created.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A stretch of one row whose pixels differ from the packed picture's background.
struct PixelRun {
    uint16_t x;      // first column
    uint16_t length; // pixels
    uint32_t at;     // index of its first pixel in Bitmap::pixels
};

// Plain, `pixels` holds width x height pixels, rows top to bottom. Packed (a sheet drawn with its
// background as the transparent colour is mostly background), `pixels` holds only the runs'
// pixels and every pixel outside a run is `background`: the runs of row y are
// runs[rowRuns[y]] .. runs[rowRuns[y + 1] - 1], left to right.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    std::vector<uint32_t> rowRuns;
    std::vector<PixelRun> runs;
    uint32_t background = 0;
    bool Packed() const { return !rowRuns.empty(); }
    bool Empty() const { return pixels.empty() && !Packed(); }
};

// Reads a Windows BMP (1, 4, 8, 24 or 32 bits per pixel, uncompressed or RLE-free).
// Throws KvError 53 when the file is missing and 481 when it is not a valid picture.
Bitmap LoadBitmapFile(const std::string& path);
Bitmap DecodeBitmap(const std::vector<uint8_t>& bytes);

// Reads pictures in the cheaper of the two forms for the given background: packed unless the
// runs would take more memory than plain pixels. Pictures read one after another share the
// reader's buffers, which go with it; the same errors as LoadBitmapFile.
class PackedPictureReader {
  public:
    Bitmap Load(const std::string& path, uint32_t background);
    Bitmap Decode(const std::vector<uint8_t>& bytes, uint32_t background);

  private:
    template <typename T> static T* Room(std::unique_ptr<T[]>& buffer, size_t& size, size_t needed);
    std::vector<uint8_t> file_;
    std::unique_ptr<uint32_t[]> row_, pixels_;
    std::unique_ptr<PixelRun[]> runs_;
    size_t rowSize_ = 0, pixelsSize_ = 0, runsSize_ = 0;
};

// The cheaper form of a plain picture for the given background (the picture itself if plain is).
Bitmap PackBitmap(Bitmap plain, uint32_t background);
// The plain form of either form.
Bitmap UnpackBitmap(const Bitmap& picture);
// Writes row y (0 = top) of either form into `out`, which holds `width` pixels.
void UnpackRow(const Bitmap& picture, int32_t y, uint32_t* out);
