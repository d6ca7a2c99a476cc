#pragma once
// A decoded picture: what a "bitmap handle" points at when a sprite sheet is created.
#include <cstdint>
#include <string>
#include <vector>

struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, rows top to bottom
    bool Empty() const { return pixels.empty(); }
};

// Reads a Windows BMP (1, 4, 8, 24 or 32 bits per pixel, uncompressed or RLE-free).
// Throws KvError 53 when the file is missing and 481 when it is not a valid picture.
Bitmap LoadBitmapFile(const std::string& path);
Bitmap DecodeBitmap(const std::vector<uint8_t>& bytes);
