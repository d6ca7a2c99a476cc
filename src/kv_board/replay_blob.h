#pragma once
// A stored replay: addressed by the SHA-256 of the file as uploaded, kept zstd-compressed (a replay
// is mostly zeros, so a whole run takes a few kilobytes).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace board {

// Lower-case hex.
std::string Sha256Hex(const std::string& bytes);
std::string Compress(const std::string& bytes);
// nullopt when the data is not one zstd frame of at most `limit` bytes.
std::optional<std::string> Decompress(const std::string& data, size_t limit);

} // namespace board
