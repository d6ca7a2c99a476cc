#pragma once
// The clear and the copies of one frame onto the back buffer, held until the frame is shown. A
// frame that begins with a clear and makes the same calls as the last one but for a few (the
// menus' stars over a still title) is drawn only where those calls draw, now or last frame, and
// only there need the window be given the picture again. Any other frame is drawn whole. Either
// way every pixel comes out as drawing the calls in order over the whole buffer gives.
#include "platform/common/picture_area.h"
#include "platform/common/software_surfaces.h"

#include <cstdint>
#include <vector>

class FrameDrawing {
  public:
    explicit FrameDrawing(SoftwareSurfaces& surfaces) : surfaces_(surfaces) {}

    // The back buffer's clear, and a copy from sheet `src` onto it.
    void Clear();
    void BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, int32_t src, int32_t sx, int32_t sy,
                int32_t opacity = 0);
    // Draws the calls held, over the whole buffer. Called before the back buffer is drawn or a
    // sheet is changed by any other means: the frame and the next are then drawn whole.
    void DrawHeld();
    // Forgets the calls and the last frame (the buffers were made anew or closed).
    void Reset();

    // Draws the frame. True when the picture can differ from the last frame's only within
    // Changed() (which is empty when nothing changed); false when it may differ anywhere.
    bool Finish();
    const std::vector<PictureArea>& Changed() const { return changed_; }

    static constexpr int32_t kTile = 16; // the grain of the changed areas

  private:
    struct Call {
        int32_t x, y, w, h, src, sx, sy; // src 0: the clear
        int32_t opacity = 0;             // SoftwareSurfaces::BitBlt's
        bool operator==(const Call&) const = default;
    };
    void Draw(const Call& call) const;
    void DrawWithin(const Call& call, const PictureArea& area) const;
    void Mark(const Call& call);

    SoftwareSurfaces& surfaces_;
    std::vector<Call> calls_, last_;
    // The back buffer holds exactly what last_ draws over a cleared buffer.
    bool lastHolds_ = false;
    bool drawnWhole_ = false; // this frame's calls were drawn before Finish
    std::vector<uint8_t> tiles_;
    std::vector<PictureArea> changed_;
    TileAreas areas_;
};
