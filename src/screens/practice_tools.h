#pragma once
// The practice tools: rewind and slow motion in a live flight, the ship's hit box in a flight and
// in playback, the inputs of a replay in playback. They sit beside the game's rules: a flight
// that uses none of them is the game as it always was, and one that rewinds or slows down is
// never ranked and says so.
#include "screens/practice_views.h"

#include <cstdint>

// The tools' keys (Windows virtual-key numbers), none of them a key of the game's own, of the
// development build's or of the replay theatre's. The player may move them in controls.ini. The
// views' keys are beside the views (screens/practice_views.h).
enum PracticeKey : int32_t {
    kRewindKey = 'R',     // in a flight: 5 s back; held, 5 s more each quarter second
    kSlowMotionKey = 'M', // in a practice run: the next speed, x1, x1/2, x1/4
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
