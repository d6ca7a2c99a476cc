/*
 * Keeps the back buffer and the sheets as surfaces 0..44 and does all the copying between them.
 * The drawing routines find their surfaces through Valid, so they do nothing before Open or on a
 * sheet never created. Each drawing into surface 0 also marks the tiles it touched in the ink map.
 * Surface 0's pixels are reached only through back_, which points either into its own vector or
 * into memory given by PlaceBackBuffer.
 */
#include "software_surfaces.h"

#include "base/bitmap.h"
#include "base/errors.h"

#include <algorithm>
#include <cstring>

// Swaps the lowest and third bytes and drops the top one: 0x000000FF (red as 0x00BBGGRR) becomes
// 0x00FF0000.
uint32_t ColourRefToRgb(int32_t colour) {
    const auto c = static_cast<uint32_t>(colour);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void SoftwareSurfaces::Open() {
    for (auto& s : surfaces_)
        s = Surface{};
    Surface& back = surfaces_[0];
    back.width = kBackWidth;
    back.height = kBackHeight;
    BlackAtHome();
}

// Gives the back buffer fresh black memory of its own and points back_ at it. The ink map is
// cleared as well, which is correct because every pixel is now black.
void SoftwareSurfaces::BlackAtHome() {
    Surface& back = surfaces_[0];
    back.pixels.assign(static_cast<size_t>(kBackWidth) * kBackHeight, 0);
    back_ = back.pixels.data();
    elsewhere_ = false;
    ForgetInk();
}

void SoftwareSurfaces::Close() {
    for (auto& s : surfaces_)
        s = Surface{};
    inkKnown_ = false;
    back_ = nullptr;
    elsewhere_ = false;
}

// Only a back buffer living in placed memory has lost its picture; one at home keeps it.
void SoftwareSurfaces::LoseBackBufferPlace() {
    if (elsewhere_) BlackAtHome();
}

void SoftwareSurfaces::PlaceBackBuffer(uint32_t* pixels) {
    Surface& back = surfaces_[0];
    // Nothing happens before Open, when the place is unchanged, or when asked to come home while
    // already there.
    if (!back.Exists() || pixels == back_ || (!pixels && !elsewhere_)) return;
    const size_t count = static_cast<size_t>(kBackWidth) * kBackHeight;
    if (pixels) {
        std::copy_n(back_, count, pixels);
        // The buffer's own vector is freed only when leaving home; a move from one placed memory
        // to another finds it already empty.
        if (!elsewhere_) std::vector<uint32_t>().swap(back.pixels);
        back_ = pixels;
        elsewhere_ = true;
    } else {
        // Coming home copies the picture back, so neither the pixels nor the ink map change.
        back.pixels.assign(back_, back_ + count);
        back_ = back.pixels.data();
        elsewhere_ = false;
    }
}

void SoftwareSurfaces::ForgetInk() {
    ink_.assign(static_cast<size_t>(kInkColumns * kInkRows), 0);
    inkKnown_ = true;
}

void SoftwareSurfaces::MarkBack(int32_t x, int32_t y, int32_t w, int32_t h) {
    MarkSpan(x, y, int64_t{x} + w, int64_t{y} + h);
}

void SoftwareSurfaces::MarkSpan(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, kBackWidth);
    bottom = std::min<int64_t>(bottom, kBackHeight);
    if (left >= right || top >= bottom || ink_.empty()) return;
    // Marks every tile the clipped span touches: x from 10 up to 40 covers pixels 10..39, which
    // are tiles 0 through 39 / 16 = 2. An empty ink map, as before the first Open, takes no marks.
    for (int64_t row = top / kInkTile; row <= (bottom - 1) / kInkTile; ++row)
        std::fill(ink_.begin() + row * kInkColumns + left / kInkTile,
                  ink_.begin() + row * kInkColumns + (right - 1) / kInkTile + 1, 1);
}

Surface* SoftwareSurfaces::Valid(int32_t id) {
    if (id < 0 || id >= kCount) return nullptr;
    Surface& s = surfaces_[static_cast<size_t>(id)];
    return s.Exists() ? &s : nullptr;
}

void SoftwareSurfaces::CreateSprite(int32_t id, const Bitmap* bitmap, int32_t width,
                                    int32_t height) {
    // Surface 0 is the back buffer and cannot be made from a bitmap, so ids start at 1.
    if (id < 1 || id >= kCount) throw KvError(5, "Invalid surface number");
    if (!bitmap || width <= 0 || height <= 0) throw KvError(5, "Invalid picture for a surface");
    Surface& s = surfaces_[static_cast<size_t>(id)];
    s = Surface{};
    // A packed bitmap of the asked size is copied in its packed form, without unpacking.
    if (bitmap->Packed() && bitmap->width == width && bitmap->height == height) {
        static_cast<Bitmap&>(s) = *bitmap;
        return;
    }
    // Another size crops the picture or pads it with black.
    const Bitmap unpacked = bitmap->Packed() ? UnpackBitmap(*bitmap) : Bitmap{};
    const Bitmap& plain = bitmap->Packed() ? unpacked : *bitmap;
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Only the overlapping top-left part is copied. A 100 x 50 picture asked as 80 x 60 keeps
    // columns 0..79 of its 50 rows, and rows 50..59 stay black.
    const int32_t cw = std::min(width, plain.width);
    const int32_t ch = std::min(height, plain.height);
    for (int32_t y = 0; y < ch; ++y)
        std::copy_n(plain.pixels.begin() + static_cast<ptrdiff_t>(y) * plain.width, cw,
                    s.pixels.begin() + static_cast<ptrdiff_t>(y) * width);
}

void SoftwareSurfaces::CreateSprite(int32_t id, Bitmap&& bitmap, int32_t width, int32_t height) {
    // Any case that needs a check, cropping or padding goes to the copying form. The bitmap is
    // then emptied, so the caller finds it empty either way; if that form throws, the bitmap is
    // left untouched.
    if (id < 1 || id >= kCount || bitmap.width != width || bitmap.height != height ||
        bitmap.Empty()) {
        CreateSprite(id, &bitmap, width, height); // checks, crops or pads
        bitmap = Bitmap{};
        return;
    }
    Surface& s = surfaces_[static_cast<size_t>(id)];
    s = Surface{};
    // Otherwise the bitmap is moved in as it is, packed or plain.
    static_cast<Bitmap&>(s) = std::move(bitmap);
    bitmap = Bitmap{};
}

void SoftwareSurfaces::OutlineBack(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   int32_t penWidth, uint32_t rgb) {
    Surface* back = Valid(0);
    if (!back) return;
    OutlineRectangle(back_, back->width, back->height, left, top, right, bottom, penWidth, rgb);
    // The pen runs inside the ordered corners, so marking that box covers every pixel the outline
    // can touch.
    MarkSpan(std::min(left, right), std::min(top, bottom), std::max(left, right),
             std::max(top, bottom));
}

void SoftwareSurfaces::SetColorKey(int32_t id, int32_t colour) {
    Surface* s = Valid(id);
    if (!s) return;
    s->keyed = true;
    s->key = ColourRefToRgb(colour);
    // Packed around the key, a copy never looks at a transparent pixel. Only one form of the
    // sheet is kept.
    if (id == 0 || (s->Packed() && s->background == s->key)) return;
    Bitmap& picture = *s;
    // Repacking goes through the plain picture, so a sheet packed around an older key is unpacked
    // first.
    picture = PackBitmap(UnpackBitmap(picture), s->key);
}

void SoftwareSurfaces::Clear() {
    // Clearing before Open does nothing; after it the whole back buffer is black, so every ink
    // mark is dropped.
    if (Valid(0)) {
        std::fill_n(back_, static_cast<size_t>(kBackWidth) * kBackHeight, 0u);
        ForgetInk();
    }
}

namespace {

// 1..255 mixes; anything else is a plain copy.
uint32_t MixOf(int32_t opacity) {
    // 256 lies outside 1..255, so an opacity of 256 copies whole like 0, while 128 mixes half and
    // half.
    return opacity > 0 && opacity < 256 ? static_cast<uint32_t>(opacity) : 0;
}

void MixRow(uint32_t* dp, const uint32_t* sp, int32_t n, uint32_t opacity) {
    for (int32_t i = 0; i < n; ++i)
        dp[i] = MixPixel(dp[i], sp[i], opacity);
}

} // namespace

void SoftwareSurfaces::BitBlt(int32_t dest, int32_t x, int32_t y, int32_t w, int32_t h, int32_t src,
                              int32_t sx, int32_t sy, int32_t opacity) {
    const uint32_t mix = MixOf(opacity);
    Surface* d = Valid(dest);
    Surface* s = Valid(src);
    if (!d || !s || d == s || w <= 0 || h <= 0) return;
    // Clip the source rectangle to the sheet, then the destination to the buffer.
    if (sx < 0) {
        // A negative source start moves the destination along with it: sx = -5, x = 10, w = 20
        // becomes sx = 0, x = 15, w = 15.
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min(w, s->width - sx);
    h = std::min(h, s->height - sy);
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    w = std::min(w, d->width - x);
    h = std::min(h, d->height - y);
    if (w <= 0 || h <= 0) return;
    // Only the part that survives clipping is marked in the ink map.
    if (dest == 0) MarkBack(x, y, w, h);
    // Drawing into a packed sheet makes it plain for good.
    if (d->Packed()) static_cast<Bitmap&>(*d) = UnpackBitmap(*d);
    uint32_t* const target = PixelsOf(*d);
    if (s->Packed()) {
        // A keyed packed sheet has its key as background: only the runs are drawn.
        const bool fill = !s->keyed;
        const int32_t end = sx + w;
        for (int32_t row = 0; row < h; ++row) {
            uint32_t* dp = target + static_cast<size_t>(y + row) * d->width + x;
            // Unmixed, the background is laid down first and the runs are drawn over it, which
            // yields the whole unpacked picture.
            if (fill && !mix) std::fill_n(dp, w, s->background);
            // Mixed, an unkeyed sheet's background is mixed into the gaps between the runs.
            int32_t gap = sx;
            // gap holds the source column where the last drawn run ended; dp is indexed from sx,
            // hence i - sx.
            auto mixGap = [&](int32_t to) {
                if (fill && mix)
                    for (int32_t i = gap; i < to; ++i)
                        dp[i - sx] = MixPixel(dp[i - sx], s->background, mix);
            };
            const PixelRun* first = s->runs.data() + s->rowRuns[static_cast<size_t>(sy + row)];
            const PixelRun* last = s->runs.data() + s->rowRuns[static_cast<size_t>(sy + row) + 1];
            // Skips the runs that end at or before sx, relying on each row's runs being in column
            // order. The loop below stops at the first run that starts at or past the copy's right
            // end.
            first = std::partition_point(first, last,
                                         [sx](const PixelRun& r) { return r.x + r.length <= sx; });
            for (const PixelRun* r = first; r != last && r->x < end; ++r) {
                const int32_t from = std::max<int32_t>(r->x, sx);
                const int32_t to = std::min<int32_t>(r->x + r->length, end);
                if (mix) {
                    mixGap(from);
                    gap = to;
                    MixRow(dp + (from - sx), &s->pixels[r->at + static_cast<uint32_t>(from - r->x)],
                           to - from, mix);
                    continue;
                }
                std::memcpy(dp + (from - sx),
                            &s->pixels[r->at + static_cast<uint32_t>(from - r->x)],
                            static_cast<size_t>(to - from) * sizeof(uint32_t));
            }
            // The gap after the last run, up to the copy's right end, is mixed too.
            mixGap(end);
        }
        return;
    }
    const uint32_t* const plain = PixelsOf(*s);
    for (int32_t row = 0; row < h; ++row) {
        const uint32_t* sp = plain + static_cast<size_t>(sy + row) * s->width + sx;
        uint32_t* dp = target + static_cast<size_t>(y + row) * d->width + x;
        if (mix) {
            for (int32_t i = 0; i < w; ++i)
                if (!s->keyed || sp[i] != s->key) dp[i] = MixPixel(dp[i], sp[i], mix);
        } else if (!s->keyed) {
            std::copy_n(sp, w, dp);
        } else {
            const uint32_t key = s->key;
            for (int32_t i = 0; i < w; ++i)
                dp[i] = sp[i] != key ? sp[i] : dp[i];
        }
    }
}

// Scales the sw x sh source box into the w x h destination box and clips only the destination;
// source pixels outside the sheet are skipped one by one.
void SoftwareSurfaces::StretchBlt(int32_t dest, int32_t x, int32_t y, int32_t w, int32_t h,
                                  int32_t src, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                  int32_t opacity) {
    const uint32_t mix = MixOf(opacity);
    Surface* d = Valid(dest);
    Surface* s = Valid(src);
    if (!d || !s || d == s || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    if (d->Packed()) static_cast<Bitmap&>(*d) = UnpackBitmap(*d);
    // Nearest neighbour: destination pixel (i, j) takes source (sx + i*sw/w, sy + j*sh/h).
    const int32_t x0 = std::max(x, 0), x1 = std::min(x + w, d->width);
    const int32_t y0 = std::max(y, 0), y1 = std::min(y + h, d->height);
    if (dest == 0) MarkBack(x0, y0, x1 - x0, y1 - y0);
    uint32_t* const target = PixelsOf(*d);
    const uint32_t* const plain = PixelsOf(*s);
    // A packed source row is unpacked once and reused while several destination rows map to it, as
    // when enlarging.
    int32_t unpacked = -1; // the source row in row_
    for (int32_t dy = y0; dy < y1; ++dy) {
        // 64-bit products keep large offsets from overflowing. With h = 20 and sh = 10,
        // destination row y + 7 reads source row sy + 7 * 10 / 20 = sy + 3.
        const int32_t py = sy + static_cast<int32_t>(static_cast<int64_t>(dy - y) * sh / h);
        if (py < 0 || py >= s->height) continue;
        const uint32_t* source = nullptr;
        if (s->Packed()) {
            if (py != unpacked) {
                row_.resize(static_cast<size_t>(s->width));
                UnpackRow(*s, py, row_.data());
                unpacked = py;
            }
            source = row_.data();
        } else {
            source = plain + static_cast<size_t>(py) * s->width;
        }
        for (int32_t dx = x0; dx < x1; ++dx) {
            const int32_t px = sx + static_cast<int32_t>(static_cast<int64_t>(dx - x) * sw / w);
            if (px < 0 || px >= s->width) continue;
            const uint32_t c = source[px];
            if (s->keyed && c == s->key) continue;
            uint32_t& to = target[static_cast<size_t>(dy) * d->width + dx];
            to = mix ? MixPixel(to, c, mix) : c;
        }
    }
}
