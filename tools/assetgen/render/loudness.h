#pragma once
// Loudness after EBU R128 (ITU-R BS.1770 K-weighting and gating), by libebur128.
#include <cstddef>

namespace assetgen::loudness {

// Where every piece of music lies as the game plays it: one integrated loudness for all, and
// peaks clear of full scale, so nothing clips even before the sound effects add up.
inline constexpr double kTargetLufs = -17.0;
inline constexpr double kWindowLu = 1.0;       // every piece within target ± this
inline constexpr double kPeakLimitDbfs = -1.0; // sample peak at most this

struct Measure {
    double integratedLufs = 0;   // -HUGE_VAL for silence
    double rangeLu = 0;          // loudness range (LRA)
    double peakDbfs = 0;         // sample peak, 0 dBFS = 1.0
    double maxMomentaryLufs = 0; // loudest 400 ms window
};

// Measures `frames` interleaved stereo frames at `rate` frames a second.
Measure MeasureStereo(const float* stereo, size_t frames, int rate);

} // namespace assetgen::loudness
