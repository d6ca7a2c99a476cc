#pragma once
// controls.ini: the player's own keys and pad buttons for each of the game's keys, a small text
// file beside config.dat. Lines are `entry = key, key, pad button`; keys carry SDL's key names
// ("Z", "Left Shift", "Keypad 8"), pad buttons SDL's game-controller names after "pad"
// ("pad a", "pad leftshoulder"). The game keeps asking for its own keys; only the platform reads
// this file, so replays stay valid under any mapping. Needs no display: kv_cfg writes the file
// with the same code.
#include "platform/theatre_controls.h"

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvsdl {

// Each action is one row of the table in controls_file.cpp, in this order; another action (keys
// of a later screen, say) is one more name here and one more row there.
enum Action : int {
    kUp,
    kDown,
    kLeft,
    kRight,
    kWide,
    kStraight,
    kWide2,
    kStraight2,
    kStart,
    kYes,
    kNo,
    kPause,
    kTitle,
    kQuit,
    kScreenshot,
    // The replay theatre's keys, in the order of its own list (theatre::Action): they act only
    // while a replay plays back.
    kFastHold,
    kSpeedCycle,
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
    kReplayBar,
    // The launch pad's list of replays to play back.
    kLibrary,
    // The practice tools: rewind and slow motion in a flight, the hit box in a flight and in
    // playback, the input display in playback.
    kRewind,
    kSlowMotion,
    kHitBox,
    kInputDisplay,
    kActionCount
};
static_assert(kLibrary - kFastHold == theatre::kActionCount,
              "one entry per action of the theatre's list, in its order");

// What a pad button given to an action presses.
enum class PadRole : int8_t { NoButton, GameButton, Up, Down, Left, Right };

struct ActionInfo {
    const char* name;    // the entry in controls.ini
    const char* english; // what it does, for the settings dialog
    int32_t virtualKey;  // the game's key it answers for; 0 for the platform's own actions
    PadRole padRole;     // NoButton: takes no pad button
    int gameButton;      // with PadRole::GameButton: the game's joystick button 1..13
    std::vector<SDL_Scancode> keys;                // the defaults
    std::vector<SDL_GameControllerButton> buttons; // the defaults
};

const std::array<ActionInfo, kActionCount>& Actions();

constexpr size_t kMaxKeysPerAction = 8;
constexpr size_t kMaxButtonsPerAction = 4;
constexpr const char* kControlsFile = "controls.ini";

struct Controls {
    std::array<std::vector<SDL_Scancode>, kActionCount> keys;
    std::array<std::vector<SDL_GameControllerButton>, kActionCount> buttons;
    bool operator==(const Controls&) const = default;
};

Controls DefaultControls();

// A reading of controls.ini: the controls in force and one text per problem (a line that was
// ignored, or the whole file), without the file's name in front.
struct ControlsRead {
    Controls controls;
    std::vector<std::string> problems;
};

// A bad line is ignored and its entry keeps its default; a key or button an entry's line takes
// from another entry's defaults is dropped there, so no physical key acts as two entries.
ControlsRead ParseControls(const std::string& text);
// A missing file gives the defaults without a problem.
ControlsRead ReadControlsFile(const std::string& path);
// The whole file for these controls, read back by ParseControls as the same controls.
std::string FormatControls(const Controls& controls);
// One text per key or pad button held by two entries; empty when there is none.
std::vector<std::string> ControlConflicts(const Controls& controls);

// SDL's key name ("Comma" for the comma key, whose name would split the line); "" when unknown.
std::string KeyName(SDL_Scancode key);
// Accepts SDL's names in any case; false for an unknown name.
bool KeyFromName(const std::string& name, SDL_Scancode* key);
std::string ButtonName(SDL_GameControllerButton button);
// Keys no entry may take: the development build's toggles.
bool ReservedKey(SDL_Scancode key);

} // namespace kvsdl
