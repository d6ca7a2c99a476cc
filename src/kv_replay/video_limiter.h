#pragma once
// The limiter of a video's sound track. The game's own output limiter (platform/sdl/output_mix)
// answers at once, sample by sample, and so bends the wave where it bites: after a lossy encoding
// and between the samples such a bend peaks higher than the ceiling. This one looks ahead: it
// measures the true peak (the wave four times oversampled, as loudness meters do) and lowers the
// gain smoothly over a short span before each peak that would pass the ceiling, and lets it back
// up slowly, so the wave keeps its shape and the encoder adds little.
#include <cstddef>
#include <vector>

namespace kvvideo {

class TruePeakLimiter {
  public:
    static constexpr int kHalfTaps = 16;  // of the interpolator: 32 taps a phase
    static constexpr int kLookahead = 64; // samples the gain takes to fall: 1.3 ms at 48 kHz
    static constexpr int kDelay = kHalfTaps + kLookahead - 1; // what comes out lags by this much
    static constexpr double kReleaseSeconds = 0.15;           // time constant back to full gain

    // Interleaved stereo at `rate`, its true peaks kept at `ceiling` (linear) or below.
    TruePeakLimiter(int rate, float ceiling);
    // Takes `frames` stereo frames and appends to `out` the frames that are ready: kDelay fewer in
    // all than were taken, until Flush gives the rest.
    void Process(const float* in, int frames, std::vector<float>& out);
    // Appends the last kDelay frames.
    void Flush(std::vector<float>& out);
    double Gain() const { return lastGain_; }

  private:
    static constexpr int kRing = 256; // a power of two above kDelay + kHalfTaps
    void Take(float left, float right, std::vector<float>& out);
    float At(long long i, int channel) const {
        return x_[static_cast<std::size_t>(2 * (i & (kRing - 1)) + channel)];
    }

    float ceiling_;
    double release_;
    double filterNorm_ =
        1; // the largest sum of |taps| of a phase: bounds what lies between samples
    double taps_[3][2 * kHalfTaps]{}; // the phases at 1/4, 2/4, 3/4 between two samples
    std::vector<float> x_ = std::vector<float>(2 * kRing, 0.0f);
    // The largest of the last 2 * kHalfTaps samples and the least gain the last kLookahead spans
    // need, kept as queues of candidates (index, value) in order, the best first: each sample is
    // put in and taken out once, whatever the windows' lengths.
    struct Window {
        static constexpr int kSize = 128; // a power of two above both windows
        long long index[kSize]{};
        double value[kSize]{};
        long long head = 0, tail = 0;
        // `better(a, b)`: a candidate of value a hides every earlier one of value b.
        template <class Better> void Put(long long i, double v, Better better) {
            while (tail > head && !better(value[(tail - 1) & (kSize - 1)], v))
                --tail;
            index[tail & (kSize - 1)] = i;
            value[tail & (kSize - 1)] = v;
            ++tail;
        }
        void DropBefore(long long first) {
            while (tail > head && index[head & (kSize - 1)] < first)
                ++head;
        }
        double Best(double none) const { return tail > head ? value[head & (kSize - 1)] : none; }
    };
    Window loudest_;                                             // of max(|left|, |right|)
    Window needs_;                                               // of the gain each span needs
    std::vector<double> held_ = std::vector<double>(kRing, 1.0); // after the hold and release
    long long taken_ = 0;
    double lastPeak_ = 0;     // of the span between the sample before and this one
    double sum_ = kLookahead; // of the last kLookahead held gains
    double lastHeld_ = 1.0;
    double lastGain_ = 1.0;
};

} // namespace kvvideo
