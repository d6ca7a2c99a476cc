/*
 * Moves pictures between pixel memory and uncompressed 24-bit BMP file images. EncodeBmp24 turns
 * rows of 32-bit native-order pixels into a bottom-up, four-byte-padded image behind a 54-byte
 * header, and WriteBmp24 saves that image. ReadBmp24 loads a file whole, and DecodeBmp24 validates
 * its headers before unpacking either row order into a top-row-first Bitmap of 0x00RRGGBB words.
 * The Put and Get helpers fix every header field to little-endian order whatever the host.
 */
#include "images/bmp.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace assetgen {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Reads a little-endian field; the caller keeps at + 1 inside the buffer, which DecodeBmp24
// ensures by checking the header length before any read.
uint32_t Get16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8;
}

uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    return Get16(in, at) | Get16(in, at + 2) << 16;
}

// The 14-byte file header plus the 40-byte info header puts written pixel data at byte 54.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

} // namespace

std::vector<uint8_t> EncodeBmp24(int width, int height, const uint8_t* rows, int stride) {
    if (width <= 0 || height <= 0) throw std::runtime_error("picture without pixels");
    // Rows are rounded up to a multiple of four bytes: width 5 needs 15 bytes of colour and gets
    // 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, kFileHeaderSize + kInfoHeaderSize + imageBytes);
    Put32(out, 0);
    // Offset of the pixel data, straight after both headers.
    Put32(out, kFileHeaderSize + kInfoHeaderSize);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height)); // positive: bottom-up
    Put16(out, 1);                             // planes
    Put16(out, 24);                            // bits per pixel
    Put32(out, 0);                             // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // A positive height means the file stores the bottom row first, so the source rows are emitted
    // last to first.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = rows + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            // Reading the pixel as one native word matches how the 32-bit pixels are stored, so
            // the shifts find blue, green and red on either byte order; the top byte is dropped.
            std::memcpy(&p, row + static_cast<size_t>(x) * 4, 4);
            out.push_back(static_cast<uint8_t>(p));       // blue
            out.push_back(static_cast<uint8_t>(p >> 8));  // green
            out.push_back(static_cast<uint8_t>(p >> 16)); // red
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

void WriteBmp24(const std::filesystem::path& path, int width, int height, const uint8_t* rows,
                int stride) {
    const std::vector<uint8_t> bytes = EncodeBmp24(width, height, rows, stride);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot create " + path.string());
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

Bitmap DecodeBmp24(const std::vector<uint8_t>& in, const std::string& name) {
    // fail always throws; its Bitmap return type only lets each check read as return fail(...).
    auto fail = [&](const std::string& why) -> Bitmap {
        throw std::runtime_error(name + ": " + why);
    };
    if (in.size() < kFileHeaderSize + kInfoHeaderSize) return fail("too short for a BMP header");
    if (in[0] != 'B' || in[1] != 'M') return fail("not a BMP file");
    const uint32_t dataOffset = Get32(in, 10);
    const uint32_t infoSize = Get32(in, 14);
    // Larger info headers pass, since the fields read here keep the same offsets; the data offset
    // check below allows for the extra header length.
    if (infoSize < kInfoHeaderSize) return fail("unsupported BMP header size");
    const int32_t width = static_cast<int32_t>(Get32(in, 18));
    const int32_t rawHeight = static_cast<int32_t>(Get32(in, 22));
    if (Get16(in, 26) != 1) return fail("bad plane count");
    if (Get16(in, 28) != 24) return fail("not 24 bits per pixel");
    if (Get32(in, 30) != 0) return fail("compressed BMP");
    // A negative height marks top-down rows; the limits keep the size products computed below
    // small.
    if (width <= 0 || rawHeight == 0 || width > 32768 || rawHeight > 32768 || rawHeight < -32768)
        return fail("bad picture size");
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    // Example: width 5 and height 2 give rowBytes 16, so with offset 54 the file needs at least 86
    // bytes.
    if (dataOffset < kFileHeaderSize + infoSize ||
        dataOffset + rowBytes * static_cast<size_t>(height) > in.size())
        return fail("pixel data cut short");
    Bitmap bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.pixels.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        // In a bottom-up file, stored row 0 is the picture's last row, so it lands at y = height -
        // 1.
        const int y = bottomUp ? height - 1 - row : row;
        const size_t at = dataOffset + rowBytes * static_cast<size_t>(row);
        for (int x = 0; x < width; ++x) {
            const size_t p = at + static_cast<size_t>(x) * 3;
            // Stored byte order is blue, green, red, rebuilt here as 0x00RRGGBB.
            bmp.pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>(in[p + 2]) << 16 | static_cast<uint32_t>(in[p + 1]) << 8 |
                in[p];
        }
    }
    return bmp;
}

Bitmap ReadBmp24(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path.string());
    // The whole file is read into memory so DecodeBmp24 can check every offset against its size;
    // errors name the path.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    return DecodeBmp24(bytes, path.string());
}

} // namespace assetgen
