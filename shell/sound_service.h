#pragma once
// The game's five sound operations. They honour the music and sound-effect switches of the
// settings; stopping and the playing test always reach the library.
#include <cstdint>

void LoadMusic(int32_t number);
void StartMusic(int16_t loop, int32_t count);
bool IsMusicPlaying();
void StopMusic(int32_t fadeMilliseconds);
void PlaySoundEffect(int32_t slot);
