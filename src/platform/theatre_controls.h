#pragma once
// The replay theatre's actions with the keys and pad buttons they answer to, listed once: the
// theatre asks for these keys and buttons, and the platform's controls file offers each action to
// the player under its entry name.
#include "platform/system.h"

#include <cstdint>

// The theatre's keys (Windows virtual-key numbers), none of them a key of the game's own. The
// player may move them to other physical keys in controls.ini; the theatre asks for these.
enum TheatreKey : int32_t {
    kTheatreFastHold = VK_TAB, // held: four times as fast
    kTheatreSpeed = 'S',       // the next speed: x1/2, x1, x2, x4, x8, as fast as it goes; with
                               // Shift the one before
    kTheatreStep = VK_SPACE,   // while paused: one frame on
    kTheatreStep10 = 'F',      // while paused: ten frames on
    kTheatreBack10 = 'Q',      // 10 seconds back
    kTheatreForward10 = 'E',   // 10 seconds on
    kTheatreBack60 = 'A',      // 60 seconds back
    kTheatreForward60 = 'D',   // 60 seconds on
    kTheatrePrevStage = '1',   // the start of the previous stage
    kTheatreStageStart = '2',  // the start of this stage
    kTheatreNextStage = '3',   // the start of the next stage
    kTheatreLastHit = 'H',     // the frame the ship was last hit in; with Shift the hit before
    kTheatreTakeOver = 'C',    // the player flies on from here
    kTheatreBar = 'B',         // the replay bar on and off
};

namespace theatre {

enum Action : int32_t {
    kFastHold,
    kSpeed,
    kStep,
    kStep10,
    kBack10,
    kForward10,
    kBack60,
    kForward60,
    kPrevStage,
    kStageStart,
    kNextStage,
    kLastHit,
    kTakeOver,
    kBar,
    kActionCount
};

struct Control {
    const char* name;    // the entry in controls.ini
    const char* english; // what it does, for the settings dialog
    int32_t key;         // a TheatreKey
    // The game's joystick button (1..13), 0 none. By default they are the pad's spare ones: X (3)
    // holding fast or stepping (one acts while paused, the other not), Y (7) the speed, the
    // shoulders (8, 9) and triggers (12, 13) the seeks, the stick presses (10, 11) the bar and
    // taking over.
    int32_t button;
    // The controls file takes pad buttons for it: not for stepping, which shares fast's button,
    // nor for the minute seeks, whose triggers are no buttons to SDL and always seek.
    bool padEntry;
};

// One row per action, in the order of Action.
inline constexpr Control kControls[kActionCount] = {
    {"fast", "replay: fast while held", kTheatreFastHold, 3, true},
    {"speed", "replay: next speed", kTheatreSpeed, 7, true},
    {"step", "replay paused: one frame", kTheatreStep, 3, false},
    {"step10", "replay paused: ten frames", kTheatreStep10, 0, false},
    {"back10", "replay: 10 s back", kTheatreBack10, 8, true},
    {"forward10", "replay: 10 s on", kTheatreForward10, 9, true},
    {"back60", "replay: 60 s back", kTheatreBack60, 12, false},
    {"forward60", "replay: 60 s on", kTheatreForward60, 13, false},
    {"prevstage", "replay: previous stage", kTheatrePrevStage, 0, false},
    {"stagestart", "replay: this stage's start", kTheatreStageStart, 0, false},
    {"nextstage", "replay: next stage", kTheatreNextStage, 0, false},
    {"lasthit", "replay: last hit", kTheatreLastHit, 0, false},
    {"takeover", "replay: take over", kTheatreTakeOver, 11, true},
    {"replaybar", "replay: bar on/off", kTheatreBar, 10, true},
};

} // namespace theatre
