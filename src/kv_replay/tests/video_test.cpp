// The video of a short golden replay, decoded again with FFmpeg's libraries and held against what
// the headless platform draws and the game's synthesizer renders: the streams and their timing,
// chosen pictures (exact when lossless, above 40 dB otherwise), the music's loudness, and a
// sound effect in step with the frame that played it.
#include "audio/sound_service.h"
#include "kv_replay/video_picture.h"
#include "kv_replay/video_run.h"
#include "kv_replay/video_sound.h"
#include "persist/config.h"
#include "persist/files.h"
#include "platform/headless/headless.h"
#include "render/loudness.h"
#include "render/piece_render.h"
#include "shell/assets.h"
#include "shell/display.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kReplay =
    std::string(KV_SOURCE_DIR) + "/tests/replays/x11_window_practice2_hard.kvr";
const std::vector<int64_t> kProbeFrames = {0, 1, 39, 400, 1234, 2014};

// What the headless platform drew and sounded on each frame, played as the video plays it.
struct Reference {
    int64_t frames = 0;
    std::map<int64_t, std::vector<uint32_t>> pictures;           // at kProbeFrames
    std::vector<std::pair<int64_t, headless::SoundCall>> sounds; // with the frame they fell in
};

const Reference& TheReference() {
    static const Reference reference = [] {
        Reference r;
        RunOptions run;
        run.beforePlay = [&] {
            headless::SetQuiet(false);
            headless::SetProgramDirectory(std::string(KV_BIN_DIR) + "/");
            ChooseFolders();
            MusicCheck();
            SoundEffectCheck();
            GraphicsLoad();
            DisplaySetup();
            MusicOn = -1;
            SoundEffectsOn = -1;
            headless::OnUpdate([&](int64_t count) {
                const int64_t frame = count - 1;
                for (const headless::SoundCall& c : headless::SoundLog())
                    r.sounds.emplace_back(frame, c);
                headless::ClearSoundLog();
                for (int64_t k : kProbeFrames)
                    if (k == frame) r.pictures[k] = headless::Surfaces().BackBuffer().pixels;
                headless::ClearDrawLog();
                r.frames = count;
            });
        };
        const ReplayOutcome out = PlayReplayFile(kReplay, run);
        headless::OnUpdate(nullptr);
        EXPECT_EQ(out.status, kReplayOk) << out.message;
        return r;
    }();
    return reference;
}

struct Decoded {
    int videoStreams = 0, soundStreams = 0;
    int width = 0, height = 0;
    AVRational rate{0, 1};
    double seconds = 0; // the container's duration
    int64_t frames = 0;
    bool constantRate = true; // every picture 25 ms after the one before
    std::string pixelFormat;
    std::map<int64_t, AVFrame*> pictures; // at kProbeFrames
    std::vector<float> stereo;            // 48 kHz, sample 0 at the first picture
    ~Decoded() {
        for (auto& [k, f] : pictures)
            av_frame_free(&f);
    }
};

void Decode(const std::string& path, Decoded& d) {
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0) << path;
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    d.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    AVStream* video = nullptr;
    AVStream* sound = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++d.videoStreams;
            video = s;
        } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++d.soundStreams;
            sound = s;
        }
    }
    ASSERT_NE(video, nullptr);
    d.width = video->codecpar->width;
    d.height = video->codecpar->height;
    d.rate = video->avg_frame_rate;
    std::map<int, AVCodecContext*> codecs;
    for (AVStream* s : {video, sound}) {
        if (!s) continue;
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(c, s->codecpar);
        c->pkt_timebase = s->time_base;
        ASSERT_EQ(avcodec_open2(c, codec, nullptr), 0);
        codecs[s->index] = c;
    }
    double videoStart = NAN;
    int64_t lastPts = 0;
    std::vector<std::pair<double, std::vector<float>>> soundFrames;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&](AVCodecContext* c, AVStream* s) {
        while (avcodec_receive_frame(c, frame) == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            const double at = static_cast<double>(pts) * av_q2d(s->time_base);
            if (s == video) {
                if (std::isnan(videoStart))
                    videoStart = at;
                else if (av_rescale_q(pts - lastPts, s->time_base, AVRational{1, 40}) != 1)
                    d.constantRate = false;
                lastPts = pts;
                d.pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
                for (int64_t k : kProbeFrames)
                    if (k == d.frames) d.pictures[k] = av_frame_clone(frame);
                ++d.frames;
            } else {
                std::vector<float> samples(2 * static_cast<size_t>(frame->nb_samples));
                for (int i = 0; i < frame->nb_samples; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        samples[2 * i + ch] =
                            frame->format == AV_SAMPLE_FMT_FLTP
                                ? reinterpret_cast<const float*>(frame->data[ch])[i]
                                : reinterpret_cast<const float*>(frame->data[0])[2 * i + ch];
                soundFrames.emplace_back(at, std::move(samples));
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        auto c = codecs.find(packet->stream_index);
        if (c != codecs.end()) {
            avcodec_send_packet(c->second, packet);
            drain(c->second, format->streams[packet->stream_index]);
        }
        av_packet_unref(packet);
    }
    for (auto& [index, c] : codecs) {
        avcodec_send_packet(c, nullptr);
        drain(c, format->streams[index]);
    }
    for (auto& [at, samples] : soundFrames) {
        const auto first =
            static_cast<int64_t>(std::llround((at - videoStart) * kvvideo::kSoundRate));
        for (size_t i = 0; i < samples.size() / 2; ++i) {
            const int64_t to = first + static_cast<int64_t>(i);
            if (to < 0) continue;
            if (d.stereo.size() < 2 * static_cast<size_t>(to + 1))
                d.stereo.resize(2 * static_cast<size_t>(to + 1));
            d.stereo[2 * to] = samples[2 * i];
            d.stereo[2 * to + 1] = samples[2 * i + 1];
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (auto& [index, c] : codecs)
        avcodec_free_context(&c);
    avformat_close_input(&format);
}

// The game's pixel (0x00RRGGBB) under the decoded picture's pixel (x, y), as R, G, B.
void DecodedRgb(const AVFrame* f, int x, int y, double rgb[3]) {
    if (f->format == AV_PIX_FMT_GBRP) {
        rgb[0] = f->data[2][y * f->linesize[2] + x];
        rgb[1] = f->data[0][y * f->linesize[0] + x];
        rgb[2] = f->data[1][y * f->linesize[1] + x];
        return;
    }
    // yuv420p, BT.709 limited range.
    const double Y = (f->data[0][y * f->linesize[0] + x] - 16) * 255.0 / 219.0;
    const double U = (f->data[1][(y / 2) * f->linesize[1] + x / 2] - 128) * 255.0 / 224.0;
    const double V = (f->data[2][(y / 2) * f->linesize[2] + x / 2] - 128) * 255.0 / 224.0;
    rgb[0] = Y + 1.5748 * V;
    rgb[1] = Y - 0.18732 * U - 0.46812 * V;
    rgb[2] = Y + 1.8556 * U;
}

// PSNR of the decoded picture against the game's picture enlarged `scale` times; exact pixels
// give infinity.
double Psnr(const AVFrame* f, const std::vector<uint32_t>& game, int scale) {
    double squares = 0;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            const uint32_t p =
                game[static_cast<size_t>(y / scale) * 640 + static_cast<size_t>(x / scale)];
            const double want[3] = {double(p >> 16 & 255), double(p >> 8 & 255), double(p & 255)};
            double got[3];
            DecodedRgb(f, x, y, got);
            for (int c = 0; c < 3; ++c) {
                const double e = std::clamp(std::round(got[c]), 0.0, 255.0) - want[c];
                squares += e * e;
            }
        }
    const double mse = squares / (3.0 * f->width * f->height);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

class VideoOfReplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ =
            fs::temp_directory_path() / ("kv_video_test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // Makes (once) the video with these options and decodes it.
    static const Decoded& Video(const std::string& name, VideoOptions options) {
        static std::map<std::string, std::unique_ptr<Decoded>> made;
        auto& d = made[name];
        if (!d) {
            d = std::make_unique<Decoded>();
            options.programFolder = std::string(KV_BIN_DIR) + "/";
            VideoOutcome outcome;
            const std::string path = (dir_ / name).string();
            const ReplayOutcome out = MakeVideo(kReplay, path, options, {}, outcome);
            EXPECT_EQ(out.status, kReplayOk) << out.message;
            Decode(path, *d);
        }
        return *d;
    }
    // Lossless pictures at 1x with the sound effects alone.
    static const Decoded& Lossless() {
        VideoOptions o;
        o.scale = 1;
        o.crf = 0;
        o.music = false;
        return Video("lossless.mkv", o);
    }
    // The default: H.264 at 2x, here with the music alone.
    static const Decoded& Mp4() {
        VideoOptions o;
        o.effects = false;
        return Video("music.mp4", o);
    }
    // The music and the sound effects together in AAC, small pictures.
    static const Decoded& Mixed() {
        VideoOptions o;
        o.scale = 1;
        return Video("mixed.mp4", o);
    }
    static fs::path dir_;
};
fs::path VideoOfReplay::dir_;

TEST_F(VideoOfReplay, StreamsSizeRateAndDurationFollowTheReplay) {
    const int64_t frames = TheReference().frames;
    ASSERT_GT(frames, 2000);
    for (const auto& [d, scale] : {std::pair{&Lossless(), 1}, std::pair{&Mp4(), 2}}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(d->videoStreams, 1);
        EXPECT_EQ(d->soundStreams, 1);
        EXPECT_EQ(d->width, 640 * scale);
        EXPECT_EQ(d->height, 480 * scale);
        EXPECT_EQ(d->rate.num, 40 * d->rate.den);
        EXPECT_TRUE(d->constantRate);
        EXPECT_EQ(d->frames, frames);
        EXPECT_NEAR(d->seconds, frames * 0.025, 0.025);
        EXPECT_NEAR(static_cast<double>(d->stereo.size() / 2), frames * 1200.0, 1200.0);
    }
}

TEST_F(VideoOfReplay, PicturesAreTheOnesTheGameDraws) {
    const Reference& r = TheReference();
    for (int64_t k : kProbeFrames) {
        SCOPED_TRACE("frame " + std::to_string(k));
        ASSERT_TRUE(r.pictures.count(k));
        ASSERT_TRUE(Lossless().pictures.count(k));
        ASSERT_TRUE(Mp4().pictures.count(k));
        EXPECT_EQ(Psnr(Lossless().pictures.at(k), r.pictures.at(k), 1), INFINITY);
        EXPECT_GT(Psnr(Mp4().pictures.at(k), r.pictures.at(k), 2), 40.0);
    }
    // A frame off is seen: the pictures move from frame to frame.
    EXPECT_LT(Psnr(Lossless().pictures.at(400), r.pictures.at(39), 1), 30.0);
}

TEST_F(VideoOfReplay, MusicLiesAtTheLoudnessOfItsRendering) {
    const Reference& r = TheReference();
    // The first piece the play starts, and the frame it starts on.
    std::string piece;
    int64_t start = -1;
    for (const auto& [frame, call] : r.sounds) {
        if (call.routine == "MTReadFile") piece = call.path;
        if (call.routine == "MTSetPlayCount" && start < 0) start = frame;
    }
    ASSERT_GE(start, 0);
    std::ifstream in(piece, std::ios::binary);
    const std::vector<uint8_t> midi((std::istreambuf_iterator<char>(in)), {});
    const auto rendering = assetgen::render::RenderPiece(midi, assetgen::render::Play::kLoop,
                                                         assetgen::render::DefaultSoundFont());
    constexpr double kSeconds = 20;
    const auto want = assetgen::loudness::MeasureStereo(
        rendering.stereo.data(), static_cast<size_t>(kSeconds * rendering.rate), rendering.rate);
    const Decoded& d = Mp4();
    const size_t from = static_cast<size_t>(start) * kvvideo::kFrameSamples;
    ASSERT_GT(d.stereo.size() / 2, from + kSeconds * kvvideo::kSoundRate);
    const auto got = assetgen::loudness::MeasureStereo(
        d.stereo.data() + 2 * from, static_cast<size_t>(kSeconds * kvvideo::kSoundRate),
        kvvideo::kSoundRate);
    EXPECT_NEAR(got.integratedLufs, want.integratedLufs, 1.0);
    EXPECT_LT(got.peakDbfs, 0.0);
}

TEST_F(VideoOfReplay, ASoundEffectStartsOnItsFrame) {
    const Reference& r = TheReference();
    const Decoded& d = Lossless();
    // Not silent.
    float loudest = 0;
    for (float s : d.stereo)
        loudest = std::max(loudest, std::fabs(s));
    EXPECT_GT(loudest, 0.05f);
    // The first effect the play sounds, found again in the sound track by cross-correlation.
    int64_t frame = -1;
    int32_t slot = 0;
    for (const auto& [f, call] : r.sounds)
        if (call.routine == "STPlay") {
            frame = f;
            slot = call.a;
            break;
        }
    ASSERT_GE(frame, 0);
    const std::vector<float> wave =
        kvvideo::ReadWaveFile(AssetPath(kSoundEffectFiles[static_cast<size_t>(slot - 1)]));
    const int64_t expected = frame * kvvideo::kFrameSamples;
    const int64_t span = 4 * kvvideo::kFrameSamples;
    const size_t length = std::min<size_t>(wave.size() / 2, 9600);
    int64_t best = -1;
    double bestScore = -1;
    for (int64_t lag = std::max<int64_t>(0, expected - span); lag <= expected + span; ++lag) {
        double score = 0;
        for (size_t i = 0; i < length && 2 * (lag + static_cast<int64_t>(i)) + 1 <
                                             static_cast<int64_t>(d.stereo.size());
             ++i)
            score += (d.stereo[2 * (lag + i)] + d.stereo[2 * (lag + i) + 1]) *
                     (wave[2 * i] + wave[2 * i + 1]);
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    std::printf("slot %d of frame %lld found %+lld samples from its frame's start\n", slot,
                static_cast<long long>(frame), static_cast<long long>(best - expected));
    EXPECT_LE(std::llabs(best - expected), kvvideo::kFrameSamples)
        << "slot " << slot << " played on frame " << frame << " is heard at sample " << best
        << ", its frame starts at " << expected;
}

} // namespace

namespace {

// The true peak of interleaved stereo in dBTP: the largest magnitude of the signal four times
// oversampled (a windowed-sinc interpolator, 48 taps a phase), as a meter of the broadcast
// loudness standards measures it.
double TruePeakDbtp(const std::vector<float>& stereo) {
    constexpr int kPhases = 4, kTaps = 48;
    std::array<std::array<double, kTaps>, kPhases> filter{};
    for (int p = 0; p < kPhases; ++p)
        for (int t = 0; t < kTaps; ++t) {
            const double x = (t - kTaps / 2 + 1) - static_cast<double>(p) / kPhases;
            const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double w = 0.5 + 0.5 * std::cos(M_PI * x / (kTaps / 2));
            filter[static_cast<size_t>(p)][static_cast<size_t>(t)] = sinc * w;
        }
    const size_t frames = stereo.size() / 2;
    double peak = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = kTaps; i < frames; ++i)
            for (const auto& taps : filter) {
                double v = 0;
                for (size_t t = 0; t < kTaps; ++t)
                    v += taps[t] * stereo[2 * (i - t) + c];
                peak = std::max(peak, std::fabs(v));
            }
    return 20 * std::log10(std::max(peak, 1e-9));
}

} // namespace

// After the lossy encoding, the mix of music and effects keeps its true peaks at -1 dBTP or
// below, as the game's music levels promise; the limiter's ceiling leaves the encoder that room.
TEST_F(VideoOfReplay, TheEncodedSoundKeepsItsTruePeaksBelowOneDecibel) {
    const Decoded& d = Mixed();
    ASSERT_GT(d.stereo.size(), 2u * kvvideo::kSoundRate);
    float loudest = 0;
    for (float s : d.stereo)
        loudest = std::max(loudest, std::fabs(s));
    EXPECT_GT(loudest, 0.3f); // not quiet by accident
    EXPECT_LE(TruePeakDbtp(d.stereo), -1.0);
}

// The sound is made on a thread of its own: a piece it cannot play there ends the video with the
// reason in one line, as any failure of the video does, and leaves no file, whole or half-made.
TEST(VideoSoundThread, APieceItCannotPlayEndsTheVideoWithItsReasonAndNoFile) {
    const fs::path dir =
        fs::temp_directory_path() / ("kv_video_sound-" + std::to_string(std::random_device{}()));
    const fs::path program = dir / "program", out = dir / "out";
    fs::create_directories(program / "mid");
    fs::create_directories(out);
    const fs::path bin(KV_BIN_DIR);
    fs::create_directory_symlink(bin / "image", program / "image");
    fs::create_directory_symlink(bin / "wav", program / "wav");
    // Every piece there, none of them MIDI.
    for (const auto& piece : fs::directory_iterator(bin / "mid"))
        std::ofstream(program / "mid" / piece.path().filename()) << "not a piece of music";
    VideoOptions options;
    options.scale = 1;
    options.effects = false;
    options.programFolder = program.string() + "/";
    VideoOutcome made;
    const ReplayOutcome r = MakeVideo(kReplay, (out / "v.mp4").string(), options, {}, made);
    EXPECT_EQ(r.status, kReplayVideoFailed);
    EXPECT_EQ(r.message.rfind("no video: ", 0), 0u) << r.message;
    EXPECT_NE(r.message.find("not a playable MIDI file"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
    EXPECT_TRUE(fs::is_empty(out));
    headless::Reset();
    fs::remove_all(dir);
}

// The conversion passes runs of one colour without converting each pixel again: every pixel of an
// even enlargement still takes its own colour, whether it starts a run, ends one mid-way through
// the eight pixels it tests at once, or stands alone.
TEST(VideoPicture, EveryPixelOfAnEvenEnlargementKeepsItsOwnColour) {
    constexpr int kWidth = 67, kHeight = 9; // not a multiple of eight: the row's tail too
    std::mt19937 random(7);
    std::vector<uint32_t> px;
    while (px.size() < size_t{kWidth} * kHeight) {
        // Mostly black, as space is, with runs of colour of every length up to 20.
        const uint32_t colour = random() % 3 == 0 ? 0 : random() & 0xffffff;
        const size_t run = 1 + random() % 20;
        for (size_t k = 0; k < run && px.size() < size_t{kWidth} * kHeight; ++k)
            px.push_back(colour);
    }
    px[kWidth] = ~px[kWidth - 1] & 0xffffff; // a row starting on a new colour
    for (int scale : {2, 4}) {
        AVFrame* f = av_frame_alloc();
        ASSERT_NE(f, nullptr);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = kWidth * scale;
        f->height = kHeight * scale;
        ASSERT_EQ(av_frame_get_buffer(f, 0), 0);
        kvvideo::PutPicture(px.data(), kWidth, kHeight, scale, f);
        int wrong = 0;
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x) {
                const uint32_t p = px[static_cast<size_t>(y / scale) * kWidth + x / scale];
                double got[3];
                DecodedRgb(f, x, y, got);
                const double want[3] = {double(p >> 16 & 255), double(p >> 8 & 255),
                                        double(p & 255)};
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(got[c] - want[c]) > 2.5) ++wrong; // 8-bit YUV's rounding only
            }
        EXPECT_EQ(wrong, 0) << "at " << scale << "x";
        av_frame_free(&f);
    }
}
