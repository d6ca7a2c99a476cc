#include "kv_replay/video_encoder.h"

#include "kv_replay/video_sound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

namespace kvvideo {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string AvText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

void Check(int result, const std::string& what) {
    if (result < 0) throw VideoError(what + ": " + AvText(result));
}

// x264's settings for these pictures, over the preset's.
std::string X264Tuning(const std::string& preset) {
    // Flat colours and sharp edges on black: the psychovisual tuning spends bits on a grain the
    // pictures do not have, and the adaptive quantizer starves the sharp sprites to feed the flat
    // sky. At 2x every chroma sample is a whole game pixel of saturated colour: a finer chroma
    // quantizer keeps the colours' edges, which the pictures are made of, for fewer bits than a
    // finer quantizer everywhere would take (the default rate factor is set with it).
    std::string tuning = "psy=0:aq-mode=0:chroma-qp-offset=-4";
    // The fastest preset leaves CABAC out; with it the files are a sixth smaller for hardly any
    // time.
    if (preset == "ultrafast") return tuning + ":cabac=1";
    // A lighter deblocking filter keeps the pixels' edges sharper.
    tuning += ":deblock=-1,-1";
    // The default's speed. The play moves in whole game pixels, two of the video's: a small
    // whole-pixel motion search finds it, and the quarter-pixel refinement and the small
    // partitions find nothing more, for a third less time. Five reference frames code the
    // sprites' cycles; a B picture where the look-ahead finds one worth it (forced after a
    // flash, one kept the flash's glow for a frame) and a longer look-ahead buy back the size,
    // and without the 8x8 transform the pixels' edges take fewer bits. A smaller dead zone keeps
    // the faint ends of fades, which would otherwise linger as a haze on black. No fades to
    // weigh.
    if (preset == kDefaultPreset)
        tuning += ":me=dia:subme=0:partitions=none:8x8dct=0:ref=5:bframes=1:rc-lookahead=20"
                  ":deadzone-inter=15:weightp=0";
    return tuning;
}

} // namespace

bool KnownVideoExtension(const std::string& extension) {
    const std::string e = Lower(extension);
    return e == "mp4" || e == "mkv" || e == "webm";
}

bool KnownPreset(const std::string& name) {
    for (const char* known : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium",
                              "slow", "slower", "veryslow"})
        if (name == known) return true;
    return false;
}

struct VideoEncoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* videoPacket = nullptr;
    AVPacket* soundPacket = nullptr;
    // The pictures and the sound may be encoded on two threads; the file is written by one at
    // a time.
    std::mutex writing;
    int64_t pictures = 0;
    int64_t soundSamples = 0;
    std::vector<float> pending; // interleaved stereo not yet a whole codec frame
    bool headerWritten = false;
    bool finished = false;

    ~Impl() {
        av_packet_free(&videoPacket);
        av_packet_free(&soundPacket);
        av_frame_free(&picture);
        av_frame_free(&soundFrame);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame (nullptr drains) and writes every packet the encoder has ready.
    void Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        AVPacket* packet = codec == video ? videoPacket : soundPacket;
        Check(avcodec_send_frame(codec, frame), "the encoder failed");
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            Check(got, "the encoder failed");
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const std::lock_guard<std::mutex> lock(writing);
            Check(av_interleaved_write_frame(format, packet), "cannot write the video");
            // A full disk shows in the output's error, not always in the call's result.
            if (format->pb && format->pb->error < 0)
                Check(format->pb->error, "cannot write the video");
        }
    }

    void EncodeSoundFrames(bool last) {
        const int size = sound->frame_size > 0 ? sound->frame_size : 960;
        size_t at = 0;
        while (pending.size() - at >= 2 * static_cast<size_t>(size) ||
               (last && pending.size() > at)) {
            const int n = std::min<int>(size, static_cast<int>((pending.size() - at) / 2));
            Check(av_frame_make_writable(soundFrame), "out of memory");
            soundFrame->nb_samples = size;
            const float* in = pending.data() + at;
            if (sound->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                auto* l = reinterpret_cast<float*>(soundFrame->data[0]);
                auto* r = reinterpret_cast<float*>(soundFrame->data[1]);
                for (int i = 0; i < size; ++i) {
                    l[i] = i < n ? in[2 * i] : 0.0f;
                    r[i] = i < n ? in[2 * i + 1] : 0.0f;
                }
            } else {
                auto* o = reinterpret_cast<float*>(soundFrame->data[0]);
                std::fill(o, o + 2 * size, 0.0f);
                std::copy(in, in + 2 * n, o);
            }
            // The last frame is padded with silence but cut to its length.
            const bool shortLast =
                (sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
            soundFrame->nb_samples = n < size && shortLast ? n : size;
            soundFrame->pts = soundSamples;
            soundSamples += n;
            at += 2 * static_cast<size_t>(n);
            Encode(sound, soundStream, soundFrame);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(at));
    }
};

VideoEncoder::VideoEncoder(const std::string& path, const std::string& extension, int width,
                           int height, int crf, const std::string& preset, bool withSound)
    : impl_(new Impl) {
    try {
        Impl& m = *impl_;
        av_log_set_level(AV_LOG_ERROR);
        const std::string ext = Lower(extension);
        if (!KnownVideoExtension(ext))
            throw VideoError("unknown video type ." + extension +
                             " (make a .mp4, .mkv or .webm file)");
        const bool webm = ext == "webm";
        const char* muxer = ext == "mp4" ? "mp4" : webm ? "webm" : "matroska";
        Check(avformat_alloc_output_context2(&m.format, nullptr, muxer, path.c_str()),
              "cannot make a ." + ext + " file");

        const bool lossless = crf == 0;
        const char* videoName = webm ? "libvpx-vp9" : lossless ? "libx264rgb" : "libx264";
        const AVCodec* videoCodec = avcodec_find_encoder_by_name(videoName);
        if (!videoCodec) throw VideoError(std::string("this FFmpeg has no ") + videoName);
        m.video = avcodec_alloc_context3(videoCodec);
        if (!m.video) throw VideoError("out of memory");
        m.video->width = width;
        m.video->height = height;
        m.video->time_base = AVRational{1, 40};
        m.video->framerate = AVRational{40, 1};
        m.video->sample_aspect_ratio = AVRational{1, 1};
        m.video->pix_fmt = !lossless ? AV_PIX_FMT_YUV420P
                           : webm    ? AV_PIX_FMT_GBRP
                                     : AV_PIX_FMT_BGR0;
        if (!lossless) {
            m.video->color_range = AVCOL_RANGE_MPEG;
            m.video->colorspace = AVCOL_SPC_BT709;
            m.video->color_primaries = AVCOL_PRI_BT709;
            m.video->color_trc = AVCOL_TRC_BT709;
        }
        m.video->gop_size = 400; // a key frame every 10 seconds at least, for seeking
        m.video->thread_count = 0;
        if (webm) {
            av_opt_set_int(m.video->priv_data, "crf", crf, 0);
            av_opt_set_int(m.video->priv_data, "lossless", lossless ? 1 : 0, 0);
            av_opt_set(m.video->priv_data, "deadline", "realtime", 0);
            av_opt_set_int(m.video->priv_data, "cpu-used", 8, 0);
            av_opt_set_int(m.video->priv_data, "row-mt", 1, 0);
            av_opt_set_int(m.video->priv_data, "tile-columns", 2, 0);
            m.video->bit_rate = 0;
            m.video->thread_count = 4;
        } else {
            av_opt_set(m.video->priv_data, "preset", preset.c_str(), 0);
            av_opt_set(m.video->priv_data, "x264-params", X264Tuning(preset).c_str(), 0);
            if (lossless)
                av_opt_set_int(m.video->priv_data, "qp", 0, 0);
            else
                av_opt_set_double(m.video->priv_data, "crf", crf, 0);
        }
        if (m.format->oformat->flags & AVFMT_GLOBALHEADER)
            m.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(m.video, videoCodec, nullptr), std::string("cannot open ") + videoName);
        m.videoStream = avformat_new_stream(m.format, nullptr);
        if (!m.videoStream) throw VideoError("out of memory");
        m.videoStream->time_base = m.video->time_base;
        m.videoStream->avg_frame_rate = AVRational{40, 1};
        m.videoStream->r_frame_rate = AVRational{40, 1};
        Check(avcodec_parameters_from_context(m.videoStream->codecpar, m.video),
              "cannot describe the video stream");

        if (withSound) {
            const char* soundName = webm ? "libopus" : "aac";
            const AVCodec* soundCodec = avcodec_find_encoder_by_name(soundName);
            if (!soundCodec) throw VideoError(std::string("this FFmpeg has no ") + soundName);
            m.sound = avcodec_alloc_context3(soundCodec);
            if (!m.sound) throw VideoError("out of memory");
            m.sound->sample_rate = kSoundRate;
            m.sound->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            m.sound->sample_fmt = webm ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
            m.sound->bit_rate = webm ? 160000 : 256000;
            m.sound->time_base = AVRational{1, kSoundRate};
            // FFmpeg's AAC encoder stands noise in for the noisy bands (an explosion's) and
            // shapes its errors in time by default: random noise of the same energy and errors
            // heaped on the loud moments, whose peaks pass the limiter's ceiling by up to 3 dB.
            // Coded plainly at this rate, the sound keeps its peaks.
            if (!webm) {
                m.sound->cutoff = 18000; // above the mix's own band (video_sound.cpp)
                av_opt_set_int(m.sound->priv_data, "aac_pns", 0, 0);
                av_opt_set_int(m.sound->priv_data, "aac_tns", 0, 0);
            }
            if (m.format->oformat->flags & AVFMT_GLOBALHEADER)
                m.sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            Check(avcodec_open2(m.sound, soundCodec, nullptr),
                  std::string("cannot open ") + soundName);
            m.soundStream = avformat_new_stream(m.format, nullptr);
            if (!m.soundStream) throw VideoError("out of memory");
            m.soundStream->time_base = m.sound->time_base;
            Check(avcodec_parameters_from_context(m.soundStream->codecpar, m.sound),
                  "cannot describe the sound stream");
            m.soundFrame = av_frame_alloc();
            if (!m.soundFrame) throw VideoError("out of memory");
            m.soundFrame->format = m.sound->sample_fmt;
            m.soundFrame->sample_rate = kSoundRate;
            av_channel_layout_copy(&m.soundFrame->ch_layout, &m.sound->ch_layout);
            m.soundFrame->nb_samples = m.sound->frame_size > 0 ? m.sound->frame_size : 960;
            Check(av_frame_get_buffer(m.soundFrame, 0), "out of memory");
        }

        m.picture = av_frame_alloc();
        m.videoPacket = av_packet_alloc();
        m.soundPacket = av_packet_alloc();
        if (!m.picture || !m.videoPacket || !m.soundPacket) throw VideoError("out of memory");
        m.picture->format = m.video->pix_fmt;
        m.picture->width = width;
        m.picture->height = height;
        Check(av_frame_get_buffer(m.picture, 0), "out of memory");

        const int opened = avio_open(&m.format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) throw VideoError("cannot write " + path + ": " + AvText(opened));
        AVDictionary* muxOptions = nullptr;
        if (ext == "mp4") av_dict_set(&muxOptions, "movflags", "+faststart", 0);
        const int header = avformat_write_header(m.format, &muxOptions);
        av_dict_free(&muxOptions);
        Check(header, "cannot write the video");
        m.headerWritten = true;
    } catch (...) {
        delete impl_;
        throw;
    }
}

VideoEncoder::~VideoEncoder() {
    delete impl_;
}

AVFrame* VideoEncoder::Picture() {
    Check(av_frame_make_writable(impl_->picture), "out of memory");
    return impl_->picture;
}

void VideoEncoder::WritePicture() {
    Impl& m = *impl_;
    m.picture->pts = m.pictures++;
    m.Encode(m.video, m.videoStream, m.picture);
}

void VideoEncoder::WriteSound(const float* stereo, int frames) {
    Impl& m = *impl_;
    if (!m.sound) return;
    m.pending.insert(m.pending.end(), stereo, stereo + 2 * static_cast<size_t>(frames));
    m.EncodeSoundFrames(false);
}

void VideoEncoder::Finish() {
    Impl& m = *impl_;
    if (m.sound) {
        m.EncodeSoundFrames(true);
        m.Encode(m.sound, m.soundStream, nullptr);
    }
    m.Encode(m.video, m.videoStream, nullptr);
    Check(av_write_trailer(m.format), "cannot write the video");
    if (m.format->pb->error < 0) Check(m.format->pb->error, "cannot write the video");
    avio_flush(m.format->pb);
    const int closed = avio_closep(&m.format->pb);
    Check(closed, "cannot write the video");
    m.finished = true;
}

} // namespace kvvideo
