#include "wave_file.h"

#include "base/file_io.h"
#include "music_synth.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>

namespace kvsdl {

std::vector<uint8_t> ReadWaveFile(const std::string& path, std::string& problem) {
    std::vector<uint8_t> bytes;
    problem.clear();
    if (const int e = fileio::ReadFileStart(path, kLargestWaveFile + 1, bytes)) {
        problem = e == fileio::kNotARegularFile ? "not a file" : std::strerror(e);
        bytes.clear();
    } else if (bytes.size() > kLargestWaveFile) {
        problem = "not a sound effect: too large";
        bytes.clear();
    }
    return bytes;
}

namespace {

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// Walks the file's chunks before any decoder sees it: a decoder allocates what a chunk claims, so
// every chunk must lie inside the file, and the format must be one a sound effect can have.
bool ChunksFit(const std::vector<uint8_t>& bytes, std::string& problem) {
    bool format = false, data = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t length = Le(bytes, at + 4, 4);
        if (length > bytes.size() - at - 8) {
            problem = "damaged wave file: a chunk runs past the end";
            return false;
        }
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (length < 16) break;
            const uint32_t channels = Le(bytes, at + 10, 2), rate = Le(bytes, at + 12, 4);
            if (channels < 1 || channels > 2 || rate < 4000 || rate > 192000) {
                problem = "not a sound effect: unusual rate or channels";
                return false;
            }
            format = true;
        }
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) data = true;
        at += 8 + size_t{length} + (length & 1);
    }
    if (!format || !data) problem = "damaged wave file: no format or no sound";
    return format && data;
}

} // namespace

Mix_Chunk* DecodeWave(const std::vector<uint8_t>& bytes, std::string& problem) {
    problem.clear();
    // Only a wave: the mixer would otherwise try every decoder it has on the bytes.
    if (bytes.size() < 12 || bytes.size() > kLargestWaveFile ||
        std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        problem = "not a wave file";
        return nullptr;
    }
    if (!ChunksFit(bytes, problem)) return nullptr;
    // Decoded once by SDL to learn its length before the mixer converts it: a header may claim a
    // rate or a length that would swell the converted sound beyond any memory.
    SDL_AudioSpec wave{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &wave,
                        &samples, &length)) {
        problem = SDL_GetError();
        return nullptr;
    }
    SDL_FreeWAV(samples);
    const uint64_t frameBytes = uint64_t{SDL_AUDIO_BITSIZE(wave.format) / 8u} * wave.channels;
    if (wave.freq < 4000 || wave.freq > 192000 || wave.channels < 1 || wave.channels > 2 ||
        frameBytes == 0 ||
        uint64_t{length} * 1000 / frameBytes / static_cast<uint64_t>(wave.freq) > kLongestWaveMs) {
        problem = "not a sound effect: unusual rate, channels or length";
        return nullptr;
    }
    Mix_Chunk* chunk =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!chunk) problem = Mix_GetError();
    return chunk;
}

bool OpenSilentMixer() {
    static const bool open = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(kMusicRate, AUDIO_F32SYS, 2, 1024) != 0) return false;
        std::atexit([] {
            Mix_CloseAudio();
            SDL_Quit();
        });
        return true;
    }();
    return open;
}

std::optional<size_t> DecodedWaveBytes(const std::vector<uint8_t>& bytes, std::string& problem) {
    Mix_Chunk* chunk = DecodeWave(bytes, problem);
    if (!chunk) return std::nullopt;
    const size_t size = chunk->alen;
    Mix_FreeChunk(chunk);
    return size;
}

} // namespace kvsdl
