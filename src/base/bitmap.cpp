#include "bitmap.h"

#include "errors.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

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

// Where the rows of a checked BMP lie and how to read them.
struct Layout {
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    uint32_t bpp = 0;
    uint64_t stride = 0;
    uint32_t dataOffset = 0;
    std::vector<uint32_t> palette;
};

Layout ReadLayout(const std::vector<uint8_t>& b) {
    if (b.size() < 54) Invalid();
    CheckHeader(b.data(), b.size());
    Layout l;
    l.dataOffset = U32(b, 10);
    const uint32_t headerSize = U32(b, 14);
    if (headerSize < 40 || 14 + static_cast<uint64_t>(headerSize) > b.size()) Invalid();
    l.width = static_cast<int32_t>(U32(b, 18));
    const auto rawHeight = static_cast<int32_t>(U32(b, 22));
    const uint32_t planes = U16(b, 26), compression = U32(b, 30);
    l.bpp = U16(b, 28);
    uint32_t paletteCount = U32(b, 46);
    if (planes != 1) Invalid();
    const bool bitfields = compression == 3 && (l.bpp == 32 || l.bpp == 16);
    if (compression != 0 && !bitfields) Invalid();
    if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 24 && l.bpp != 32) Invalid();
    l.topDown = rawHeight < 0;
    l.height = l.topDown ? -rawHeight : rawHeight;

    if (l.bpp <= 8) {
        if (paletteCount == 0) paletteCount = 1u << l.bpp;
        if (paletteCount > 256) Invalid();
        const uint64_t at = 14 + static_cast<uint64_t>(headerSize);
        if (at + 4ull * paletteCount > b.size()) Invalid();
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const size_t p = static_cast<size_t>(at) + 4 * i;
            l.palette.push_back((b[p + 2] << 16) | (b[p + 1] << 8) | b[p]);
        }
    }
    l.stride = ((static_cast<uint64_t>(l.width) * l.bpp + 31) / 32) * 4;
    if (l.dataOffset + l.stride * static_cast<uint64_t>(l.height) > b.size()) Invalid();
    return l;
}

// The bytes of row y (0 = the top).
const uint8_t* RowBytes(const Layout& l, const std::vector<uint8_t>& b, int32_t y) {
    const int32_t row = l.topDown ? y : l.height - 1 - y;
    return &b[l.dataOffset + static_cast<size_t>(l.stride) * static_cast<size_t>(row)];
}

uint32_t Pixel24(const uint8_t* row, int32_t x) {
    const uint8_t* p = row + 3 * static_cast<size_t>(x);
    return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

bool EightBlack(const uint8_t* p) {
    uint64_t a, b, c;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 16, 8);
    return (a | b | c) == 0;
}

// Decodes row y (0 = the top) into out.
void DecodeRow(const Layout& l, const std::vector<uint8_t>& b, int32_t y, uint32_t* out) {
    const uint8_t* bytes = RowBytes(l, b, y);
    if (l.bpp == 24) { // the usual case, kept free of per-pixel branches
        const uint8_t* p = bytes;
        for (int32_t x = 0; x < l.width; ++x, p += 3)
            out[x] = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
        return;
    }
    for (int32_t x = 0; x < l.width; ++x) {
        uint32_t c = 0;
        if (l.bpp == 32) {
            const uint8_t* p = bytes + 4 * static_cast<size_t>(x);
            c = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
        } else {
            const size_t bit = static_cast<size_t>(x) * l.bpp;
            const uint8_t byte = bytes[bit / 8];
            const uint32_t index = (byte >> (8 - l.bpp - bit % 8)) & ((1u << l.bpp) - 1);
            if (index >= l.palette.size()) Invalid();
            c = l.palette[index];
        }
        out[x] = c;
    }
}

void DecodeRows(const Layout& l, const std::vector<uint8_t>& b, uint32_t* pixels) {
    for (int32_t y = 0; y < l.height; ++y)
        DecodeRow(l, b, y, pixels + static_cast<size_t>(y) * static_cast<size_t>(l.width));
}

size_t PackedBytes(size_t pixels, size_t runs, int32_t height) {
    return pixels * sizeof(uint32_t) + runs * sizeof(PixelRun) +
           (static_cast<size_t>(height) + 1) * sizeof(uint32_t);
}

// Calls run(x, length) for each stretch of row[0, width) that differs from the background.
template <typename Run>
void ForEachRun(const uint32_t* row, int32_t width, uint32_t background, Run run) {
    int32_t x = 0;
    while (x < width) {
        while (x < width && row[x] == background)
            ++x;
        if (x == width) break;
        const int32_t start = x;
        while (x < width && row[x] != background)
            ++x;
        run(start, x - start);
    }
}

// Packs width x height plain pixels into `to`, unless the runs would take more memory (false,
// `to` untouched). The sizes are counted first so that every vector is allocated once at its
// final size.
bool Pack(const uint32_t* plain, int32_t width, int32_t height, uint32_t background, Bitmap& to) {
    // A run's column and length and a pixel's index must fit their fields; no sheet comes near.
    if (width > UINT16_MAX ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > UINT32_MAX)
        return false;
    size_t runCount = 0, pixelCount = 0;
    for (int32_t y = 0; y < height; ++y)
        ForEachRun(plain + static_cast<size_t>(y) * static_cast<size_t>(width), width, background,
                   [&](int32_t, int32_t length) {
                       ++runCount;
                       pixelCount += static_cast<size_t>(length);
                   });
    const size_t plainBytes =
        static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
    if (PackedBytes(pixelCount, runCount, height) >= plainBytes) return false;
    to = Bitmap{};
    to.width = width;
    to.height = height;
    to.background = background;
    std::vector<uint32_t> pixels;
    pixels.reserve(pixelCount);
    to.runs.reserve(runCount);
    to.rowRuns.reserve(static_cast<size_t>(height) + 1);
    to.rowRuns.push_back(0);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = plain + static_cast<size_t>(y) * static_cast<size_t>(width);
        ForEachRun(row, width, background, [&](int32_t x, int32_t length) {
            to.runs.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(length),
                               static_cast<uint32_t>(pixels.size())});
            pixels.insert(pixels.end(), row + x, row + x + length);
        });
        to.rowRuns.push_back(static_cast<uint32_t>(to.runs.size()));
    }
    to.pixels = std::move(pixels);
    return true;
}

void ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes) {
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
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) Invalid();
}

} // namespace

Bitmap DecodeBitmap(const std::vector<uint8_t>& b) {
    const Layout l = ReadLayout(b);
    Bitmap bmp;
    bmp.width = l.width;
    bmp.height = l.height;
    bmp.pixels.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height));
    DecodeRows(l, b, bmp.pixels.data());
    return bmp;
}

template <typename T>
T* PackedPictureReader::Room(std::unique_ptr<T[]>& buffer, size_t& size, size_t needed) {
    // Left uninitialised: only what a picture writes is ever read.
    if (size < needed) {
        buffer.reset(new T[needed]);
        size = needed;
    }
    return buffer.get();
}

Bitmap PackedPictureReader::Decode(const std::vector<uint8_t>& b, uint32_t background) {
    const Layout l = ReadLayout(b);
    const size_t width = static_cast<size_t>(l.width);
    const size_t count = width * static_cast<size_t>(l.height);
    // One pass: each row is decoded into a small buffer and its runs gather in buffers that can
    // hold those of a whole picture; they are copied out at their final size.
    uint32_t* row = Room(row_, rowSize_, width);
    uint32_t* pixels = Room(pixels_, pixelsSize_, count);
    PixelRun* runs = Room(runs_, runsSize_, (width + 1) / 2 * static_cast<size_t>(l.height));
    Bitmap bmp;
    bmp.width = l.width;
    bmp.height = l.height;
    bmp.background = background;
    bmp.rowRuns.reserve(static_cast<size_t>(l.height) + 1);
    bmp.rowRuns.push_back(0);
    size_t pixelCount = 0, runCount = 0;
    const auto addRun = [&](int32_t x, int32_t length) {
        runs[runCount++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(length),
                            static_cast<uint32_t>(pixelCount)};
    };
    for (int32_t y = 0; y < l.height; ++y) {
        if (l.bpp == 24) {
            // Straight from the file's bytes: background is passed over undecoded, black (the
            // usual background) eight pixels at a time.
            const uint8_t* p = RowBytes(l, b, y);
            int32_t x = 0;
            while (x < l.width) {
                if (background == 0)
                    while (x + 8 <= l.width && EightBlack(p + 3 * static_cast<size_t>(x)))
                        x += 8;
                while (x < l.width && Pixel24(p, x) == background)
                    ++x;
                if (x == l.width) break;
                const int32_t start = x;
                const size_t at = pixelCount;
                for (uint32_t c; x < l.width && (c = Pixel24(p, x)) != background; ++x)
                    pixels[pixelCount++] = c;
                runs[runCount++] = {static_cast<uint16_t>(start), static_cast<uint16_t>(x - start),
                                    static_cast<uint32_t>(at)};
            }
        } else {
            DecodeRow(l, b, y, row);
            ForEachRun(row, l.width, background, [&](int32_t x, int32_t length) {
                addRun(x, length);
                std::copy_n(row + x, length, pixels + pixelCount);
                pixelCount += static_cast<size_t>(length);
            });
        }
        bmp.rowRuns.push_back(static_cast<uint32_t>(runCount));
    }
    if (PackedBytes(pixelCount, runCount, l.height) < count * sizeof(uint32_t)) {
        bmp.pixels.assign(pixels, pixels + pixelCount);
        bmp.runs.assign(runs, runs + runCount);
        return bmp;
    }
    // Few pixels are background: plain is smaller, decoded again straight into place.
    bmp = Bitmap{};
    bmp.width = l.width;
    bmp.height = l.height;
    bmp.pixels.resize(count);
    DecodeRows(l, b, bmp.pixels.data());
    return bmp;
}

Bitmap PackedPictureReader::Load(const std::string& path, uint32_t background) {
    ReadPictureFile(path, file_);
    return Decode(file_, background);
}

Bitmap PackBitmap(Bitmap plain, uint32_t background) {
    if (plain.Packed() ||
        plain.pixels.size() != static_cast<size_t>(plain.width) * static_cast<size_t>(plain.height))
        return plain;
    Bitmap packed;
    if (!Pack(plain.pixels.data(), plain.width, plain.height, background, packed)) return plain;
    return packed;
}

void UnpackRow(const Bitmap& picture, int32_t y, uint32_t* out) {
    const size_t width = static_cast<size_t>(picture.width);
    if (!picture.Packed()) {
        std::copy_n(picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width, width, out);
        return;
    }
    std::fill_n(out, width, picture.background);
    const size_t y0 = picture.rowRuns[static_cast<size_t>(y)];
    const size_t y1 = picture.rowRuns[static_cast<size_t>(y) + 1];
    for (size_t r = y0; r < y1; ++r) {
        const PixelRun& run = picture.runs[r];
        std::copy_n(picture.pixels.begin() + run.at, run.length, out + run.x);
    }
}

Bitmap UnpackBitmap(const Bitmap& picture) {
    if (!picture.Packed()) return picture;
    Bitmap plain;
    plain.width = picture.width;
    plain.height = picture.height;
    plain.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (int32_t y = 0; y < picture.height; ++y)
        UnpackRow(picture, y, &plain.pixels[static_cast<size_t>(y) * plain.width]);
    return plain;
}

Bitmap LoadBitmapFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadPictureFile(path, bytes);
    return DecodeBitmap(bytes);
}
