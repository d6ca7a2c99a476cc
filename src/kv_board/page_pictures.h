#pragma once
// The score board's style sheet, with the game's title logo and digits inside it as PNG pictures
// made from the generated sheets when the board is built.
#include <string>

namespace board {

std::string BoardStyleSheet();

// Base64 PNGs written at build time (page_pictures_data.cpp in the build folder).
extern const char kLogoPng[];   // the title logo, 640 x 160, black transparent
extern const char kDigitsPng[]; // the ten digits, 240 x 24, black transparent

} // namespace board
