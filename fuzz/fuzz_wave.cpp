// The sound-effect reader as the game loads a wave: the size limit, the wave check, SDL's decoder
// and the mixer's conversion, on SDL's silent audio driver.
#include "music_synth.h"
#include "wave_file.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kvsdl::OpenSilentMixer()) std::abort();
    std::string problem;
    const std::optional<size_t> decoded =
        kvsdl::DecodedWaveBytes(std::vector<uint8_t>(data, data + size), problem);
    if (decoded.has_value() != problem.empty()) std::abort(); // a reason exactly for a refusal
    // Whatever the header claimed, the converted sound stays within the longest one allowed.
    constexpr uint64_t kBytesPerSecond = uint64_t{kvsdl::kMusicRate} * 2 * sizeof(float);
    if (decoded && *decoded > (kvsdl::kLongestWaveMs / 1000 + 1) * kBytesPerSecond) std::abort();
    return 0;
}
