/*
 * Renders the replay video's sound track offline. VideoSound hands each logged sound-library call
 * to Impl::Take, which loads waves into six slots, sets their gain or restarts them, and drives
 * one FluidSynth synthesizer through a PiecePlayer for the music. Impl::RenderFrame fills one game
 * frame of interleaved 48 kHz stereo with the music, adds every playing slot, band-limits the sum
 * and passes it through a true-peak limiter, which appends only the samples it has finished with.
 * Finish drains the limiter after the last frame. Wave files are decoded here from RIFF, and are
 * resampled with libswresample when their rate differs.
 */
#include "kv_replay/video_sound.h"

#include "kv_replay/video_limiter.h"
#include "platform/common/midi_length.h"
#include "platform/sdl/music_synth.h"
#include "platform/sdl/output_mix.h"

#include <fluidsynth.h>
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

namespace kvvideo {

namespace {

// Number of wave slots. Sound calls number them 1 to kSlots, and Take ignores any other number.
constexpr int kSlots = 6;

// True only for an existing regular file, so folders and missing paths among the soundfont
// candidates are skipped before FluidSynth is asked to load them.
bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens at the end to learn the size and refuses anything over `largest` before allocating. Any
// failure to open, size or read throws SoundError naming the path.
std::vector<uint8_t> ReadAll(const std::string& path, size_t largest) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw SoundError("cannot read " + path);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > largest)
        throw SoundError("cannot read " + path + ": too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw SoundError("cannot read " + path);
    return bytes;
}

// Little-endian unsigned value of 1 to 4 bytes, built from the last byte down. For example, bytes
// 0x34 0x12 give 0x1234.
uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// A MIDI piece as read: its bytes and what MeasureMidi found in them (validity, length in
// milliseconds, the presets its channels choose).
struct Piece {
    std::vector<uint8_t> bytes;
    kvsdl::MidiLength measured;
};

// `at` counts stereo frames, so its samples start at wave[2 * at].
struct Slot {
    std::vector<float> wave; // 48 kHz stereo
    double gain = kvsdl::WaveGain(100);
    size_t at = 0; // next frame to play
    bool playing = false;
};

} // namespace

// Walks the RIFF chunks from offset 12, taking the format from "fmt " and the samples from "data".
// Mono or stereo 8- or 16-bit PCM becomes stereo floats, which are resampled to kSoundRate unless
// already at that rate.
std::vector<float> ReadWaveFile(const std::string& path) {
    const std::vector<uint8_t> b = ReadAll(path, 64u << 20);
    auto damaged = [&](const char* why) { return SoundError(path + ": not a wave file: " + why); };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw damaged("no RIFF WAVE header");
    int channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataBytes = 0;
    // Each chunk is a four-character id and a 32-bit little-endian size, then its body. A size
    // reaching past the buffer throws instead of reading out of bounds, and a later chunk with the
    // same id replaces an earlier one.
    for (size_t at = 12; at + 8 <= b.size();) {
        const size_t size = Le(&b[at + 4], 4);
        const size_t body = at + 8;
        if (size > b.size() - body) throw damaged("a chunk runs past the end");
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
            if (Le(&b[body], 2) != 1) throw damaged("not PCM");
            channels = static_cast<int>(Le(&b[body + 2], 2));
            rate = static_cast<int>(Le(&b[body + 4], 4));
            bits = static_cast<int>(Le(&b[body + 14], 2));
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            data = &b[body];
            dataBytes = size;
        }
        // An odd-sized body is followed by one pad byte, so a 9-byte chunk body advances the
        // position by 10.
        at = body + size + (size & 1);
    }
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1000 ||
        rate > 384000 || !data)
        throw damaged("unsupported format");
    // Bytes divided by the frame size: 16-bit stereo is 4 bytes a frame, so 4802 data bytes give
    // 1200 frames and the 2 left over are dropped.
    const size_t frames = dataBytes / static_cast<size_t>(channels * bits / 8);
    std::vector<float> stereo(2 * frames);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            // For mono, channels - 1 is 0, so both output channels read the one input channel; for
            // stereo each channel maps to itself.
            const size_t k =
                i * static_cast<size_t>(channels) + static_cast<size_t>(std::min(c, channels - 1));
            // 8-bit PCM is unsigned around 128 (0 gives -1.0, 255 about 0.992); 16-bit is signed
            // and divided by 32768.
            stereo[2 * i + static_cast<size_t>(c)] =
                bits == 8
                    ? (static_cast<float>(data[k]) - 128.0f) / 128.0f
                    : static_cast<float>(static_cast<int16_t>(Le(data + 2 * k, 2))) / 32768.0f;
        }
    if (rate == kSoundRate) return stereo;

    // Only the rate changes: interleaved float stereo goes in and comes out.
    SwrContext* swr = nullptr;
    AVChannelLayout layout = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, kSoundRate, &layout,
                            AV_SAMPLE_FMT_FLT, rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        throw SoundError(path + ": cannot be resampled");
    }
    // The estimate plus 64 frames of room, so the flush below has space for what the resampler's
    // filter still holds.
    const int outFrames = static_cast<int>(swr_get_out_samples(swr, static_cast<int>(frames))) + 64;
    std::vector<float> out(2 * static_cast<size_t>(outFrames));
    const auto* in = reinterpret_cast<const uint8_t*>(stereo.data());
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    int got = swr_convert(swr, &o, outFrames, &in, static_cast<int>(frames));
    // A second convert with no input flushes the resampler, placing its frames right after the
    // first call's output.
    if (got >= 0) {
        uint8_t* rest = o + static_cast<size_t>(got) * 2 * sizeof(float);
        const int tail = swr_convert(swr, &rest, outFrames - got, nullptr, 0);
        if (tail > 0) got += tail;
    }
    swr_free(&swr);
    if (got < 0) throw SoundError(path + ": cannot be resampled");
    // Trims the buffer to the frames actually produced.
    out.resize(2 * static_cast<size_t>(got));
    return out;
}

// The mix band-limited below 17 kHz (two Butterworth sections, fourth order), under the AAC
// encoder's own cut at 18 kHz: what the encoders code up there comes back as noise whose peaks
// pass the limiter's ceiling, between the samples most of all. Nobody hears the difference; the
// meters do.
class BandLimit {
  public:
    // Coefficients of a second-order low-pass biquad with Q = 1/sqrt(2), normalised by a0. b2
    // equals b0, so it is not stored. At 17000 Hz and 48000 Hz, w = 2*pi*17000/48000, about 2.225
    // rad.
    explicit BandLimit(double cutoff) {
        const double w = 2 * M_PI * cutoff / kSoundRate, alpha = std::sin(w) / (2 * M_SQRT1_2);
        const double a0 = 1 + alpha;
        b0_ = (1 - std::cos(w)) / 2 / a0;
        b1_ = (1 - std::cos(w)) / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    // Each channel runs through its two identical sections in series, direct form I, with b0_ used
    // again as b2. The state carries over between calls, so frame boundaries leave no seam.
    void Process(float* stereo, int frames) {
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c) {
                double v = stereo[2 * i + c];
                for (State& s : state_[c]) {
                    const double y = b0_ * v + b1_ * s.x1 + b0_ * s.x2 - a1_ * s.y1 - a2_ * s.y2;
                    s.x2 = s.x1;
                    s.x1 = v;
                    s.y2 = s.y1;
                    s.y1 = y;
                    v = y;
                }
                stereo[2 * i + c] = static_cast<float>(v);
            }
    }

  private:
    struct State {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    double b0_, b1_, a1_, a2_;
    // Indexed [channel][section].
    State state_[2][2];
};

// `mix` is one frame's buffer, used again on every RenderFrame.
struct VideoSound::Impl {
    bool music, effects;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int soundFont = -1;
    std::optional<kvsdl::PiecePlayer> player;
    std::optional<Piece> loaded;
    std::vector<kvsdl::MidiPreset> pinned; // the sounds kept loaded: those of `loaded`
    bool loop = false;
    std::array<Slot, kSlots> slots;
    BandLimit band{17000};
    TruePeakLimiter limiter{kSoundRate, kVideoCeiling};
    std::vector<float> mix = std::vector<float>(2 * kFrameSamples);

    // The player is reset first because it renders through the synthesizer; the synthesizer is
    // deleted before the settings it was made from.
    ~Impl() {
        player.reset();
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }

    // Tries the chosen soundfont, then each fallback, skipping empty or non-file paths and keeping
    // the first that loads. If none loads it throws, naming the chosen path. The player is made
    // only once a font is loaded.
    void OpenSynth(const std::string& chosen) {
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        settings = kvsdl::NewMusicSettings(kSoundRate);
        if (settings) synth = new_fluid_synth(settings);
        if (!synth) throw SoundError("the music synthesizer cannot be made");
        std::vector<std::string> fonts{chosen};
        fonts.insert(fonts.end(), std::begin(kvsdl::kFallbackSoundFonts),
                     std::end(kvsdl::kFallbackSoundFonts));
        for (const std::string& path : fonts) {
            if (path.empty() || !IsFile(path)) continue;
            soundFont = fluid_synth_sfload(synth, path.c_str(), 0);
            if (soundFont >= 0) break;
        }
        if (soundFont < 0)
            throw SoundError("no General MIDI soundfont could be read (tried " + fonts.front() +
                             "); --no-music makes the video without music");
        player.emplace(synth, kSoundRate);
    }

    // Keeps the sounds of the piece read last loaded, and those only, as the game does: the
    // sounds of the pieces before are unloaded once no channel chooses them.
    void ReadPiece(const std::string& path) {
        Piece piece;
        piece.bytes = ReadAll(path, 4u << 20);
        piece.measured = kvsdl::MeasureMidi(piece.bytes);
        if (!piece.measured.valid)
            throw SoundError(path + ": not a playable MIDI file: " + piece.measured.problem);
        const std::vector<kvsdl::MidiPreset>& wanted = piece.measured.presets;
        auto in = [](const std::vector<kvsdl::MidiPreset>& set, const kvsdl::MidiPreset& p) {
            return std::find(set.begin(), set.end(), p) != set.end();
        };
        // All 16 channels drop their programs first, so no channel still chooses a preset that is
        // about to be unpinned.
        for (int channel = 0; channel < 16; ++channel)
            fluid_synth_unset_program(synth, channel);
        // Unpins only the presets the new piece does not use and pins only those not pinned
        // already, so presets shared by both pieces stay loaded throughout.
        for (const kvsdl::MidiPreset& p : pinned)
            if (!in(wanted, p)) fluid_synth_unpin_preset(synth, soundFont, p.bank, p.program);
        for (const kvsdl::MidiPreset& p : wanted)
            if (!in(pinned, p)) fluid_synth_pin_preset(synth, soundFont, p.bank, p.program);
        pinned = wanted;
        loaded = std::move(piece);
    }

    // Wave loads and volume changes are applied even with effects off; only STPlay checks
    // `effects`. Music calls are dropped when music is off, and otherwise `player` exists, because
    // the constructor ran OpenSynth.
    void Take(const headless::SoundCall& c) {
        const std::string& r = c.routine;
        if (r == "STReadFile" || r == "STSetVolume" || r == "STPlay") {
            if (c.a < 1 || c.a > kSlots) return;
            Slot& slot = slots[static_cast<size_t>(c.a - 1)];
            if (r == "STReadFile") {
                // Loading a wave into a slot stops whatever that slot was playing.
                slot.wave = ReadWaveFile(c.path);
                slot.playing = false;
            } else if (r == "STSetVolume") {
                slot.gain = kvsdl::WaveGain(c.b);
            } else if (effects && !slot.wave.empty()) { // restarts a sound still playing
                slot.at = 0;
                slot.playing = true;
            }
            return;
        }
        if (!music) return;
        if (r == "MTReadFile") {
            player->Stop();
            ReadPiece(c.path);
        } else if (r == "MTSetLoop") {
            loop = c.a != 0;
        } else if (r == "MTSetPlayCount") {
            // Starts the piece read last with the loop flag from the latest MTSetLoop; with no
            // piece read yet it does nothing.
            if (loaded)
                player->Start(loaded->bytes, loaded->measured.presets,
                              loaded->measured.milliseconds, loop);
        } else if (r == "MTStop") {
            player->Stop();
        } else if (r == "MTFadeOut") {
            if (c.a <= 0)
                player->Stop();
            else
                player->BeginFade(c.a);
        }
    }

    // Music, or silence without a player, fills the frame, then each playing slot adds its frames
    // from its position. The sum is band-limited and limited, and the limiter appends its finished
    // samples to `ready`.
    void RenderFrame(std::vector<float>& ready) {
        float* out = mix.data();
        if (player)
            player->Render(out, kFrameSamples);
        else
            std::fill(out, out + 2 * kFrameSamples, 0.0f);
        for (Slot& slot : slots) {
            if (!slot.playing) continue;
            const auto gain = static_cast<float>(slot.gain);
            // Frames left, capped at one game frame: a 3000-frame wave at frame 2400 adds 600
            // frames and then stops.
            const size_t n = std::min<size_t>(kFrameSamples, slot.wave.size() / 2 - slot.at);
            const float* w = slot.wave.data() + 2 * slot.at;
            for (size_t i = 0; i < 2 * n; ++i)
                out[i] += w[i] * gain;
            slot.at += n;
            if (slot.at * 2 >= slot.wave.size()) slot.playing = false;
        }
        band.Process(out, kFrameSamples);
        limiter.Process(out, kFrameSamples, ready);
    }
};

// The synthesizer is opened only with music on, so a missing soundfont fails construction only in
// that case.
VideoSound::VideoSound(bool music, bool effects, const std::string& soundFont)
    : impl_(std::make_unique<Impl>()) {
    impl_->music = music;
    impl_->effects = effects;
    if (music) impl_->OpenSynth(soundFont);
}

VideoSound::~VideoSound() = default;

void VideoSound::Take(const headless::SoundCall& call) {
    impl_->Take(call);
}

void VideoSound::RenderFrame(std::vector<float>& out) {
    impl_->RenderFrame(out);
}

// To be called once, after the last RenderFrame: it releases the frames held back by the limiter's
// look-ahead.
void VideoSound::Finish(std::vector<float>& out) {
    impl_->limiter.Flush(out);
}

} // namespace kvvideo
