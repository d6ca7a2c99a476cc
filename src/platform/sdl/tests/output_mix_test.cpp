#include "output_mix.h"

#include <gtest/gtest.h>

#include <SDL_audio.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

double Sine(double hz, int frame) {
    return std::sin(2 * kPi * hz * frame / kRate);
}

// A wave as the game plays it: peaks of -3 dBFS at the slot volume 92, a decaying burst.
double Wave(double hz, int frame, int start) {
    if (frame < start) return 0;
    const double t = static_cast<double>(frame - start) / kRate;
    return 0.708 * kvsdl::WaveGain(92) * Sine(hz, frame - start) * std::exp(-t / 0.15);
}

// The music at its loudest (-1 dBFS peaks).
double Music(int frame) {
    return 0.891 * Sine(110, frame);
}

// The premise of the limiter: in floats the mixer adds beyond full scale instead of cutting.
TEST(OutputMixTest, TheMixerAddsFloatsBeyondFullScale) {
    float mix[2] = {0.8f, -0.9f};
    const float wave[2] = {0.7f, -0.6f};
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(mix), reinterpret_cast<const Uint8*>(wave),
                       AUDIO_F32SYS, sizeof mix, SDL_MIX_MAXVOLUME);
    EXPECT_FLOAT_EQ(mix[0], 1.5f);
    EXPECT_FLOAT_EQ(mix[1], -1.5f);
}

TEST(OutputMixTest, LimiterKeepsEveryMixInsideFullScaleWithoutChangingItsShape) {
    const float ceiling = kvsdl::OutputLimiter::kCeiling;
    const struct {
        const char* name;
        int channels;
        int frames;
        std::function<double(int frame, int channel)> signal;
        bool limited;   // the mix passes the ceiling somewhere
        int quietAfter; // from this frame on the mix passes untouched
    } cases[] = {
        {"the music alone", 2, kRate, [](int f, int) { return Music(f); }, false, 0},
        {"six waves at once over the music", 2, kRate * 5 / 2,
         [](int f, int c) {
             double sum = Music(f);
             for (int w = 0; w < 6; ++w)
                 sum += Wave(300 + 170 * w + 40 * c, f, 2000 + 900 * w);
             // The burst is over after half a second; the music plays on softly.
             return f < kRate / 2 ? sum : 0.3 * Music(f);
         },
         true, kRate * 2},
        {"one side loud, the other soft", 2, kRate / 2,
         [](int f, int c) { return (c == 0 ? 3.0 : 0.25) * Sine(220, f); }, true, kRate / 2},
        {"a sudden step to twice full scale", 1, kRate * 2,
         [](int f, int) { return f < kRate / 4 ? 2.0 * Sine(60, f) : 0.5 * Sine(60, f); }, true,
         kRate * 7 / 4},
        {"six output channels", 6, kRate / 4,
         [](int f, int c) { return (1.0 + 0.4 * c) * Sine(440, f); }, true, kRate / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> in(static_cast<size_t>(c.frames * c.channels));
        for (int f = 0; f < c.frames; ++f)
            for (int ch = 0; ch < c.channels; ++ch)
                in[static_cast<size_t>(f * c.channels + ch)] = static_cast<float>(c.signal(f, ch));
        std::vector<float> out = in;
        kvsdl::OutputLimiter limiter(kRate, c.channels);
        // In blocks as the mixer hands them over; the limiter carries its state across.
        for (int at = 0; at < c.frames; at += 1024)
            limiter.Process(out.data() + static_cast<size_t>(at * c.channels),
                            std::min(1024, c.frames - at));

        bool touched = false;
        for (int f = 0; f < c.frames; ++f) {
            const float* x = &in[static_cast<size_t>(f * c.channels)];
            const float* y = &out[static_cast<size_t>(f * c.channels)];
            // One gain for all channels of a frame, never above 1: the picture and every sign
            // stay, nothing wraps.
            int loudest = 0;
            for (int ch = 1; ch < c.channels; ++ch)
                if (std::fabs(x[ch]) > std::fabs(x[loudest])) loudest = ch;
            const float gain = x[loudest] != 0 ? y[loudest] / x[loudest] : 1.0f;
            ASSERT_GE(gain, 0.0f) << "frame " << f;
            ASSERT_LE(gain, 1.0f) << "frame " << f;
            for (int ch = 0; ch < c.channels; ++ch) {
                ASSERT_LE(std::fabs(y[ch]), ceiling) << "frame " << f;
                ASSERT_NEAR(y[ch], x[ch] * gain, 1e-6) << "frame " << f << " channel " << ch;
                if (y[ch] != x[ch]) touched = true;
                if (f >= c.quietAfter) {
                    ASSERT_EQ(y[ch], x[ch]) << "frame " << f;
                }
            }
        }
        EXPECT_EQ(touched, c.limited);
        if (c.quietAfter < c.frames) {
            EXPECT_EQ(limiter.Gain(), 1.0) << "back to full gain";
        }
    }
}

// Turning the gain down or up by a large step from one frame to the next would click.
TEST(OutputMixTest, LimiterGainMovesSmoothlyOnRisingSounds) {
    kvsdl::OutputLimiter limiter(kRate, 1);
    double lowest = 1.0, previous = 1.0, largestStep = 0.0;
    for (int f = 0; f < kRate * 2; ++f) {
        // Swells from silence to three times full scale over 50 ms, holds, and falls back.
        const double envelope = f < kRate / 2 ? std::min(1.0, f / (0.05 * kRate)) : 0.2;
        float sample = static_cast<float>(3.0 * envelope * Sine(150, f));
        limiter.Process(&sample, 1);
        lowest = std::min(lowest, limiter.Gain());
        largestStep = std::max(largestStep, std::fabs(limiter.Gain() - previous));
        previous = limiter.Gain();
    }
    EXPECT_NEAR(lowest, kvsdl::OutputLimiter::kCeiling / 3.0, 0.01);
    EXPECT_LT(largestStep, 0.02);
    EXPECT_EQ(limiter.Gain(), 1.0);
}

TEST(OutputMixTest, NonFiniteSamplesAreSilenced) {
    kvsdl::OutputLimiter limiter(kRate, 2);
    float frames[6] = {0.5f,
                       std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       0.1f,
                       0.25f,
                       -0.25f};
    limiter.Process(frames, 3);
    EXPECT_EQ(frames[0], 0.0f);
    EXPECT_EQ(frames[1], 0.0f);
    EXPECT_EQ(frames[2], 0.0f);
    EXPECT_EQ(frames[3], 0.0f);
    EXPECT_EQ(frames[4], 0.25f);
    EXPECT_EQ(frames[5], -0.25f);
}

// A block that is quiet but for its very last sample: that sample is still limited or silenced
// (the limiter lets quiet blocks through whole, so it must look at every sample of them).
TEST(OutputMixTest, ALoneLoudOrNonFiniteSampleAtTheEndOfAQuietBlockIsCaught) {
    const struct {
        const char* name;
        float last;
        float expected; // at most, in magnitude
    } cases[] = {
        {"twice full scale", 2.0f, kvsdl::OutputLimiter::kCeiling},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"infinite", -std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvsdl::OutputLimiter limiter(kRate, 2);
        std::vector<float> block(2048, 0.25f);
        block.back() = c.last;
        limiter.Process(block.data(), 1024);
        EXPECT_LE(std::fabs(block.back()), c.expected);
        EXPECT_EQ(block[2045], 0.25f) << "the frames before it pass untouched";
    }
}

} // namespace
