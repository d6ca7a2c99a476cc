#pragma once
// Whole-record reads and whole-file saves of the small settings files and the replays, with the
// game's error numbers: 53 missing, 62 input past end of file, 75 path/file access (read-only, a
// folder or a FIFO included), 61 disk full.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reads `size` bytes from the start of the file (a longer file is read as far as the record goes).
std::vector<uint8_t> ReadRecord(const std::string& path, size_t size);
// The same, but a shorter file gives what it holds instead of an error.
std::vector<uint8_t> ReadRecordStart(const std::string& path, size_t size);
// Makes the file hold exactly these bytes, creating it (and its folder, the per-user folder on
// first need) when missing. The old file is replaced only once the new one is whole on the disk,
// so a failed save leaves it as it was. A file with every write permission bit clear counts as
// read-only, also for root, and is left untouched.
void WriteRecord(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes the bytes as a new file under the first of `nameFor`(0), (1), ... (at most `attempts`)
// that no other file holds, never over one; returns the name taken.
std::string WriteNewRecord(const std::function<std::string(int)>& nameFor, int attempts,
                           const std::vector<uint8_t>& bytes);

void PutInt16(std::vector<uint8_t>& out, int16_t v);
void PutInt32(std::vector<uint8_t>& out, int32_t v);
int16_t GetInt16(const std::vector<uint8_t>& in, size_t at);
int32_t GetInt32(const std::vector<uint8_t>& in, size_t at);
