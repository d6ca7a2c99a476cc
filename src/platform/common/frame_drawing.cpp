/*
 * Holds one frame's drawing calls and draws them onto the back buffer, either whole or only inside
 * tiles where they differ from last frame's calls. Clear and BitBlt only record. DrawHeld and
 * Finish do the drawing. last_ and lastHolds_ carry the previous frame so Finish can compare call
 * by call. Mark fills tiles_, and areas_ turns the marked tiles into the rectangles Changed()
 * returns.
 */
#include "frame_drawing.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kColumns = kWidth / FrameDrawing::kTile, kRows = kHeight / FrameDrawing::kTile;

} // namespace

void FrameDrawing::Clear() {
    // The clear is stored as a whole-screen call with src 0; Draw, DrawWithin and Finish all tell
    // it from a copy by that.
    calls_.push_back({0, 0, kWidth, kHeight, 0, 0, 0});
}

void FrameDrawing::BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, int32_t src, int32_t sx,
                          int32_t sy, int32_t opacity) {
    // A copy from the back buffer onto itself draws nothing.
    if (src == 0 || w <= 0 || h <= 0) return;
    calls_.push_back({x, y, w, h, src, sx, sy, opacity});
}

void FrameDrawing::Draw(const Call& call) const {
    if (call.src == 0)
        surfaces_.Clear();
    else
        surfaces_.BitBlt(0, call.x, call.y, call.w, call.h, call.src, call.sx, call.sy,
                         call.opacity);
}

// The part of the call inside the area, drawn from the same place of the sheet: a copy (mixed or
// not) moves each pixel on its own, so its pieces together give the pixels of the whole.
void FrameDrawing::DrawWithin(const Call& call, const PictureArea& area) const {
    // The rectangle is the overlap of call and area, worked out in int64 so x + w cannot overflow.
    const int64_t left = std::max<int64_t>(call.x, area.x);
    const int64_t top = std::max<int64_t>(call.y, area.y);
    const int64_t right = std::min<int64_t>(int64_t{call.x} + call.w, area.x + area.width);
    const int64_t bottom = std::min<int64_t>(int64_t{call.y} + call.h, area.y + area.height);
    if (left >= right || top >= bottom) return;
    if (call.src == 0) {
        uint32_t* back = surfaces_.BackPixels();
        for (int64_t row = top; row < bottom; ++row)
            std::fill_n(back + row * SoftwareSurfaces::kBackWidth + left, right - left, 0u);
        return;
    }
    // The sheet position moves as far as the clipped edge did: x 10 and sx 100 clipped to an area
    // at x 32 reads from sx 122.
    surfaces_.BitBlt(0, static_cast<int32_t>(left), static_cast<int32_t>(top),
                     static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top),
                     call.src, static_cast<int32_t>(call.sx + (left - call.x)),
                     static_cast<int32_t>(call.sy + (top - call.y)), call.opacity);
}

void FrameDrawing::DrawHeld() {
    for (const Call& call : calls_)
        Draw(call);
    calls_.clear();
    drawnWhole_ = true;
    lastHolds_ = false;
}

void FrameDrawing::Reset() {
    calls_.clear();
    last_.clear();
    lastHolds_ = false;
    drawnWhole_ = false;
    changed_.clear();
}

void FrameDrawing::Mark(const Call& call) {
    // Every 16-pixel tile the call touches, even in part, is marked after clamping to 640 x 480: x
    // 10 with w 30 covers pixels 10 to 39 and marks columns 0 to 2.
    const int32_t left = std::clamp<int64_t>(call.x, 0, kWidth) / kTile;
    const int32_t top = std::clamp<int64_t>(call.y, 0, kHeight) / kTile;
    const int64_t right = std::clamp<int64_t>(int64_t{call.x} + call.w, 0, kWidth);
    const int64_t bottom = std::clamp<int64_t>(int64_t{call.y} + call.h, 0, kHeight);
    const auto last = [](int64_t end) { return static_cast<int32_t>((end + kTile - 1) / kTile); };
    for (int32_t row = top; row < last(bottom); ++row)
        for (int32_t column = left; column < last(right); ++column)
            tiles_[static_cast<size_t>(row * kColumns + column)] = 1;
}

bool FrameDrawing::Finish() {
    changed_.clear();
    if (calls_.empty() && !drawnWhole_) return true; // nothing drawn: nothing changed
    const bool startsClear = !calls_.empty() && calls_[0].src == 0;
    // Partial drawing needs four things: no DrawHeld this frame, a back buffer holding last frame,
    // a frame that starts with a clear, and the same number of calls.
    bool partial = !drawnWhole_ && lastHolds_ && startsClear && calls_.size() == last_.size();
    if (partial) {
        tiles_.assign(static_cast<size_t>(kColumns * kRows), 0);
        for (size_t i = 0; i < calls_.size() && partial; ++i) {
            if (calls_[i] == last_[i]) continue;
            // Both rectangles are marked, since where the old call drew must be redrawn without
            // it. A changed clear sends the frame whole.
            if (calls_[i].src == 0 || last_[i].src == 0) partial = false;
            Mark(last_[i]);
            Mark(calls_[i]);
        }
        // Past half the picture, drawing it whole costs less.
        if (partial && std::count(tiles_.begin(), tiles_.end(), 1) * 2 > kColumns * kRows)
            partial = false;
    }
    if (partial) {
        areas_.Collect(tiles_.data(), kColumns, kRows, kTile, changed_);
        for (const PictureArea& area : changed_)
            for (const Call& call : calls_)
                DrawWithin(call, area);
    } else {
        for (const Call& call : calls_)
            Draw(call);
    }
    // After DrawHeld, calls_ holds only the frame's tail, so the buffer is not what calls_ draws
    // over a clear.
    lastHolds_ = !drawnWhole_ && startsClear;
    // The swap keeps both vectors' storage for reuse.
    std::swap(last_, calls_);
    calls_.clear();
    drawnWhole_ = false;
    return partial;
}
