#include "output_mix.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kvsdl {

int MixerVolume(int32_t volume) {
    return std::clamp(volume, 0, 100) * kMixerFullVolume / 100;
}

double WaveGain(int32_t volume) {
    return static_cast<double>(MixerVolume(volume)) * kWaveChunkVolume /
           (kMixerFullVolume * kMixerFullVolume);
}

OutputLimiter::OutputLimiter(int rate, int channels, float ceiling)
    : channels_(std::max(channels, 1)), ceiling_(ceiling),
      holdFrames_(static_cast<int>(kHoldSeconds * rate)),
      release_(1.0 - std::exp(-1.0 / (kReleaseSeconds * rate))) {}

void OutputLimiter::Process(float* samples, int frames) {
    // At full gain a block inside the ceiling passes untouched: one quick look over it spares
    // the frame-by-frame work that almost every block of the game's sound would do for nothing.
    if (gain_ == 1.0 && held_ == 0) {
        bool inside = true;
        const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(frames) * channels_;
        for (std::ptrdiff_t i = 0; i < count; ++i)
            inside &= std::fabs(samples[i]) <= ceiling_; // false for a non-finite sample too
        if (inside) return;
    }
    for (int i = 0; i < frames; ++i) {
        float* frame = samples + static_cast<std::ptrdiff_t>(i) * channels_;
        float peak = 0.0f;
        bool finite = true;
        for (int c = 0; c < channels_; ++c) {
            finite = finite && std::isfinite(frame[c]);
            peak = std::max(peak, std::fabs(frame[c]));
        }
        // A frame with a non-finite sample is silenced rather than let through to the device.
        if (!finite) {
            std::fill(frame, frame + channels_, 0.0f);
            continue;
        }
        const double needed = peak > ceiling_ ? ceiling_ / static_cast<double>(peak) : 1.0;
        if (needed < gain_) {
            gain_ = needed;
            held_ = holdFrames_;
        } else if (held_ > 0) {
            --held_;
        } else {
            gain_ = std::min(needed, gain_ + (1.0 - gain_) * release_);
            if (gain_ > 0.9999 && needed == 1.0) gain_ = 1.0; // the last hair: back to exact
        }
        if (gain_ < 1.0) {
            const auto gain = static_cast<float>(gain_);
            for (int c = 0; c < channels_; ++c)
                frame[c] = std::clamp(frame[c] * gain, -ceiling_, ceiling_);
        }
    }
}

} // namespace kvsdl
