#include "kv_replay/video_limiter.h"

#include <algorithm>
#include <cmath>

namespace kvvideo {

TruePeakLimiter::TruePeakLimiter(int rate, float ceiling)
    : ceiling_(ceiling), release_(1.0 - std::exp(-1.0 / (kReleaseSeconds * rate))) {
    // Hann-windowed sinc, each phase scaled to a gain of exactly 1.
    for (int p = 0; p < 3; ++p) {
        const double frac = (p + 1) / 4.0;
        double sum = 0, absSum = 0;
        for (int t = 0; t < 2 * kHalfTaps; ++t) {
            const double x = (t - (kHalfTaps - 1)) - frac; // tap t weighs sample m + t - 7
            const double sinc = std::sin(M_PI * x) / (M_PI * x);
            const double w = 0.5 + 0.5 * std::cos(M_PI * x / kHalfTaps);
            taps_[p][t] = sinc * w;
            sum += taps_[p][t];
        }
        for (double& tap : taps_[p]) {
            tap /= sum;
            absSum += std::fabs(tap);
        }
        filterNorm_ = std::max(filterNorm_, absSum);
    }
}

void TruePeakLimiter::Take(float left, float right, std::vector<float>& out) {
    // A sample that is not a number is silence here, never noise let through.
    if (!std::isfinite(left)) left = 0.0f;
    if (!std::isfinite(right)) right = 0.0f;
    const long long n = taken_++;
    x_[static_cast<size_t>(2 * (n & (kRing - 1)))] = left;
    x_[static_cast<size_t>(2 * (n & (kRing - 1)) + 1)] = right;

    loudest_.Put(
        n, std::max(std::fabs(static_cast<double>(left)), std::fabs(static_cast<double>(right))),
        [](double earlier, double later) { return earlier > later; });
    loudest_.DropBefore(n - (2 * kHalfTaps - 1));

    // The peak of the span from sample m to m + 1, now that the interpolator sees far enough.
    const long long m = n - kHalfTaps;
    if (m < 0) return;
    double peak = 0;
    for (int c = 0; c < 2; ++c)
        peak = std::max(peak, static_cast<double>(std::fabs(At(m, c))));
    // The largest sample the interpolator sees for this span (those before the first are 0).
    const double around = loudest_.Best(0.0);
    // Between the samples the wave can pass them only by what the taps add up to: most spans are
    // far below the ceiling and need no interpolation.
    if (around * filterNorm_ > ceiling_)
        for (int c = 0; c < 2; ++c)
            for (const auto& phase : taps_) {
                double v = 0;
                for (int t = 0; t < 2 * kHalfTaps; ++t)
                    v += phase[t] * At(m + t - (kHalfTaps - 1), c);
                peak = std::max(peak, std::fabs(v));
            }
    // The samples on both sides of a span carry its peak.
    const double worst = std::max(peak, lastPeak_);
    lastPeak_ = peak;
    needs_.Put(m, worst > ceiling_ ? ceiling_ / worst : 1.0,
               [](double earlier, double later) { return earlier < later; });

    // The gain held at sample j is the least any sample of the next kLookahead needs, then let
    // back up slowly; the gain used is the mean of the last kLookahead held ones. Every one of
    // those covers sample j, so the gain at j is never more than j needs, and it falls as a ramp.
    const long long j = m - (kLookahead - 1);
    // From a span before the first sample on, so that a sound loud from its first sample is
    // ramped down from the start too (the samples before it are silence).
    if (j < -(kLookahead - 1)) return;
    needs_.DropBefore(std::max(j, 0LL));
    const double least = std::min(1.0, needs_.Best(1.0));
    const double held = std::min(least, lastHeld_ + (1.0 - lastHeld_) * release_);
    lastHeld_ = held;
    // The ring still holds 1 where a held gain before the first span would lie.
    sum_ += held - held_[static_cast<size_t>((j - kLookahead) & (kRing - 1))];
    held_[static_cast<size_t>(j & (kRing - 1))] = held;
    if (j < 0) return;
    const double gain = std::min(1.0, sum_ / kLookahead);
    lastGain_ = gain;
    out.push_back(static_cast<float>(At(j, 0) * gain));
    out.push_back(static_cast<float>(At(j, 1) * gain));
}

void TruePeakLimiter::Process(const float* in, int frames, std::vector<float>& out) {
    for (int i = 0; i < frames; ++i)
        Take(in[2 * i], in[2 * i + 1], out);
}

void TruePeakLimiter::Flush(std::vector<float>& out) {
    for (int i = 0; i < kDelay; ++i)
        Take(0.0f, 0.0f, out);
}

} // namespace kvvideo
