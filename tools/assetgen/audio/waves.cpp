// The six sound effects, synthesised from oscillators, filtered noise and envelopes. The noise
// comes from our own fixed-seed generator, so every build writes the same bytes.
#include "audio/audio.h"
#include "audio/output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace assetgen {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.70794578; // -3 dBFS: loud, with headroom for the mixer
constexpr double kFadeIn = 0.002;    // seconds; long enough to avoid a click, short enough
constexpr double kFadeOut = 0.025;   // to keep the attack sharp

using Samples = std::vector<double>;

// xorshift32: tiny, fast and the same everywhere.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 2147483648.0 - 1.0;
    }

  private:
    uint32_t state_;
};

// Zero-delay-feedback state-variable filter: stays stable while its cutoff sweeps fast.
class Filter {
  public:
    struct Out {
        double low, band, high;
    };
    Out Run(double x, double cutoff, double q) {
        const double g = std::tan(kPi * std::clamp(cutoff, 10.0, kRate * 0.45) / kRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }

  private:
    double ic1_ = 0, ic2_ = 0;
};

// Phase-accumulating oscillator, so frequency sweeps stay smooth.
class Osc {
  public:
    double Sine(double freq) {
        const double v = std::sin(2 * kPi * phase_);
        Advance(freq);
        return v;
    }
    // Band-limited square from its first odd harmonics.
    double Square(double freq, int harmonics) {
        double v = 0;
        for (int k = 1; k <= 2 * harmonics - 1; k += 2)
            if (freq * k < kRate * 0.45) v += std::sin(2 * kPi * phase_ * k) / k;
        Advance(freq);
        return v * 4 / kPi;
    }

  private:
    void Advance(double freq) {
        phase_ += freq / kRate;
        phase_ -= std::floor(phase_);
    }
    double phase_ = 0;
};

// Exponential glide from a to b over the span [0, span] seconds.
double Glide(double a, double b, double t, double span) {
    return a * std::pow(b / a, std::clamp(t / span, 0.0, 1.0));
}

// Raised-cosine rise: no corner at its start or end, so no click.
double Attack(double t, double time) {
    return t < time ? 0.5 - 0.5 * std::cos(kPi * t / time) : 1.0;
}

Samples Render(double seconds, const std::function<double(double)>& voice) {
    const auto n = static_cast<size_t>(std::lround(seconds * kRate));
    Samples s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = voice(static_cast<double>(i) / kRate);
    return s;
}

// Removes any DC offset, fades both ends to silence and sets the peak level.
std::vector<int16_t> Finish(Samples s) {
    double mean = 0;
    for (double v : s)
        mean += v;
    mean /= static_cast<double>(s.size());
    const auto fadeIn = static_cast<size_t>(kFadeIn * kRate);
    const auto fadeOut = static_cast<size_t>(kFadeOut * kRate);
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        s[i] -= mean;
        if (i < fadeIn) s[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / fadeIn);
        const size_t fromEnd = n - 1 - i;
        if (fromEnd < fadeOut)
            s[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(fromEnd) / fadeOut);
    }
    double peak = 0;
    for (double v : s)
        peak = std::max(peak, std::fabs(v));
    const double gain = peak > 0 ? kPeak / peak : 0;
    std::vector<int16_t> pcm(n);
    for (size_t i = 0; i < n; ++i)
        pcm[i] = static_cast<int16_t>(std::lround(s[i] * gain * 32767.0));
    return pcm;
}

// 00: an enemy destroyed. A short crunchy burst: coarsening sample-and-hold noise through a
// closing filter over a falling thump.
Samples SmallExplosion() {
    Noise noise(0x00C0FFEE);
    Filter filter;
    Osc thump;
    double held = 0;
    int hold = 0;
    return Render(0.30, [&](double t) {
        const int period = 1 + static_cast<int>(t * 22); // the grain gets coarser as it dies
        if (hold-- <= 0) {
            held = noise.Next();
            hold = period;
        }
        const double body = filter.Run(held, Glide(7000, 350, t, 0.3), 0.9).low;
        const double boom = thump.Sine(Glide(170, 45, t, 0.2)) * std::exp(-t / 0.05);
        const double env = Attack(t, 0.001) * std::exp(-t / 0.075);
        return std::tanh(2.2 * (0.9 * body * env + 0.8 * boom));
    });
}

// 01: a large explosion. A deep rumble of closing low-passed noise with a sub-bass drop,
// turbulence and early crackle.
Samples LargeExplosion() {
    Noise noise(0x0B1A57ED);
    Noise crackleNoise(0x00C4AC1E);
    Filter body, turbulence, crackleBand;
    Osc sub;
    return Render(1.20, [&](double t) {
        const double rumble = body.Run(noise.Next(), Glide(2200, 110, t, 1.1), 0.7).low;
        const double wobble =
            0.65 + 0.35 * std::clamp(turbulence.Run(noise.Next(), 6, 0.7).low * 25, -1.0, 1.0);
        const double drop = sub.Sine(Glide(75, 28, t, 1.0)) * std::exp(-t / 0.35);
        double crackle = 0;
        if (t < 0.6 && crackleNoise.Next() > 0.992) crackle = crackleNoise.Next() * 2;
        crackle = crackleBand.Run(crackle, 2600, 1.5).band * std::exp(-t / 0.18);
        const double env = Attack(t, 0.004) * (0.25 * std::exp(-t / 0.06) + std::exp(-t / 0.42));
        return std::tanh(1.8 * (1.4 * rumble * wobble * env + 0.9 * drop + 0.5 * crackle));
    });
}

// 02: a stage event. Two rising alarm whoops of a square tone.
Samples AlarmCue() {
    Osc tone;
    return Render(0.60, [&](double t) {
        const double cycle = 0.30;
        const double u = std::fmod(t, cycle);
        const double freq = Glide(540, 1080, u, cycle * 0.85);
        double gate = Attack(u, 0.008);
        if (u > cycle - 0.03) gate *= (cycle - u) / 0.03; // a short gap between the whoops
        const double vibrato = 1.0 + 0.01 * std::sin(2 * kPi * 30 * t);
        const double warble = 0.7 + 0.3 * std::sin(2 * kPi * 15 * t);
        return 0.6 * tone.Square(freq * vibrato, 3) * gate * warble;
    });
}

// 03: the engine flame lights. A swelling whoosh of swept band-passed noise over a
// fluttering low roar, with a soft ignition pop.
Samples EngineIgnition() {
    Noise noise(0x0F1A4E5);
    Filter whooshBand, roarLow;
    Osc pop;
    return Render(0.80, [&](double t) {
        const double centre =
            t < 0.25 ? Glide(250, 2600, t, 0.25) : Glide(2600, 800, t - 0.25, 0.55);
        const double whoosh = whooshBand.Run(noise.Next(), centre, 1.3).band;
        const double flutter = 0.6 + 0.4 * std::sin(2 * kPi * 27 * t);
        const double roar = roarLow.Run(noise.Next(), 320, 0.8).low * flutter;
        const double ignite = pop.Sine(Glide(110, 50, t, 0.08)) * std::exp(-t / 0.03);
        const double swell = std::min(1.0, t / 0.12);
        const double tail = t < 0.40 ? 1.0 : std::exp(-(t - 0.40) / 0.14);
        return (1.1 * whoosh + 2.2 * roar) * swell * tail + 0.7 * ignite;
    });
}

// 04: the ship is hit. Inharmonic metal partials, ring-modulated and overdriven, after a
// sharp noise click.
Samples ShipHit() {
    static constexpr double kPartials[][3] = {
        // frequency Hz, level, decay seconds
        {523, 1.0, 0.12},  {1187, 0.8, 0.09}, {1712, 0.7, 0.07},
        {2459, 0.5, 0.05}, {3301, 0.4, 0.04}, {4420, 0.3, 0.03},
    };
    Noise noise(0x0D4A6E);
    Filter clickHigh;
    Osc partials[6];
    Osc ring;
    return Render(0.30, [&](double t) {
        double metal = 0;
        for (int i = 0; i < 6; ++i)
            metal += kPartials[i][1] * partials[i].Sine(kPartials[i][0]) *
                     std::exp(-t / kPartials[i][2]);
        metal *= 0.55 + 0.45 * ring.Sine(173);
        const double click = clickHigh.Run(noise.Next(), 3000, 0.7).high * std::exp(-t / 0.006);
        return std::tanh(2.8 * (0.5 * metal + 1.2 * click)) * std::exp(-t / 0.12);
    });
}

// 05: the shield is restored. A rising arpeggio of bright bells over a gliding shimmer.
Samples ShieldRestore() {
    static constexpr double kNotes[] = {1046.50, 1318.51, 1567.98, 2093.00, 2637.02};
    Osc bells[5][3];
    Osc shimmer;
    return Render(0.80, [&](double t) {
        double v = 0;
        for (int i = 0; i < 5; ++i) {
            const double start = 0.075 * i;
            // Every oscillator runs from the start so its phase is continuous at the entry.
            const double f = kNotes[i];
            const double tone = bells[i][0].Sine(f) + 0.35 * bells[i][1].Sine(2 * f) +
                                0.18 * bells[i][2].Sine(3.01 * f);
            if (t >= start) {
                const double u = t - start;
                v += tone * Attack(u, 0.005) * std::exp(-u / 0.22);
            }
        }
        const double glide =
            shimmer.Sine(Glide(700, 2800, t, 0.6) * (1 + 0.01 * std::sin(2 * kPi * 9 * t)));
        const double shimmerEnv = std::sin(kPi * std::clamp(t / 0.8, 0.0, 1.0));
        return 0.5 * v + 0.25 * glide * shimmerEnv;
    });
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm) {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    const auto dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int16_t s : pcm)
        put16(static_cast<uint16_t>(s));
    return out;
}

} // namespace

void WriteWaves(const std::filesystem::path& outDir) {
    const std::filesystem::path dir = outDir / "wav";
    audio_out::MakeFolder(dir);
    const struct {
        const char* fileName;
        Samples (*synthesise)();
    } kEffects[] = {
        {"00.wav", SmallExplosion}, {"01.wav", LargeExplosion}, {"02.wav", AlarmCue},
        {"03.wav", EngineIgnition}, {"04.wav", ShipHit},        {"05.wav", ShieldRestore},
    };
    for (const auto& effect : kEffects)
        audio_out::WriteBytes(dir / effect.fileName, EncodeWav(Finish(effect.synthesise())));
}

} // namespace assetgen
