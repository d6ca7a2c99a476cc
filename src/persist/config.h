#pragma once
// The three settings that outlive a run, kept in "config.dat" beside the program.
#include <cstdint>

// The difficulties as config.dat, replays and the high-score table number them.
enum DifficultyLevel : int16_t { kEasy = 0, kNormal = 1, kHard = 2, kDifficultyCount = 3 };

extern int16_t Difficulty;     // a DifficultyLevel
extern int16_t SoundEffectsOn; // -1 on, 0 off
extern int16_t MusicOn;        // -1 on, 0 off

constexpr bool KnownDifficulty(int32_t level) {
    return level >= kEasy && level <= kHard;
}

// The one of three values that belongs to the difficulty in force.
template <class T> T ByDifficulty(T easy, T normal, T hard) {
    return Difficulty == kEasy ? easy : Difficulty == kHard ? hard : normal;
}

// Loading failures are reported and end the program (throw LoadingAborted).
void ConfigLoad();
// Saving failures are reported and the shutdown goes on.
void ConfigSave();
