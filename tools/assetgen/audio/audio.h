#pragma once
#include <filesystem>

namespace assetgen {
// Composes the twelve MIDI pieces into outDir/mid. Throws std::runtime_error on failure.
void WriteMusic(const std::filesystem::path& outDir);
// Synthesises the six sound effects into outDir/wav. Throws std::runtime_error on failure.
void WriteWaves(const std::filesystem::path& outDir);
} // namespace assetgen
