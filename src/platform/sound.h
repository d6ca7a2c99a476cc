#pragma once
// The sound library: MT routines play one MIDI piece at a time, ST routines play short wave sounds
// from slots 1..6. Implemented by platform/sdl (SDL2_mixer) and platform/headless (a call log).
#include <cstdint>
#include <string>

// Loads the MIDI file as the current piece. Throws KvError when it cannot be read.
void MTReadFile(const std::string& path);
// -1: the current piece repeats from its start when it ends; 0: it stops at its end.
void MTSetLoop(int32_t loop);
// Last call of every start sequence; afterwards the current piece is playing.
void MTSetPlayCount(int32_t count);
// 1 while a piece is playing.
int32_t MTIsPlay();
void MTStop();
// Moves the piece just started to `milliseconds` after its start, as if it had played that long
// (a looping piece goes round; a piece played once and already over ends).
void MTSeek(uint32_t milliseconds);
void MTFadeOut(int32_t milliseconds);

// Prepares wave output. Throws KvError on failure.
void STInit(int32_t windowHandle, int32_t reserved);
// Loads a wave file into slot 1..6. Throws KvError on failure.
void STReadFile(int32_t slot, const std::string& path, int32_t mode);
void STSetVolume(int32_t slot, int32_t volume);
void STPlay(int32_t slot);
// How long the wave of slot 1..6 sounds, in milliseconds; 0 for an empty slot.
uint32_t STLength(int32_t slot);
// As STPlay, but from `milliseconds` after the wave's start (past its end: nothing).
void STPlayFrom(int32_t slot, uint32_t milliseconds);
