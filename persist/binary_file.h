#pragma once
// Whole-record reads and in-place writes of the small settings files, with the game's error
// numbers: 53 missing, 62 input past end of file, 75 path/file access (read-only included).
#include <cstdint>
#include <string>
#include <vector>

// Reads `size` bytes from the start of the file.
std::vector<uint8_t> ReadRecord(const std::string& path, size_t size);
// Writes the bytes from offset 0, creating the file (and its folder, the per-user folder on first
// need) when missing and overwriting an existing one in place. A file with every write permission
// bit clear counts as read-only, also for root.
void WriteRecord(const std::string& path, const std::vector<uint8_t>& bytes);

void PutInt16(std::vector<uint8_t>& out, int16_t v);
void PutInt32(std::vector<uint8_t>& out, int32_t v);
int16_t GetInt16(const std::vector<uint8_t>& in, size_t at);
int32_t GetInt32(const std::vector<uint8_t>& in, size_t at);
