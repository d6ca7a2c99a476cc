#pragma once
// The replay theatre: a replay played back in the play screen can be driven like a video (speed,
// pause and step, seeks) and taken over at any frame. The game's rules know nothing of it: the
// speed changes only how often a frame is drawn and waited for, and every seek re-plays the
// replay silently from its start (screens/replay_seek.h).
#include "platform/system.h"
#include "platform/theatre_controls.h"

#include <cstdint>

// The play screen when the launch pad (or the command line) chose playback: prepares the play,
// plays the replay back until it ends and returns the next screen, as PlayScreen does. A run
// taken over is kept in the replays folder and never ranked.
int32_t ReplayScreen();
// Where the next playback starts: a stage of the play and a frame of it, as kv_replay --at names
// a moment (stage 0: the play's start). Taken by that playback, then back to 0.
extern int32_t TheatreStartStage, TheatreStartFrame;
// The last playback ran to the play's own end (not left with F6 or F12, not taken over).
extern bool TheatrePlayedToEnd;
// A playback is under way with its bar shown: what stands beside the bar (the inputs held) is
// shown with it, and the picture the game defines is left alone without it.
bool TheatreBarShown();

// The speeds in the order the speed key cycles them.
enum TheatreSpeed : int32_t {
    kSpeedHalf,
    kSpeedOne,
    kSpeedTwo,
    kSpeedFour,
    kSpeedEight,
    kSpeedMax,
    kSpeedCount
};
