#pragma once
// The program's icon, drawn rather than shipped as a picture: a light ship pointing up on a dark
// blue disc. The window shows it at 64 x 64; the build draws the same picture at the desktop's
// icon sizes for the installed menu entries.
#include <cstdint>
#include <vector>

// The window icon's size.
inline constexpr int kProgramIconSize = 64;

// `size` x `size` pixels, rows from the top, each 0xAARRGGBB with straight (not premultiplied)
// alpha.
std::vector<uint32_t> ProgramIconPixels(int size);
