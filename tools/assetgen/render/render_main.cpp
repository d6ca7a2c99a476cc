// kv_music_render: plays every piece of a program folder through the game's own synthesizer
// settings, prints its loudness (EBU R128 integrated loudness and loudness range) and sample
// peak, and the sound effects' levels as the game plays them beside it. With --wav it also
// writes each rendering as a WAVE file to listen to. Exits with 1 when a piece lies outside the
// loudness window or above the peak limit.
#include "render/loudness.h"
#include "render/piece_render.h"

#include "platform/sdl/music_synth.h"
#include "platform/sdl/output_mix.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

constexpr int32_t kGameSlotVolume = 92; // the volume the game sets on every wave slot

// Reads the whole file as bytes; a path that cannot be opened throws with the path in the message,
// which main prints before exiting with 2.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples of a 16-bit mono PCM wave, as floats; empty when the file is not one.
std::vector<float> ReadMonoWave(const std::vector<uint8_t>& d) {
    // Little-endian integer of n bytes at offset at; every caller has already checked that those
    // bytes lie inside d.
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint32_t{d[at + i]} << (8 * i);
        return v;
    };
    // Needs the 12-byte RIFF/WAVE header; anything else yields an empty vector, which main reports
    // as an error.
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
        return {};
    bool mono16 = false;
    // Walks the chunks in file order; mono16 is set only by a fmt chunk, so a data chunk that
    // comes before fmt is not read.
    for (size_t at = 12; at + 8 <= d.size();) {
        const uint32_t size = le(at + 4, 4);
        const size_t body = at + 8;
        if (body + size > d.size()) return {};
        if (!std::memcmp(d.data() + at, "fmt ", 4) && size >= 16)
            mono16 = le(body, 2) == 1 && le(body + 2, 2) == 1 && le(body + 14, 2) == 16;
        if (!std::memcmp(d.data() + at, "data", 4) && mono16) {
            std::vector<float> out;
            // Each 16-bit value divided by 32768 lands in [-1, 1); a trailing odd byte is dropped.
            for (size_t i = 0; i + 1 < size; i += 2)
                out.push_back(static_cast<int16_t>(le(body + i, 2)) / 32768.0f);
            return out;
        }
        // Chunks are padded to an even size, so an odd size skips one extra byte.
        at = body + size + (size & 1);
    }
    return {};
}

std::string Db(double value, const char* unit) {
    char text[32];
    // Any non-finite value prints as -inf with its unit rather than as a number.
    if (!std::isfinite(value)) return std::string("-inf ") + unit;
    // Signed, at least 6 characters wide, two decimals: -3 becomes " -3.00".
    std::snprintf(text, sizeof text, "%+6.2f %s", value, unit);
    return text;
}

int Usage() {
    std::fprintf(stderr, "usage: kv_music_render [--soundfont FILE] [--wav DIR] PROGRAM_FOLDER\n"
                         "  renders PROGRAM_FOLDER/mid/*.mid as the game plays them and\n"
                         "  measures them and PROGRAM_FOLDER/wav/*.wav\n");
    // Exit code 2 marks a usage or setup problem, apart from 1 for a piece outside the window.
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The fallback soundfont is looked up before parsing, so --soundfont replaces it.
    std::string soundFont = render::DefaultSoundFont();
    fs::path wavOut, folder;
    // A flag with no value after it, an unknown flag, or a second folder all end in the usage
    // message.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--soundfont" && i + 1 < argc) {
            soundFont = argv[++i];
        } else if (arg == "--wav" && i + 1 < argc) {
            wavOut = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            return Usage();
        }
    }
    if (folder.empty()) return Usage();
    // Reached when no fallback exists and no --soundfont was given; an empty --soundfont value
    // ends here too.
    if (soundFont.empty()) {
        std::fprintf(stderr, "kv_music_render: no General MIDI soundfont is installed\n");
        return 2;
    }
    try {
        // The output folder is made before any rendering, so a bad --wav path fails before the
        // long work starts.
        if (!wavOut.empty()) fs::create_directories(wavOut);
        std::printf("Music through the game's synthesizer: gain %.2f, %d voices, %d Hz, float "
                    "samples, reverb and chorus on\nsoundfont %s\n\n",
                    kvsdl::kMusicGain, kvsdl::kMusicPolyphony, kvsdl::kMusicRate,
                    soundFont.c_str());
        std::printf("%-14s %9s %12s %9s %12s\n", "piece", "length", "integrated", "range",
                    "sample peak");
        bool allWithin = true;
        // Each piece is read from the mid subfolder under its fixed name; a missing or unreadable
        // file throws and stops the whole run with exit code 2.
        for (const render::GamePiece& piece : render::kGamePieces) {
            const render::Rendering r = render::RenderPiece(
                ReadAll(folder / "mid" / piece.fileName), piece.play, soundFont);
            // Loudness over one pass; the peak also over the loop's restart or the end's fade.
            const loudness::Measure pass =
                loudness::MeasureStereo(r.stereo.data(), r.passFrames, r.rate);
            const loudness::Measure all =
                loudness::MeasureStereo(r.stereo.data(), r.stereo.size() / 2, r.rate);
            // A piece passes when its one-pass integrated loudness is within kWindowLu of
            // kTargetLufs and its peak, tail included, is at most kPeakLimitDbfs; a non-finite
            // loudness fails the first test.
            const bool within =
                std::fabs(pass.integratedLufs - loudness::kTargetLufs) <= loudness::kWindowLu &&
                all.peakDbfs <= loudness::kPeakLimitDbfs;
            allWithin = allWithin && within;
            std::printf("%-14s %6u ms %s %5.1f LU %s%s\n", piece.fileName, r.milliseconds,
                        Db(pass.integratedLufs, "LUFS").c_str(), pass.rangeLu,
                        Db(all.peakDbfs, "dBFS").c_str(), within ? "" : "  outside");
            // Each WAVE takes the piece's file name with its extension changed, e.g. Battle.mid
            // becomes Battle.wav.
            if (!wavOut.empty())
                render::WriteFloatWave(wavOut / fs::path(piece.fileName).replace_extension(".wav"),
                                       r);
        }
        std::printf("window %.1f LUFS +/- %.1f LU, sample peak <= %.1f dBFS: %s\n\n",
                    loudness::kTargetLufs, loudness::kWindowLu, loudness::kPeakLimitDbfs,
                    allWithin ? "every piece lies within" : "NOT every piece lies within");

        // The linear factor for the slot volume, also printed in decibels as 20 log10 of it.
        const double gain = kvsdl::WaveGain(kGameSlotVolume);
        std::printf("Sound effects at the game's slot volume %d (x%.3f, %s), mono on both "
                    "channels\n%-8s %12s %14s\n",
                    kGameSlotVolume, gain, Db(20 * std::log10(gain), "dB").c_str(), "effect",
                    "sample peak", "loudest 400 ms");
        // The six effect files have fixed names in the wav subfolder; any that is missing or not
        // 16-bit mono ends the run with exit code 2.
        for (const fs::path name : {"00.wav", "01.wav", "02.wav", "03.wav", "04.wav", "05.wav"}) {
            const std::vector<float> mono = ReadMonoWave(ReadAll(folder / "wav" / name));
            if (mono.empty())
                throw std::runtime_error((folder / "wav" / name).string() +
                                         " is not a 16-bit mono wave");
            // Followed by silence so its last 400 ms window is measured too.
            std::vector<float> stereo(2 * (mono.size() + kvsdl::kMusicRate / 2), 0.0f);
            for (size_t i = 0; i < mono.size(); ++i)
                stereo[2 * i] = stereo[2 * i + 1] = static_cast<float>(mono[i] * gain);
            const loudness::Measure m =
                loudness::MeasureStereo(stereo.data(), stereo.size() / 2, kvsdl::kMusicRate);
            std::printf("%-8s %s %s\n", name.c_str(), Db(m.peakDbfs, "dBFS").c_str(),
                        Db(m.maxMomentaryLufs, "LUFS").c_str());
        }
        // The effects are only printed; the exit code depends on the music pieces alone.
        return allWithin ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_music_render: %s\n", e.what());
        return 2;
    }
}
