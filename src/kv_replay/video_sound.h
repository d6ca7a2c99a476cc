#pragma once
// The sound track of a replay's video, rendered offline frame by frame: the music on one
// synthesizer with the game's settings and soundfont, the six wave slots, added up and limited
// as the game's output mix does. It follows the sound library's calls the game made, as the
// headless platform logs them, so pieces start, stop and fade on the game's frames and every
// wave starts at the first sample of the frame that played it.
#include "platform/headless/headless.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvvideo {

inline constexpr int kSoundRate = 48000;              // both codecs take it
inline constexpr int kFrameSamples = kSoundRate / 40; // one game frame: 1200
// The limiter's ceiling for a video's mix, -2 dBTP (true peak, between the samples too): the
// encoder's rounding (AAC at 256 kb/s) adds a little, and the encoded sound must stay at -1 dBTP
// or below.
inline constexpr float kVideoCeiling = 0.794f;

// A sound the video cannot be made without (the soundfont, a wave file).
struct SoundError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A wave file as 48 kHz stereo floats. Throws SoundError naming the file when it cannot be read.
std::vector<float> ReadWaveFile(const std::string& path);

class VideoSound {
  public:
    // `soundFont`: the player's choice; the usual places are tried after it.
    VideoSound(bool music, bool effects, const std::string& soundFont);
    ~VideoSound();
    VideoSound(const VideoSound&) = delete;
    VideoSound& operator=(const VideoSound&) = delete;

    // A call of the sound library, made during the frame rendered next.
    void Take(const headless::SoundCall& call);
    // Renders the next frame's kFrameSamples stereo frames and appends to `out` (interleaved)
    // those the limiter has done with: it looks a little ahead, so the first frame gives
    // TruePeakLimiter::kDelay fewer, and Finish the rest. Every sample keeps its place in time.
    void RenderFrame(std::vector<float>& out);
    // After the last frame: the frames the limiter still holds.
    void Finish(std::vector<float>& out);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kvvideo
