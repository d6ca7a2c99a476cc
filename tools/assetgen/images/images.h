#pragma once
#include <filesystem>

namespace assetgen {
// Draws the 42 sprite sheets into outDir/image (24-bit BMP). Throws std::runtime_error on failure.
void WriteImages(const std::filesystem::path& outDir);
} // namespace assetgen
