#pragma once
// How the music and the six wave slots add up in the sound output: the waves' level beside the
// music, and the limiter that keeps the sum inside full scale. The mixer adds in floats, so a
// sum beyond full scale is neither wrapped nor cut; the limiter turns it down instead. No SDL in
// here, so the tools and the tests use the same numbers.
#include <cstdint>

namespace kvsdl {

inline constexpr int kMixerFullVolume = 128; // SDL_mixer's MIX_MAX_VOLUME

// The wave library's volume 0..100 on the mixer's 0..kMixerFullVolume scale; out-of-range values
// are clamped.
int MixerVolume(int32_t volume);

// Every wave plays at this share of its slot's volume (-3.6 dB). The waves peak at -3 dBFS and the
// music lies at -17 LUFS: this way the loudest 400 ms of an enemy's destruction, the most frequent
// sound, lie about 2 LU over the music, the large explosions and the alarm higher, and the music
// still carries under a burst of kills.
inline constexpr int kWaveChunkVolume = 85;

// The factor a wave's samples are played at, at the slot volume `volume` (0..100).
double WaveGain(int32_t volume);

// A peak limiter on the finished mix, linked over the channels so the stereo picture stays. It
// turns the gain down at once when a frame would pass the ceiling (so no sample ever does), holds
// it briefly and lets it back up smoothly; below the ceiling the sound passes untouched.
class OutputLimiter {
  public:
    static constexpr float kCeiling = 0.944f; // -0.5 dBFS
    static constexpr double kHoldSeconds = 0.02;
    static constexpr double kReleaseSeconds = 0.15; // time constant back to full gain

    // `ceiling` below kCeiling leaves room for what a lossy encoding adds to the peaks.
    OutputLimiter(int rate, int channels, float ceiling = kCeiling);
    // Limits `frames` interleaved frames in place.
    void Process(float* samples, int frames);
    double Gain() const { return gain_; }

  private:
    int channels_;
    float ceiling_;
    int holdFrames_;
    double release_;    // share of the distance to full gain regained each frame
    double gain_ = 1.0; // in double: float steps would stall just short of 1
    int held_ = 0;
};

} // namespace kvsdl
