#include "bitmap.h"

#include "errors.h"

#include <filesystem>
#include <fstream>

namespace {

uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

[[noreturn]] void Invalid() {
    throw MakeError(kErrInvalidPicture);
}

// The largest sheet is about 650 x 1040 pixels; twice that either way is more than any sheet can
// need, and caps a decoded picture at 16 MiB.
constexpr int32_t kLargestSide = 2048;
// The largest file such a picture can take: 32 bits a pixel, the largest header and palette.
constexpr uint64_t kLargestFile = uint64_t{kLargestSide} * kLargestSide * 4 + 64 * 1024;

// Reads the signature and the dimensions from the first 26 bytes (all a header must hold for
// them) and rejects a picture no sheet could be.
void CheckHeader(const uint8_t* b, size_t size) {
    if (size < 26 || b[0] != 'B' || b[1] != 'M') Invalid();
    const auto width = static_cast<int32_t>(b[18] | (b[19] << 8) | (b[20] << 16) |
                                            (static_cast<uint32_t>(b[21]) << 24));
    const auto height = static_cast<int32_t>(b[22] | (b[23] << 8) | (b[24] << 16) |
                                             (static_cast<uint32_t>(b[25]) << 24));
    // Negative heights are top-down pictures.
    if (width <= 0 || width > kLargestSide || height == 0 || height > kLargestSide ||
        height < -kLargestSide)
        Invalid();
}

} // namespace

Bitmap DecodeBitmap(const std::vector<uint8_t>& b) {
    if (b.size() < 54) Invalid();
    CheckHeader(b.data(), b.size());
    const uint32_t dataOffset = U32(b, 10);
    const uint32_t headerSize = U32(b, 14);
    if (headerSize < 40 || 14 + static_cast<uint64_t>(headerSize) > b.size()) Invalid();
    const auto width = static_cast<int32_t>(U32(b, 18));
    const auto rawHeight = static_cast<int32_t>(U32(b, 22));
    const uint32_t planes = U16(b, 26), bpp = U16(b, 28), compression = U32(b, 30);
    uint32_t paletteCount = U32(b, 46);
    if (planes != 1) Invalid();
    const bool bitfields = compression == 3 && (bpp == 32 || bpp == 16);
    if (compression != 0 && !bitfields) Invalid();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) Invalid();
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        if (paletteCount == 0) paletteCount = 1u << bpp;
        if (paletteCount > 256) Invalid();
        const uint64_t at = 14 + static_cast<uint64_t>(headerSize);
        if (at + 4ull * paletteCount > b.size()) Invalid();
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const size_t p = static_cast<size_t>(at) + 4 * i;
            palette.push_back((b[p + 2] << 16) | (b[p + 1] << 8) | b[p]);
        }
    }
    const uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
    if (dataOffset + stride * static_cast<uint64_t>(height) > b.size()) Invalid();

    Bitmap bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = topDown ? row : height - 1 - row;
        const size_t base = dataOffset + static_cast<size_t>(stride) * static_cast<size_t>(row);
        uint32_t* out = &bmp.pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
        if (bpp == 24) { // the usual case, kept free of per-pixel branches
            const uint8_t* p = &b[base];
            for (int32_t x = 0; x < width; ++x, p += 3)
                out[x] = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = 0;
            if (bpp == 24) {
                const size_t p = base + 3 * static_cast<size_t>(x);
                c = (b[p + 2] << 16) | (b[p + 1] << 8) | b[p];
            } else if (bpp == 32) {
                c = U32(b, base + 4 * static_cast<size_t>(x)) & 0xFFFFFF;
            } else {
                const size_t bit = static_cast<size_t>(x) * bpp;
                const uint8_t byte = b[base + bit / 8];
                const uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (index >= palette.size()) Invalid();
                c = palette[index];
            }
            out[x] = c;
        }
    }
    return bmp;
}

Bitmap LoadBitmapFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw MakeError(kErrFileNotFound);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw MakeError(kErrPathFileAccess);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kLargestFile) Invalid();
    // The dimensions first: a picture too large for a sheet is refused before any of it is read.
    uint8_t header[26];
    in.seekg(0);
    if (size < 54 || !in.read(reinterpret_cast<char*>(header), sizeof header)) Invalid();
    CheckHeader(header, sizeof header);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) Invalid();
    return DecodeBitmap(bytes);
}
