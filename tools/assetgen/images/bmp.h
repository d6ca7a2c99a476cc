#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

// A decoded 24-bit picture, top row first; each pixel is 0x00RRGGBB.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Writes a Windows BMP (BITMAPINFOHEADER, 24 bits, BI_RGB, bottom-up rows padded to 4 bytes).
// `rows` holds `height` rows of `stride` bytes of Cairo ARGB32 pixels in native byte order; the
// alpha byte is ignored. Throws std::runtime_error when the file cannot be written.
void WriteBmp24(const std::filesystem::path& path, int width, int height, const uint8_t* rows,
                int stride);

// The same file image in memory.
std::vector<uint8_t> EncodeBmp24(int width, int height, const uint8_t* rows, int stride);

// Reads an uncompressed 24-bit BMP as written above (bottom-up or top-down rows). Throws
// std::runtime_error naming the file and the fault for anything else or a damaged file.
Bitmap ReadBmp24(const std::filesystem::path& path);
Bitmap DecodeBmp24(const std::vector<uint8_t>& bytes, const std::string& name);

} // namespace assetgen
