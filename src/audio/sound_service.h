#pragma once
// The game's five sound operations. They honour the music and sound-effect switches of the
// settings; stopping and the playing test always reach the library.
#include "audio/music_pieces.h"
#include "audio/sound_effects.h"

#include <array>
#include <cstdint>
#include <string>

// The music pieces and sound effects by number, relative to the program folder, and their full
// paths once the loading checks have found them.
extern const std::array<const char*, kMusicPieceCount> kMusicFiles;
extern const std::array<const char*, 6> kSoundEffectFiles;
extern std::array<std::string, kMusicPieceCount> MusicPaths;
extern std::array<std::string, 6> SoundEffectPaths;

void LoadMusic(MusicPiece piece);
void StartMusic(int16_t loop, int32_t count);
bool IsMusicPlaying();
void StopMusic(int32_t fadeMilliseconds);
void PlaySoundEffect(int32_t slot);
// Plays a sound effect a number of times over, as one frame's event (the engine flame always
// sounds twice at once).
void SoundTimes(int32_t slot, int32_t times);

// What the game last asked of the music, noted whether or not the music is on, and when, on a
// clock of frames its caller keeps (MusicCueClock). The replay theatre mutes the music while it
// runs fast or seeks; from this it starts the right piece at the right place again.
struct MusicCueRecord {
    int32_t loaded = -1; // the piece last loaded
    int32_t piece = -1;  // the piece last started, -1 none
    int16_t loop = 0;
    int32_t count = 0;
    int64_t startedAt = 0;
    bool stopped = true; // stopped or fading out since it started
};
extern MusicCueRecord MusicCue;
extern int64_t MusicCueClock;
// Starts the piece of the cue again at the place it reaches by `clock` (frames of 25 ms), when
// the music is on and the piece had not been stopped.
void ResumeMusicCue(int64_t clock);

// The frame (on MusicCueClock) each sound-effect slot was last started on, -1 never; noted
// whether or not the effects are on, so that the replay theatre can sound them again after a
// seek or a fast run.
extern std::array<int64_t, 6> SoundEffectCue;
void ForgetSoundEffectCue();
// Starts again, each from the place it reaches by `clock`, the effects still sounding then,
// when the effects are on.
void ResumeSoundEffects(int64_t clock);
