#pragma once
// The sound-effect files: read whole (a regular file, within a size no damaged or foreign file can
// pass), checked as a RIFF wave of a sound-effect's length, and only then decoded for the mixer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace kvsdl {

// Far above any sound of ours (the longest lasts about a second).
inline constexpr size_t kLargestWaveFile = 4u << 20;
inline constexpr uint32_t kLongestWaveMs = 20000;

// Reads the file, or says why not in `problem` (empty on success).
std::vector<uint8_t> ReadWaveFile(const std::string& path, std::string& problem);
// Decodes a wave file's bytes into a chunk in the mixer's format (the mixer must be open), or
// returns nullptr and says why in `problem`.
Mix_Chunk* DecodeWave(const std::vector<uint8_t>& bytes, std::string& problem);

// For checks without a sound card (the fuzz target): opens the mixer in the game's output format
// on SDL's silent audio driver, once; false when it cannot be opened.
bool OpenSilentMixer();
// Decodes as DecodeWave does and frees the chunk: the size of the converted sound in bytes, or
// nothing (and why, in `problem`) for a refused file.
std::optional<size_t> DecodedWaveBytes(const std::vector<uint8_t>& bytes, std::string& problem);

} // namespace kvsdl
