#pragma once
// The game's five sound operations. They honour the music and sound-effect switches of the
// settings; stopping and the playing test always reach the library.
#include "audio/sound_effects.h"

#include <array>
#include <cstdint>
#include <string>

// The music pieces and sound effects by number, relative to the program folder, and their full
// paths once the loading checks have found them.
extern const std::array<const char*, 12> kMusicFiles;
extern const std::array<const char*, 6> kSoundEffectFiles;
extern std::array<std::string, 12> MusicPaths;
extern std::array<std::string, 6> SoundEffectPaths;

void LoadMusic(int32_t number);
void StartMusic(int16_t loop, int32_t count);
bool IsMusicPlaying();
void StopMusic(int32_t fadeMilliseconds);
void PlaySoundEffect(int32_t slot);
