// kv_web_music: the music of the browser build, rendered ahead. Every piece of a program folder
// is rendered once as the music cache renders it (music_cache.h: the game's own synthesizer
// settings, the first two passes and the start of the third, then the played-once ending), and
// written as an Ogg Vorbis file named by its contents, with pieces.json telling the page where
// each pass and the ending lie.
//
// The page plays a looping piece with the browser's own loop points, which jump without a
// crossfade. So the start of the third pass, where the native player fades from it into the
// second pass's start when going round, is written here already faded: after [0, loopEnd) come
// kLoopOverlap frames that go from the third pass's start into the second's, and the loop runs
// from loopStart + kLoopOverlap to loopEnd + kLoopOverlap. What is heard is what the native
// player plays, frame for frame, without a crossfade in the page.
#include "platform/common/midi_length.h"
#include "platform/sdl/music_cache.h"
#include "platform/sdl/music_synth.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// About 64 kbit/s for the game's pieces: the whole set stays a few megabytes, fetched a piece
// at a time, and the pieces keep their reverb without audible artefacts on a laptop's speakers.
constexpr float kWebQuality = 0.0f;

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + part.string());
    }
    fs::rename(part, path);
}

struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* self) {
    auto* m = static_cast<Memory*>(self);
    const size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return size == 0 ? 0 : n / size;
}

// Every stereo frame of an Ogg Vorbis stream, interleaved.
std::vector<float> Decode(const std::vector<uint8_t>& vorbis) {
    Memory m{&vorbis};
    OggVorbis_File file{};
    const ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&m, &file, nullptr, 0, callbacks) != 0)
        throw std::runtime_error("the rendered piece cannot be decoded");
    std::vector<float> out;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long got = ov_read_float(&file, &pcm, 4096, &section);
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        for (long i = 0; i < got; ++i) {
            out.push_back(pcm[0][i]);
            out.push_back(pcm[1][i]);
        }
    }
    ov_clear(&file);
    return out;
}

std::vector<uint8_t> Encode(const std::vector<float>& stereo, int rate) {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    if (vorbis_encode_init_vbr(&info, 2, rate, kWebQuality) != 0)
        throw std::runtime_error("the encoder refuses its settings");
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, 1);
    std::vector<uint8_t> out;
    ogg_page page;
    const auto addPage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, books;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &books);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &books);
    while (ogg_stream_flush(&stream, &page) != 0)
        addPage();
    const auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    addPage();
            }
        }
    };
    const size_t frames = stereo.size() / 2;
    for (size_t at = 0; at < frames; at += 4096) {
        const int n = static_cast<int>(std::min<size_t>(4096, frames - at));
        float** buffer = vorbis_analysis_buffer(&dsp, n);
        for (int i = 0; i < n; ++i) {
            buffer[0][i] = stereo[2 * (at + i)];
            buffer[1][i] = stereo[2 * (at + i) + 1];
        }
        vorbis_analysis_wrote(&dsp, n);
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        addPage();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::string Hex(uint64_t v, int digits) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return std::string(text).substr(0, static_cast<size_t>(digits));
}

std::string DefaultSoundFont() {
    for (const char* path : kvsdl::kFallbackSoundFonts) {
        struct stat info {};
        if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) return path;
    }
    return {};
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kv_web_music [--soundfont FILE] PROGRAM_FOLDER OUT_FOLDER\n"
                 "  renders PROGRAM_FOLDER/mid/*.mid as the game plays them into OUT_FOLDER\n"
                 "  (one .ogg a piece and pieces.json) for the browser build\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string soundFont = DefaultSoundFont();
    fs::path folder, outFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--soundfont" && i + 1 < argc)
            soundFont = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && folder.empty())
            folder = arg;
        else if (!arg.empty() && arg[0] != '-' && outFolder.empty())
            outFolder = arg;
        else
            return Usage();
    }
    if (outFolder.empty()) return Usage();
    if (soundFont.empty()) {
        std::fprintf(stderr, "kv_web_music: no General MIDI soundfont is installed\n");
        return 2;
    }
    try {
        fs::create_directories(outFolder);
        std::vector<fs::path> pieces;
        for (const fs::directory_entry& e : fs::directory_iterator(folder / "mid"))
            if (e.path().extension() == ".mid") pieces.push_back(e.path());
        std::sort(pieces.begin(), pieces.end());
        if (pieces.empty()) throw std::runtime_error((folder / "mid").string() + ": no pieces");
        constexpr int kRate = kvsdl::kMusicRate;
        fluid_settings_t* settings = kvsdl::NewMusicSettings(kRate);
        if (!settings) throw std::runtime_error("the synthesizer's settings cannot be made");
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        // Files of an earlier build that no piece names any more are removed below.
        std::vector<std::string> written;
        std::string json = "{\n  \"rate\": " + std::to_string(kRate) +
                           ",\n  \"overlap\": " + std::to_string(kvsdl::kLoopOverlap) +
                           ",\n  \"pieces\": {";
        size_t total = 0;
        for (size_t p = 0; p < pieces.size(); ++p) {
            const std::vector<uint8_t> midi = ReadAll(pieces[p]);
            const kvsdl::MidiLength measured = kvsdl::MeasureMidi(midi);
            if (!measured.valid)
                throw std::runtime_error(pieces[p].string() + ": " + measured.problem);
            kvsdl::RenderedPiece r;
            std::string problem;
            if (!kvsdl::RenderPiece(settings, soundFont, kRate, midi, measured, r, problem))
                throw std::runtime_error(pieces[p].string() + ": " + problem);
            std::vector<float> stereo = Decode(r.vorbis);
            if (static_cast<int64_t>(stereo.size() / 2) != r.frames)
                throw std::runtime_error(pieces[p].string() + ": the rendering lost frames");
            // The going round, faded as CachedPiecePlayer fades it.
            constexpr int64_t kOverlap = kvsdl::kLoopOverlap;
            for (int64_t i = 0; i < kOverlap; ++i) {
                const float w = (static_cast<float>(i) + 0.5f) / kOverlap;
                for (int c = 0; c < 2; ++c) {
                    float& third = stereo[static_cast<size_t>(2 * (r.loopEnd + i) + c)];
                    const float second = stereo[static_cast<size_t>(2 * (r.loopStart + i) + c)];
                    third = second * w + third * (1 - w);
                }
            }
            const std::vector<uint8_t> ogg = Encode(stereo, kRate);
            const std::string stem = pieces[p].stem().string();
            const std::string name =
                stem + "-" + Hex(kvsdl::HashBytes(ogg.data(), ogg.size()), 12) + ".ogg";
            WriteAll(outFolder / name, ogg);
            written.push_back(name);
            total += ogg.size();
            char line[512];
            std::snprintf(
                line, sizeof line,
                "%s\n    \"%s\": {\"file\": \"%s\", \"bytes\": %zu, \"milliseconds\": %u, "
                "\"frames\": %lld, \"length\": %lld, \"loopStart\": %lld, "
                "\"loopEnd\": %lld, \"ending\": %lld}",
                p == 0 ? "" : ",", pieces[p].filename().c_str(), name.c_str(), ogg.size(),
                measured.milliseconds, static_cast<long long>(r.frames),
                static_cast<long long>(r.length), static_cast<long long>(r.loopStart),
                static_cast<long long>(r.loopEnd), static_cast<long long>(r.ending));
            json += line;
            std::printf("%-14s %7.1f s %8zu bytes\n", pieces[p].filename().c_str(),
                        static_cast<double>(r.frames) / kRate, ogg.size());
        }
        json += "\n  }\n}\n";
        delete_fluid_settings(settings);
        WriteAll(outFolder / "pieces.json", {json.begin(), json.end()});
        for (const fs::directory_entry& e : fs::directory_iterator(outFolder)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() == ".ogg" &&
                std::find(written.begin(), written.end(), name) == written.end())
                fs::remove(e.path());
        }
        std::printf("%zu pieces, %zu bytes in %s\n", pieces.size(), total, outFolder.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_web_music: %s\n", e.what());
        return 1;
    }
}
