#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace assetgen::audio_out {

// Creates dir (and its parents); throws std::runtime_error naming the folder when it cannot.
void MakeFolder(const std::filesystem::path& dir);
// Writes the bytes to path; throws std::runtime_error naming the file when it cannot.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

} // namespace assetgen::audio_out
