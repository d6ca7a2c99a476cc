#pragma once
// The practice tools: rewind and slow motion in a live flight, the ship's hit box in a flight and
// in playback, the inputs of a replay in playback. They sit beside the game's rules: a flight
// that uses none of them is the game as it always was, and one that rewinds or slows down is
// never ranked and says so.
#include "platform/system.h"

#include <cstdint>

// The tools' keys (Windows virtual-key numbers), none of them a key of the game's own, of the
// development build's or of the replay theatre's. The player may move them in controls.ini.
enum PracticeKey : int32_t {
    kRewindKey = 'R',     // in a flight: 5 s back; held, 5 s more each quarter second
    kSlowMotionKey = 'M', // in a practice run: the next speed, x1, x1/2, x1/4
    kHitBoxKey = 'K',     // in a flight and in playback: the ship's hit box on and off
    kInputsKey = 'I',     // in playback: the input display on and off
};
// The pad's left shoulder (the game's button 8), in playback the theatre's 10 s back.
constexpr int32_t kRewindButton = 8;

enum SlowMotion : int32_t { kSlowOne, kSlowHalf, kSlowQuarter, kSlowCount };

// While alive (the play screen of a live flight): the flight's inputs are kept, the rewind and
// slow-motion keys act, and the flight says when it is not ranked.
class PracticeFlight {
  public:
    PracticeFlight();
    ~PracticeFlight();
    PracticeFlight(const PracticeFlight&) = delete;
    PracticeFlight& operator=(const PracticeFlight&) = delete;
};

// Between two frames of a live flight: the slow-motion key, and the rewind key, which holds the
// flight here while it is held.
void PracticeKeysBetweenFrames();
// The wait of a frame of the live flight: the game's period, stretched by the slow motion.
uint32_t PracticeFramePeriod();
int32_t CurrentSlowMotion();
// Steps the slow motion on (the key's action).
void NextSlowMotion();

// Before the pause, over the picture: the ship's hit box and, in playback, the inputs of the
// frame shown; their keys are read here too, so that they act in a flight and in playback.
void DrawPracticeViews();
// Reads the keys of the hit box and the input display; true when one of them changed a view
// (the theatre's pause then draws its held picture again).
bool ReadPracticeViewKeys();
// Where the input display stands: at the bottom, between the counters and the REPLAY mark, where
// nothing of the HUD is drawn.
constexpr int32_t kInputDisplayX = 300, kInputDisplayY = 430;
// The input display of playback is shown (its key hides it).
extern bool InputDisplayShown;
