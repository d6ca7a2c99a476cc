#pragma once
// The three settings that outlive a run, kept in "config.dat" beside the program.
#include <cstdint>

extern int16_t Difficulty;     // 0 EASY, 1 NORMAL, 2 HARD
extern int16_t SoundEffectsOn; // -1 on, 0 off
extern int16_t MusicOn;        // -1 on, 0 off

// Loading failures are reported and end the program (throw LoadingAborted).
void ConfigLoad();
// Saving failures are reported and the shutdown goes on.
void ConfigSave();
