#pragma once
// Opt-in timing of the picture's way to the window, for the benchmarks: with KV_FRAME_COST set in
// the environment, the main thread times the drawing (the frame's clear and copies, held until it
// is shown, and the other draw calls), the copy to the window and the present of every frame shown
// in its processor time, and every kFramesPerReport frames writes one line to standard error with
// the median of each (microseconds), the main thread's processor time per frame, the share of
// frames drawn only where they changed, the bytes of the pictures it holds and the median and
// 99th percentile of the wall time from one present to the next. Off, each hook costs one test
// of a flag.
#include <cstddef>
#include <cstdint>

namespace kvsdl {

enum class FramePhase { kDraw, kCopy, kPresent, kCount };

constexpr int kFramesPerReport = 200;

bool FrameCostOn();

// Times its own life into `phase` of the frame being made.
class PhaseTimer {
  public:
    explicit PhaseTimer(FramePhase phase);
    ~PhaseTimer();
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

  private:
    FramePhase phase_;
    int64_t start_ = -1;
};

// The picture memory the display holds, reported with the timings.
struct PictureBytes {
    size_t backBuffer = 0;
    size_t sheets = 0;
    int sheetCount = 0;
    size_t texture = 0; // the screen texture, where there is one
    // The software renderer's window surface (shared with the X server where it can be).
    size_t windowSurface = 0;
};

// Counts the frame being shown as drawn and shown only where it changed.
void NoteFrameInPart();

// Closes the frame just shown (its phases and the processor time since the last one).
void EndFrameCost(const PictureBytes& bytes);

} // namespace kvsdl
