#pragma once
// The loading steps that make sure the music and sound files are there and read every picture.
#include <array>
#include <string>

extern const std::array<const char*, 12> kMusicFiles;
extern const std::array<const char*, 6> kSoundEffectFiles;
extern std::array<std::string, 12> MusicPaths; // full paths, set by the music check
extern std::array<std::string, 6> SoundEffectPaths;

// Each reports its own failure in a message box and then throws LoadingAborted.
void MusicCheck();
void SoundEffectCheck();
void GraphicsLoad();

// Thrown after a loading step has shown its message: the program ends at once, saving nothing.
struct LoadingAborted {
    int exitCode = 1;
};

// The Windows line break the game's messages use.
inline constexpr const char* kCrLf = "\r\n";
