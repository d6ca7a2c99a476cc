#pragma once
#include <filesystem>

namespace assetgen {
// Draws the 42 sprite sheets into outDir/image (24-bit BMP). Throws std::runtime_error on failure.
void WriteImages(const std::filesystem::path& outDir);
// Writes one PNG per sheet into outDir: the sheet at twice its size with the outline of every cell
// the game reads, for looking the pictures over. Throws std::runtime_error on failure.
void WriteContactSheets(const std::filesystem::path& outDir);
} // namespace assetgen
