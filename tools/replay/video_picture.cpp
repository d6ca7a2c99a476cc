/*
 * Writes one picture of 0x00RRGGBB pixels, enlarged by a whole factor, into an AVFrame whose
 * planes are already allocated for the enlarged size, in the frame's pixel format. Packed BGR0 and
 * planar GBR copy the bytes of each pixel; any other format is written as 4:2:0 YUV in
 * limited-range BT.709. Every path writes a source row once at the enlarged width and then copies
 * it to the factor's other rows.
 */
#include "tools/replay/video_picture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>
#include <vector>

namespace kvvideo {

namespace {

// BT.709 in limited range, in 16-bit fixed point.
inline uint8_t Luma(uint32_t p) {
    // White gives 16 + ((56284·255 + 32768) >> 16) = 16 + 219 = 235, and black gives 16, the ends
    // of limited range.
    const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255),
              b = static_cast<int>(p & 255);
    return static_cast<uint8_t>(16 + ((11966 * r + 40254 * g + 4064 * b + 32768) >> 16));
}
inline int ChromaB(uint32_t p) {
    const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255),
              b = static_cast<int>(p & 255);
    // The coefficients sum to zero, so any grey gives 0 here and 128 after Chroma. Pure blue gives
    // 28784·255, which Chroma turns into 240.
    return -6596 * r - 22188 * g + 28784 * b;
}
inline int ChromaR(uint32_t p) {
    const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255),
              b = static_cast<int>(p & 255);
    return 28784 * r - 26145 * g - 2639 * b;
}
// The sum of `count` (1, 2 or 4) samples, averaged and rounded.
inline uint8_t Chroma(int sum, int count) {
    // Divides by 65536 times `count`, rounding half up. Four samples of pure blue sum to 4·7339920
    // and give 128 + 112 = 240, the same as one sample.
    const int shift = count == 1 ? 16 : count == 2 ? 17 : 18;
    return static_cast<uint8_t>(128 + ((sum + (1 << (shift - 1))) >> shift));
}

// Each source row written once at full width, then copied to the scale's other rows.
template <typename Put>
void ScaleRows(int width, int height, int scale, uint8_t* plane, int stride, Put put) {
    // The plane needs height × scale rows of at least width × scale bytes each. Source row y
    // starts output row y·scale.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(y) * scale * stride;
        put(y, row);
        for (int k = 1; k < scale; ++k)
            std::memcpy(row + static_cast<ptrdiff_t>(k) * stride, row,
                        static_cast<size_t>(width) * static_cast<size_t>(scale));
    }
}

void PutYuv420(const uint32_t* px, int w, int h, int n, AVFrame* f) {
    ScaleRows(w, h, n, f->data[0], f->linesize[0], [&](int y, uint8_t* row) {
        const uint32_t* src = px + static_cast<ptrdiff_t>(y) * w;
        if (n == 1) {
            for (int x = 0; x < w; ++x)
                row[x] = Luma(src[x]);
        } else if (n == 2) {
            for (int x = 0; x < w; ++x) {
                const uint8_t v = Luma(src[x]);
                row[2 * x] = v;
                row[2 * x + 1] = v;
            }
        } else {
            for (int x = 0; x < w; ++x)
                std::memset(row + static_cast<ptrdiff_t>(x) * n, Luma(src[x]),
                            static_cast<size_t>(n));
        }
    });
    // With n even, the output is n·w wide and the chroma planes are w·m wide, so each source pixel
    // covers an m × m block of chroma samples.
    if (n % 2 == 0) {
        // Every chroma sample lies inside one source pixel: its colour exactly.
        const int m = n / 2;
        for (int y = 0; y < h; ++y) {
            const uint32_t* src = px + static_cast<ptrdiff_t>(y) * w;
            uint8_t* u = f->data[1] + static_cast<ptrdiff_t>(y) * m * f->linesize[1];
            uint8_t* v = f->data[2] + static_cast<ptrdiff_t>(y) * m * f->linesize[2];
            if (m == 1) {
                for (int x = 0; x < w; ++x) {
                    u[x] = Chroma(ChromaB(src[x]), 1);
                    v[x] = Chroma(ChromaR(src[x]), 1);
                }
            } else {
                for (int x = 0; x < w; ++x) {
                    const uint8_t cb = Chroma(ChromaB(src[x]), 1);
                    const uint8_t cr = Chroma(ChromaR(src[x]), 1);
                    for (int k = 0; k < m; ++k) {
                        u[x * m + k] = cb;
                        v[x * m + k] = cr;
                    }
                }
            }
            // Each chroma row is copied to the m − 1 rows below it, just as ScaleRows does for the
            // luma plane.
            for (int k = 1; k < m; ++k) {
                std::memcpy(u + static_cast<ptrdiff_t>(k) * f->linesize[1], u,
                            static_cast<size_t>(w * m));
                std::memcpy(v + static_cast<ptrdiff_t>(k) * f->linesize[2], v,
                            static_cast<size_t>(w * m));
            }
        }
        return;
    }
    // An odd multiple: each chroma sample averages the four output pixels it covers (fewer at
    // the edges of an odd size, which these never have: 640N and 480N are even).
    const int cw = w * n / 2, ch = h * n / 2;
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            int sb = 0, sr = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int ox = 2 * cx + dx, oy = 2 * cy + dy;
                    const uint32_t p = px[static_cast<ptrdiff_t>(oy / n) * w + ox / n];
                    sb += ChromaB(p);
                    sr += ChromaR(p);
                }
            f->data[1][static_cast<ptrdiff_t>(cy) * f->linesize[1] + cx] = Chroma(sb, 4);
            f->data[2][static_cast<ptrdiff_t>(cy) * f->linesize[2] + cx] = Chroma(sr, 4);
        }
}

// Each source pixel is written n times across the row, and the row is then copied to n − 1 more
// rows of w·n·4 bytes.
void PutBgr0(const uint32_t* px, int w, int h, int n, AVFrame* f) {
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(f->data[0] +
                                                static_cast<ptrdiff_t>(y) * n * f->linesize[0]);
        const uint32_t* src = px + static_cast<ptrdiff_t>(y) * w;
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < n; ++k)
                row[x * n + k] = src[x]; // 0x00RRGGBB is B, G, R, 0 in memory
        for (int k = 1; k < n; ++k)
            std::memcpy(reinterpret_cast<uint8_t*>(row) +
                            static_cast<ptrdiff_t>(k) * f->linesize[0],
                        row, static_cast<size_t>(w * n) * 4);
    }
}

void PutGbrp(const uint32_t* px, int w, int h, int n, AVFrame* f) {
    // GBRP holds green, blue and red in planes 0, 1 and 2, so each plane takes the byte at its
    // shift.
    constexpr int kShift[3] = {8, 0, 16}; // planes G, B, R
    for (int plane = 0; plane < 3; ++plane)
        ScaleRows(w, h, n, f->data[plane], f->linesize[plane], [&](int y, uint8_t* row) {
            const uint32_t* src = px + static_cast<ptrdiff_t>(y) * w;
            for (int x = 0; x < w; ++x)
                std::memset(row + static_cast<ptrdiff_t>(x) * n,
                            static_cast<int>(src[x] >> kShift[plane] & 255),
                            static_cast<size_t>(n));
        });
}

} // namespace

// The frame's format picks the writer; anything other than BGR0 or GBRP goes through the 4:2:0
// path, which uses data[0], data[1] and data[2].
void PutPicture(const uint32_t* pixels, int width, int height, int scale, AVFrame* frame) {
    switch (frame->format) {
    case AV_PIX_FMT_BGR0:
        PutBgr0(pixels, width, height, scale, frame);
        break;
    case AV_PIX_FMT_GBRP:
        PutGbrp(pixels, width, height, scale, frame);
        break;
    default:
        PutYuv420(pixels, width, height, scale, frame);
        break;
    }
}

} // namespace kvvideo
