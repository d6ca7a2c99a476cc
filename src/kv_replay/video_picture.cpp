#include "kv_replay/video_picture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>
#include <vector>

namespace kvvideo {

namespace {

// BT.709 in limited range, in 16-bit fixed point, from one table a channel: the rounding and
// the offsets are folded into the blue column, so a sample is three look-ups and a shift.
struct Weights {
    int32_t y[3][256], cb[3][256], cr[3][256]; // red, green, blue
    Weights() {
        for (int v = 0; v < 256; ++v) {
            y[0][v] = 11966 * v;
            y[1][v] = 40254 * v;
            y[2][v] = 4064 * v + 32768 + (16 << 16);
            cb[0][v] = -6596 * v;
            cb[1][v] = -22188 * v;
            cb[2][v] = 28784 * v + 32768 + (128 << 16);
            cr[0][v] = 28784 * v;
            cr[1][v] = -26145 * v;
            cr[2][v] = -2639 * v + 32768 + (128 << 16);
        }
    }
};
const Weights kWeights;

inline uint8_t Sample(const int32_t (&w)[3][256], uint32_t p) {
    return static_cast<uint8_t>((w[0][p >> 16 & 255] + w[1][p >> 8 & 255] + w[2][p & 255]) >> 16);
}
inline uint8_t Luma(uint32_t p) {
    return Sample(kWeights.y, p);
}
// Unrounded and without its offset, for averaging: the sum of `count` of these is taken to a
// sample by Chroma.
inline int ChromaB(uint32_t p) {
    return kWeights.cb[0][p >> 16 & 255] + kWeights.cb[1][p >> 8 & 255] +
           (kWeights.cb[2][p & 255] - 32768 - (128 << 16));
}
inline int ChromaR(uint32_t p) {
    return kWeights.cr[0][p >> 16 & 255] + kWeights.cr[1][p >> 8 & 255] +
           (kWeights.cr[2][p & 255] - 32768 - (128 << 16));
}
// The sum of `count` (1, 2 or 4) samples, averaged and rounded.
inline uint8_t Chroma(int sum, int count) {
    const int shift = count == 1 ? 16 : count == 2 ? 17 : 18;
    return static_cast<uint8_t>(128 + ((sum + (1 << (shift - 1))) >> shift));
}

// Each source row written once at full width, then copied to the scale's other rows.
template <typename Put>
void ScaleRows(int width, int height, int scale, uint8_t* plane, int stride, Put put) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(y) * scale * stride;
        put(y, row);
        for (int k = 1; k < scale; ++k)
            std::memcpy(row + static_cast<ptrdiff_t>(k) * stride, row,
                        static_cast<size_t>(width) * static_cast<size_t>(scale));
    }
}

// One source row's luma and chroma. Most of a picture is runs of one colour (the black of
// space): a colour is converted once a run, and eight pixels of the run's colour are passed with
// one test.
void ConvertRow(const uint32_t* src, int w, uint8_t* y, uint8_t* cb, uint8_t* cr) {
    uint32_t last = ~src[0];
    uint8_t ly = 0, lb = 0, lr = 0;
    auto one = [&](int x) {
        const uint32_t p = src[x];
        if (p != last) {
            last = p;
            ly = Sample(kWeights.y, p);
            lb = Sample(kWeights.cb, p);
            lr = Sample(kWeights.cr, p);
        }
        y[x] = ly;
        cb[x] = lb;
        cr[x] = lr;
    };
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        bool same = true;
        for (int k = 0; k < 8; ++k)
            same &= src[x + k] == last;
        if (same) {
            std::memset(y + x, ly, 8);
            std::memset(cb + x, lb, 8);
            std::memset(cr + x, lr, 8);
        } else {
            for (int k = 0; k < 8; ++k)
                one(x + k);
        }
    }
    for (; x < w; ++x)
        one(x);
}

// `count` (2 or more) copies of each sample side by side.
void Widen(const uint8_t* from, int w, int count, uint8_t* to) {
    if (count == 2) {
        for (int x = 0; x < w; ++x) {
            to[2 * x] = from[x];
            to[2 * x + 1] = from[x];
        }
    } else {
        for (int x = 0; x < w; ++x)
            std::memset(to + static_cast<ptrdiff_t>(x) * count, from[x],
                        static_cast<size_t>(count));
    }
}

void CopyDown(uint8_t* row, int stride, int width, int count) {
    for (int k = 1; k < count; ++k)
        std::memcpy(row + static_cast<ptrdiff_t>(k) * stride, row, static_cast<size_t>(width));
}

void PutYuv420(const uint32_t* px, int w, int h, int n, AVFrame* f) {
    if (n % 2 == 0) {
        // Every chroma sample lies inside one source pixel: its colour exactly.
        const int m = n / 2;
        std::vector<uint8_t> line(3 * static_cast<size_t>(w));
        uint8_t *y = line.data(), *cb = y + w, *cr = cb + w;
        for (int row = 0; row < h; ++row) {
            uint8_t* luma = f->data[0] + static_cast<ptrdiff_t>(row) * n * f->linesize[0];
            uint8_t* u = f->data[1] + static_cast<ptrdiff_t>(row) * m * f->linesize[1];
            uint8_t* v = f->data[2] + static_cast<ptrdiff_t>(row) * m * f->linesize[2];
            // At 2x the chroma rows take the samples as they are.
            ConvertRow(px + static_cast<ptrdiff_t>(row) * w, w, y, m == 1 ? u : cb,
                       m == 1 ? v : cr);
            Widen(y, w, n, luma);
            if (m > 1) {
                Widen(cb, w, m, u);
                Widen(cr, w, m, v);
            }
            CopyDown(luma, f->linesize[0], w * n, n);
            CopyDown(u, f->linesize[1], w * m, m);
            CopyDown(v, f->linesize[2], w * m, m);
        }
        return;
    }
    ScaleRows(w, h, n, f->data[0], f->linesize[0], [&](int y, uint8_t* row) {
        const uint32_t* src = px + static_cast<ptrdiff_t>(y) * w;
        if (n == 1) {
            for (int x = 0; x < w; ++x)
                row[x] = Luma(src[x]);
        } else {
            for (int x = 0; x < w; ++x)
                std::memset(row + static_cast<ptrdiff_t>(x) * n, Luma(src[x]),
                            static_cast<size_t>(n));
        }
    });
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
