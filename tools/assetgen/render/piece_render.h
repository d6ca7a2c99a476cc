#pragma once
// Renders a piece of music as the game plays it: the game's synthesizer settings, soundfont and
// channel reset, its loop or its end, written as floats so that what would clip is seen.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen::render {

enum class Play { kLoop, kOnce };

struct GamePiece {
    const char* fileName;
    Play play;
};

// The twelve pieces in the game's music order, each as the game starts it (the two it never
// plays are rendered once).
extern const GamePiece kGamePieces[12];

struct Rendering {
    int rate = 0;
    uint32_t milliseconds = 0; // the piece's length as the game measures it
    size_t passFrames = 0;     // frames of one pass, from the start
    std::vector<float> stereo; // interleaved; one pass, then the loop's restart or the end's fade
};

// The soundfont the game uses when the player chose none; empty when none is installed.
std::string DefaultSoundFont();

// Throws std::runtime_error when the piece or the soundfont cannot be read. A looping piece is
// rendered on for `restartSeconds` into its second pass, where the tails of its last notes
// sound over its first ones.
Rendering RenderPiece(const std::vector<uint8_t>& midi, Play play, const std::string& soundFont,
                      double restartSeconds = 3.0);

// Writes the rendering as a 32-bit float stereo WAVE file.
void WriteFloatWave(const std::filesystem::path& path, const Rendering& rendering);

} // namespace assetgen::render
