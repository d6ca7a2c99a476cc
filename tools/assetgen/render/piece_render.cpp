/*
 * Turns one MIDI piece into interleaved float stereo samples through FluidSynth, and writes such a
 * rendering as a WAVE file. RenderPiece first measures the piece, then builds settings, synth and
 * player in that order. It loads the soundfont and pins the piece's presets before playing, then
 * pulls blocks from the synth until one pass plus a tail is filled. The tail is the loop's restart
 * for looping pieces and a linear fade for pieces played once. kGamePieces pairs each file with
 * how it plays, and DefaultSoundFont supplies a soundfont path when the caller has none.
 */
#include "render/piece_render.h"

#include "audio/output.h"
#include "platform/common/midi_length.h"
#include "platform/sdl/music_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace assetgen::render {

const GamePiece kGamePieces[12] = {
    {"01jdrive.mid", Play::kLoop}, {"dayandda.mid", Play::kLoop}, {"cheerful.mid", Play::kLoop},
    {"deepdyed.mid", Play::kLoop}, {"dregsofs.mid", Play::kLoop}, {"potentia.mid", Play::kOnce},
    {"Battle.mid", Play::kLoop},   {"Edge.mid", Play::kLoop},     {"2300.mid", Play::kOnce},
    {"tk_f01.mid", Play::kLoop},   {"mission.mid", Play::kLoop},  {"lone.mid", Play::kOnce},
};

namespace {

// The synthesizer's messages would only repeat the errors thrown here.
void QuietSynth() {
    // The lambda runs once, on the first call; warnings, info and debug messages go nowhere, while
    // the error levels are left as they were.
    static const bool quiet = [] {
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)quiet;
}

// Owns the three FluidSynth objects so that every throw in RenderPiece frees them; the destructor
// deletes the player, then the synth, then the settings, each before the object it was made from.
struct SynthParts {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    ~SynthParts() {
        if (player) delete_fluid_player(player);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

} // namespace

std::string DefaultSoundFont() {
    // Returns the first listed path that is a regular file; directories and missing paths are
    // skipped, and an empty string means none was found.
    for (const char* path : kvsdl::kFallbackSoundFonts) {
        struct stat info {};
        if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) return path;
    }
    return {};
}

Rendering RenderPiece(const std::vector<uint8_t>& midi, Play play, const std::string& soundFont,
                      double restartSeconds) {
    QuietSynth();
    const kvsdl::MidiLength length = kvsdl::MeasureMidi(midi);
    if (!length.valid) throw std::runtime_error("not a playable MIDI file: " + length.problem);

    SynthParts s;
    s.settings = kvsdl::NewMusicSettings(kvsdl::kMusicRate);
    // A null settings object leaves synth null, so both failures reach the same throw.
    if (s.settings) s.synth = new_fluid_synth(s.settings);
    if (!s.synth) throw std::runtime_error("the synthesizer cannot be made");
    const int font = fluid_synth_sfload(s.synth, soundFont.c_str(), 0);
    if (font < 0) throw std::runtime_error("the soundfont cannot be read: " + soundFont);
    for (const kvsdl::MidiPreset& p : length.presets)
        fluid_synth_pin_preset(s.synth, font, p.bank, p.program);
    kvsdl::ResetMusicChannels(s.synth, length.presets);
    s.player = new_fluid_player(s.synth);
    // A loop count of -1 repeats the piece without end; 1 plays it a single time.
    if (!s.player || fluid_player_add_mem(s.player, midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_set_loop(s.player, play == Play::kLoop ? -1 : 1) != FLUID_OK ||
        fluid_player_play(s.player) != FLUID_OK)
        throw std::runtime_error("the piece cannot be played");

    Rendering r;
    r.rate = kvsdl::kMusicRate;
    r.milliseconds = length.milliseconds;
    // int64_t keeps milliseconds times rate from overflowing; e.g. 2500 ms at 48000 Hz gives
    // 120000 frames.
    r.passFrames = static_cast<size_t>(int64_t{length.milliseconds} * r.rate / 1000);
    const size_t after = play == Play::kLoop
                             ? static_cast<size_t>(restartSeconds * r.rate)
                             : static_cast<size_t>(int64_t{kvsdl::kMusicEndFadeMs} * r.rate / 1000);
    const size_t total = r.passFrames + after;
    r.stereo.resize(2 * total);
    constexpr size_t kBlock = 1024; // as the game's output asks for them
    // The last block is shortened to what remains, so exactly total frames are written; left
    // samples go to even indices and right to odd ones, both with a stride of 2.
    for (size_t at = 0; at < total; at += kBlock) {
        const int n = static_cast<int>(std::min(kBlock, total - at));
        float* out = r.stereo.data() + 2 * at;
        fluid_synth_write_float(s.synth, n, out, 0, 2, out, 1, 2);
    }
    if (play == Play::kOnce) { // the game's fade from the last event
        for (size_t i = 0; i < after; ++i) {
            // Gain falls linearly from 1 toward 0 over the tail: with after = 4, the frames get 1,
            // 0.75, 0.5 and 0.25.
            const float gain = static_cast<float>(after - i) / static_cast<float>(after);
            r.stereo[2 * (r.passFrames + i)] *= gain;
            r.stereo[2 * (r.passFrames + i) + 1] *= gain;
        }
    }
    return r;
}

void WriteFloatWave(const std::filesystem::path& path, const Rendering& rendering) {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    const auto dataBytes = static_cast<uint32_t>(rendering.stereo.size() * 4);
    tag("RIFF");
    // The RIFF size counts everything after this field: 4 for WAVE, 24 for the fmt chunk, 8 for
    // the data header, then the samples.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(3, 2); // IEEE float
    put(2, 2);
    put(static_cast<uint32_t>(rendering.rate), 4);
    // Byte rate and block align follow from 2 channels of 4-byte samples, which is 8 bytes per
    // frame.
    put(static_cast<uint32_t>(rendering.rate) * 8, 4);
    put(8, 2);
    put(32, 2);
    tag("data");
    put(dataBytes, 4);
    for (float sample : rendering.stereo) {
        uint32_t bits;
        // memcpy takes the float's bit pattern without a pointer cast, and put then writes it
        // little-endian.
        std::memcpy(&bits, &sample, 4);
        put(bits, 4);
    }
    audio_out::WriteBytes(path, out);
}

} // namespace assetgen::render
