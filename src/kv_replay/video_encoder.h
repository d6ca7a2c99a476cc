#pragma once
// Writes a video file through FFmpeg's libraries: the container and codecs follow the file's
// extension (.mp4 H.264 and AAC, .mkv the same in Matroska, .webm VP9 and Opus), pictures at a
// constant 40 frames a second and the sound at 48 kHz stereo.
#include <cstdint>
#include <stdexcept>
#include <string>

struct AVFrame;

namespace kvvideo {

struct VideoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "mp4", "mkv", "webm" (any case) are known; anything else is not.
bool KnownVideoExtension(const std::string& extension);

// The encoder's quality: 0 is lossless (RGB, every pixel exact); otherwise the constant rate
// factor of H.264 or VP9, lower is better.
// The default, with the finer chroma quantizer of the encoder's tuning: under 15 MB a minute of
// play at 2x with the sound, every probed picture above 40 dB.
inline constexpr int kDefaultCrf = 26;
inline constexpr int kMaxCrf = 51;

// The H.264 encoder's speed against file size: x264's presets, ultrafast (the fastest, files
// about twice as large) to veryslow (the smallest files). veryfast, the default, tuned for these
// pictures, makes a video at five times real time on two cores.
inline constexpr const char* kDefaultPreset = "veryfast";
bool KnownPreset(const std::string& name);

class VideoEncoder {
  public:
    // Opens `path` for writing (the caller picks the name; the format comes from `extension`).
    // Throws VideoError with a one-line reason.
    VideoEncoder(const std::string& path, const std::string& extension, int width, int height,
                 int crf, const std::string& preset, bool withSound);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // The frame to fill with the next picture, in the encoder's pixel format: yuv420p (BT.709,
    // limited range), bgr0 for lossless H.264, gbrp for lossless VP9.
    AVFrame* Picture();
    // Encodes the filled picture as the next frame.
    void WritePicture();
    // Appends `frames` stereo frames of sound, interleaved floats at 48 kHz. The pictures and
    // the sound may each be written on a thread of their own.
    void WriteSound(const float* stereo, int frames);
    // Drains the encoders and completes the file; throws VideoError when it cannot be written.
    void Finish();

  private:
    struct Impl;
    Impl* impl_;
};

} // namespace kvvideo
