// The loudness of a video's sound track: the limiter keeps every true peak (four times
// oversampled) at its ceiling, and the sound of every golden replay, through the video's own
// encoder and decoded again, keeps its true and sample peaks at -1 dB or below.
#include "kv_replay/replay_run.h"
#include "kv_replay/video_encoder.h"
#include "kv_replay/video_limiter.h"
#include "kv_replay/video_sound.h"
#include "persist/config.h"
#include "persist/files.h"
#include "platform/headless/headless.h"
#include "shell/assets.h"
#include "shell/display.h"

extern "C" {
#include <ebur128.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Peaks {
    double truePeak = -HUGE_VAL, samplePeak = -HUGE_VAL; // dBTP, dBFS
};

// As a loudness meter reads them (libebur128, four times oversampled at 48 kHz).
Peaks Measure(const std::vector<float>& stereo) {
    ebur128_state* st =
        ebur128_init(2, kvvideo::kSoundRate, EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
    EXPECT_NE(st, nullptr);
    Peaks p;
    if (!st) return p;
    ebur128_add_frames_float(st, stereo.data(), stereo.size() / 2);
    double t = 0, s = 0;
    for (unsigned c = 0; c < 2; ++c) {
        double v = 0;
        ebur128_true_peak(st, c, &v);
        t = std::max(t, v);
        ebur128_sample_peak(st, c, &v);
        s = std::max(s, v);
    }
    ebur128_destroy(&st);
    p.truePeak = 20 * std::log10(std::max(t, 1e-9));
    p.samplePeak = 20 * std::log10(std::max(s, 1e-9));
    return p;
}

std::vector<float> Limited(const std::vector<float>& in, float ceiling, int block) {
    kvvideo::TruePeakLimiter limiter(kvvideo::kSoundRate, ceiling);
    std::vector<float> out;
    for (size_t at = 0; at < in.size() / 2; at += static_cast<size_t>(block)) {
        const int n = static_cast<int>(std::min<size_t>(block, in.size() / 2 - at));
        limiter.Process(in.data() + 2 * at, n, out);
    }
    limiter.Flush(out);
    return out;
}

// Loud square waves and noise bursts (what a clipped or noisy mix gives), with a note high in the
// band whose samples stay low while the wave between them peaks. The noise is softened towards
// the top of the band, as every sound the encoders keep is (AAC stops at 22 kHz).
std::vector<float> LoudSignal() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-2.5f, 2.5f);
    std::vector<float> s;
    float lastA = 0, lastB = 0;
    for (int i = 0; i < kvvideo::kSoundRate * 3; ++i) {
        float l = 0, r = 0;
        if (i < kvvideo::kSoundRate) {
            l = (i / 40) % 2 ? 1.5f : -1.5f; // a 600 Hz square wave, 3.5 dB over full scale
            r = 0.2f * std::sin(0.01f * static_cast<float>(i));
        } else if (i < 2 * kvvideo::kSoundRate) {
            const float a = noise(random), b = noise(random);
            l = 0.5f * a + 0.5f * lastA;
            r = i % 3000 < 600 ? 0.5f * b + 0.5f * lastB : 0.0f; // bursts
            lastA = a;
            lastB = b;
        } else {
            // 12 kHz at a quarter phase: the samples read 0.7 of a peak of 0.99.
            const double t = i * 2 * M_PI * 12000.0 / kvvideo::kSoundRate + M_PI / 4;
            l = r = static_cast<float>(0.99 * std::sin(t));
        }
        s.push_back(l);
        s.push_back(r);
    }
    return s;
}

} // namespace

TEST(TruePeakLimiter, KeepsTruePeaksAtTheCeilingInAnyBlocks) {
    const std::vector<float> in = LoudSignal();
    const Peaks before = Measure(in);
    ASSERT_GT(before.truePeak, 3.0); // the signal does pass the ceiling
    for (int block : {1, 1200, 4096}) {
        SCOPED_TRACE(block);
        const std::vector<float> out = Limited(in, kvvideo::kVideoCeiling, block);
        ASSERT_EQ(out.size(), in.size()); // nothing lost, nothing added
        const Peaks after = Measure(out);
        // The limiter reads the peaks with an interpolator of its own and lowers the gain over a
        // ramp, which a meter's reading passes by a few tenths of a decibel on noise this loud;
        // clamping the samples as the game's limiter does passes it by a decibel and more.
        EXPECT_LE(after.truePeak, 20 * std::log10(kvvideo::kVideoCeiling) + 0.4);
        EXPECT_GT(after.truePeak, 20 * std::log10(kvvideo::kVideoCeiling) - 0.5); // not crushed
    }
}

TEST(TruePeakLimiter, PassesQuietSoundUntouchedInItsPlaceAndSilencesNonNumbers) {
    std::vector<float> in;
    for (int i = 0; i < 20000; ++i) {
        const float v = 0.5f * std::sin(0.05f * static_cast<float>(i));
        in.push_back(v);
        in.push_back(-v);
    }
    std::vector<float> out = Limited(in, kvvideo::kVideoCeiling, 1200);
    ASSERT_EQ(out, in); // every sample where it was, unchanged
    in[1000] = NAN;
    in[1001] = INFINITY;
    out = Limited(in, kvvideo::kVideoCeiling, 1200);
    EXPECT_EQ(out[1000], 0.0f);
    EXPECT_EQ(out[1001], 0.0f);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
}

// The sound of a golden replay, rendered as a video renders it and written by the video's encoder
// (with pictures of a few pixels), then decoded.
class GoldenSoundTrack : public ::testing::TestWithParam<std::string> {};

std::vector<float> DecodedSound(const std::string& path) {
    std::vector<float> stereo;
    AVFormatContext* format = nullptr;
    EXPECT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0) << path;
    if (!format) return stereo;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    EXPECT_GE(index, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return stereo;
    }
    const AVCodecParameters* par = format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, par);
    EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(c, frame) == 0)
            for (int i = 0; i < frame->nb_samples; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    stereo.push_back(reinterpret_cast<const float*>(frame->data[ch])[i]);
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(c, packet) == 0) drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(c, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    avformat_close_input(&format);
    return stereo;
}

TEST_P(GoldenSoundTrack, KeepsItsPeaksBelowOneDecibelAfterTheEncoder) {
    const std::string replay = std::string(KV_SOURCE_DIR) + "/tests/replays/" + GetParam();
    const fs::path out = fs::temp_directory_path() /
                         ("kv_sound_" + std::to_string(getpid()) + "_" + GetParam() + ".mp4");
    std::optional<kvvideo::VideoSound> sound;
    std::optional<kvvideo::VideoEncoder> encoder;
    std::vector<float> samples;
    RunOptions run;
    run.beforePlay = [&] {
        headless::SetQuiet(false);
        headless::WatchBlits([](const headless::DrawCall&) {}); // the pictures are not needed
        headless::SetProgramDirectory(std::string(KV_BIN_DIR) + "/");
        ChooseFolders();
        MusicCheck();
        SoundEffectCheck();
        GraphicsLoad();
        DisplaySetup();
        MusicOn = -1;
        SoundEffectsOn = -1;
        sound.emplace(true, true, "");
        encoder.emplace(out.string(), "mp4", 16, 16, kvvideo::kDefaultCrf, kvvideo::kDefaultPreset,
                        true);
        headless::OnUpdate([&](int64_t) {
            for (const headless::SoundCall& call : headless::SoundLog())
                sound->Take(call);
            headless::ClearSoundLog();
            samples.clear();
            sound->RenderFrame(samples);
            encoder->WriteSound(samples.data(), static_cast<int>(samples.size() / 2));
            encoder->Picture();
            encoder->WritePicture();
        });
    };
    const ReplayOutcome played = PlayReplayFile(replay, run);
    headless::OnUpdate(nullptr);
    headless::WatchBlits(nullptr);
    ASSERT_TRUE(played.played) << played.message;
    ASSERT_TRUE(encoder);
    samples.clear();
    sound->Finish(samples);
    encoder->WriteSound(samples.data(), static_cast<int>(samples.size() / 2));
    encoder->Finish();
    encoder.reset();
    const std::vector<float> decoded = DecodedSound(out.string());
    fs::remove(out);
    ASSERT_GT(decoded.size(), 2u * kvvideo::kSoundRate);
    const Peaks p = Measure(decoded);
    std::printf("%s: true peak %.2f dBTP, sample peak %.2f dBFS\n", GetParam().c_str(), p.truePeak,
                p.samplePeak);
    EXPECT_GT(p.samplePeak, -12.0); // it does sound
    EXPECT_LE(p.truePeak, -1.0);
    EXPECT_LE(p.samplePeak, -1.0);
}

std::vector<std::string> GoldenReplays() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(std::string(KV_SOURCE_DIR) + "/tests/replays"))
        if (entry.path().extension() == ".kvr") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Every, GoldenSoundTrack, ::testing::ValuesIn(GoldenReplays()),
                         [](const auto& info) {
                             std::string n = info.param.substr(0, info.param.size() - 4);
                             return n;
                         });
