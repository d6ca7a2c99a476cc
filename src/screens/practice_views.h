#pragma once
// The practice views: the ship's hit box in a flight and in playback, and the inputs of the frame
// shown in playback. Every play frame draws them, before the pause; like the practice tools they
// sit beside the game's rules and change nothing the play keeps.
#include <cstdint>

// Their keys (Windows virtual-key numbers), none of them a key of the game's own, of the
// development build's or of the replay theatre's. The player may move them in controls.ini.
enum PracticeViewKey : int32_t {
    kHitBoxKey = 'K', // in a flight and in playback: the ship's hit box on and off
    kInputsKey = 'I', // in playback: the input display on and off
};

// Where the input display stands: at the bottom, between the counters and the REPLAY mark, where
// nothing of the HUD is drawn.
constexpr int32_t kInputDisplayX = 300, kInputDisplayY = 430;
// The input display of playback is shown (its key hides it).
extern bool InputDisplayShown;
// Set by the replay theatre while it plays: whether its bar is shown. The input display stands
// beside the bar only; a rewind's re-play is a playback too, of the flight's own inputs, without
// a theatre and so without it.
extern bool (*PlaybackBarShown)();

// Before the pause, over the picture: the ship's hit box and, in playback, the inputs of the
// frame shown; their keys are read here too, so that they act in a flight and in playback.
void DrawPracticeViews();
// Reads the keys of the hit box and the input display; true when one of them changed a view
// (the theatre's pause then draws its held picture again).
bool ReadPracticeViewKeys();

// True on the frame a key goes down; `was` keeps its state from the last call.
bool KeyWentDown(bool now, bool& was);
