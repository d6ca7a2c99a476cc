#pragma once
// The replay theatre: a replay played back in the play screen can be driven like a video (speed,
// pause and step, seeks) and taken over at any frame. The game's rules know nothing of it: the
// speed changes only how often a frame is drawn and waited for, and every seek re-plays the
// replay silently from its start (screens/replay_seek.h).
#include "platform/system.h"

#include <cstdint>

// The theatre's keys (Windows virtual-key numbers), none of them a key of the game's own. The
// player may move them to other physical keys in controls.ini; the theatre asks for these.
enum TheatreKey : int32_t {
    kTheatreFastHold = VK_TAB, // held: four times as fast
    kTheatreSpeed = 'S',       // the next speed: x1/2, x1, x2, x4, x8, as fast as it goes
    kTheatreStep = VK_SPACE,   // while paused: one frame on
    kTheatreStep10 = 'F',      // while paused: ten frames on
    kTheatreBack10 = 'Q',      // 10 seconds back
    kTheatreForward10 = 'E',   // 10 seconds on
    kTheatreBack60 = 'A',      // 60 seconds back
    kTheatreForward60 = 'D',   // 60 seconds on
    kTheatrePrevStage = '1',   // the start of the previous stage
    kTheatreStageStart = '2',  // the start of this stage
    kTheatreNextStage = '3',   // the start of the next stage
    kTheatreLastHit = 'H',     // the frame the ship was last hit in
    kTheatreTakeOver = 'C',    // the player flies on from here
    kTheatreBar = 'B',         // the replay bar on and off
};

// The play screen when the launch pad (or the command line) chose playback: prepares the play,
// plays the replay back until it ends and returns the next screen, as PlayScreen does. A run
// taken over is kept in the replays folder and never ranked.
int32_t ReplayScreen();
// The last playback ran to the play's own end (not left with F6 or F12, not taken over).
extern bool TheatrePlayedToEnd;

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
