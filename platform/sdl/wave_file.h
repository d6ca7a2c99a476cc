#pragma once
// The sound-effect files: read whole (a regular file, within a size no damaged or foreign file can
// pass), checked as a RIFF wave of a sound-effect's length, and only then decoded for the mixer.
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvsdl {

// Far above any sound of ours (the longest lasts about a second).
inline constexpr size_t kLargestWaveFile = 4u << 20;
inline constexpr uint32_t kLongestWaveMs = 20000;

// Reads the file, or says why not in `problem` (empty on success).
std::vector<uint8_t> ReadWaveFile(const std::string& path, std::string& problem);
// Decodes a wave file's bytes into a chunk in the mixer's format (the mixer must be open), or
// returns nullptr and says why in `problem`.
Mix_Chunk* DecodeWave(const std::vector<uint8_t>& bytes, std::string& problem);

} // namespace kvsdl
