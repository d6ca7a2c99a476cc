#pragma once
// A golden replay's trail: the low 32 bits of the state hash after the logic of every frame, as
// little-endian words.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

inline std::vector<uint32_t> ReadTrailFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint32_t> trail;
    unsigned char b[4];
    while (in.read(reinterpret_cast<char*>(b), 4))
        trail.push_back(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    return trail;
}
