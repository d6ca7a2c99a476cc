// The sound-effect reader as the game loads a wave: the size limit, the wave check, SDL's decoder
// and the mixer's conversion, on SDL's silent audio driver.
#include "music_synth.h"
#include "wave_file.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool OpenMixer() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0) std::abort();
    // The game's own output format.
    if (Mix_OpenAudio(kvsdl::kMusicRate, AUDIO_F32SYS, 2, 1024) != 0) std::abort();
    std::atexit([] {
        Mix_CloseAudio();
        SDL_Quit();
    });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool open = OpenMixer();
    (void)open;
    std::string problem;
    Mix_Chunk* chunk = kvsdl::DecodeWave(std::vector<uint8_t>(data, data + size), problem);
    if ((chunk == nullptr) == problem.empty()) std::abort(); // a reason exactly for a refusal
    if (!chunk) return 0;
    // Whatever the header claimed, the converted sound stays within the longest one allowed.
    constexpr uint64_t kBytesPerSecond = uint64_t{kvsdl::kMusicRate} * 2 * sizeof(float);
    if (chunk->alen > (kvsdl::kLongestWaveMs / 1000 + 1) * kBytesPerSecond) std::abort();
    Mix_FreeChunk(chunk);
    return 0;
}
