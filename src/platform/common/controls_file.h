#pragma once
// controls.ini: the player's own keys and pad buttons for each of the game's keys, a small text
// file beside config.dat. Lines are `entry = key, key, pad button`; keys carry their names ("Z",
// "Left Shift", "Keypad 8"), pad buttons the standard pad's names after "pad" ("pad a",
// "pad leftshoulder"). The game keeps asking for its own keys; only the platform reads this file,
// so replays stay valid under any mapping. One reader for every platform: a key is its USB usage
// number (which SDL's scancodes and the browser's key codes both come down to), a pad button its
// place in SDL's game-controller list, and each platform turns its own events into these.
#include "platform/system.h"
#include "platform/theatre_controls.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvcontrols {

// A physical key: its USB usage number (4 is A, 29 Z, 225 Left Shift); 0 none.
using KeyCode = int32_t;
// A standard pad's button: 0 a, 1 b, 2 x, 3 y, 4 back, 5 guide, 6 start, 7 leftstick,
// 8 rightstick, 9 leftshoulder, 10 rightshoulder, 11..14 the d-pad up, down, left, right, then
// misc1, paddle1..4, touchpad.
using PadButton = int32_t;

// The keys the defaults and the reserved keys name.
enum KeyNumber : KeyCode {
    kKeyA = 4,
    kKeyZ = 29,
    kKey1 = 30,
    kKey0 = 39,
    kKeyReturn = 40,
    kKeyEscape = 41,
    kKeyTab = 43,
    kKeySpace = 44,
    kKeyComma = 54,
    kKeyF1 = 58,
    kKeyF6 = 63,
    kKeyF7 = 64,
    kKeyF8 = 65,
    kKeyF9 = 66,
    kKeyF10 = 67,
    kKeyF11 = 68,
    kKeyF12 = 69,
    kKeyPrintScreen = 70,
    kKeyHome = 74,
    kKeyPageUp = 75,
    kKeyRight = 79,
    kKeyLeft = 80,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeyKeypadEnter = 88,
    kKeyCount = 512, // every key code is below this
};

// The buttons the defaults name, and how many there are.
enum PadButtonNumber : PadButton {
    kPadA,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadUp,
    kPadDown,
    kPadLeft,
    kPadRight,
    kPadButtonCount = 21,
};

// The key of a letter A..Z.
constexpr KeyCode LetterKey(char c) {
    return kKeyA + (c - 'A');
}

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
    const char* name;          // the entry in controls.ini
    const char* english;       // what it does, for the settings dialog
    int32_t virtualKey;        // the game's key it answers for; 0 for the platform's own actions
    PadRole padRole;           // NoButton: takes no pad button
    int gameButton;            // with PadRole::GameButton: the game's joystick button 1..13
    std::vector<KeyCode> keys; // the defaults
    std::vector<PadButton> buttons; // the defaults
};

const std::array<ActionInfo, kActionCount>& Actions();

constexpr size_t kMaxKeysPerAction = 8;
constexpr size_t kMaxButtonsPerAction = 4;
constexpr const char* kControlsFile = "controls.ini";

struct Controls {
    std::array<std::vector<KeyCode>, kActionCount> keys;
    std::array<std::vector<PadButton>, kActionCount> buttons;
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

// The key's name as SDL gives it ("Comma" for the comma key, whose name would split the line);
// "" when unknown.
std::string KeyName(KeyCode key);
// Accepts the names in any case; false for an unknown name.
bool KeyFromName(const std::string& name, KeyCode* key);
// "" for a number that is no button.
std::string ButtonName(PadButton button);
// Accepts the names in any case; false for an unknown name.
bool ButtonFromName(const std::string& name, PadButton* button);
// Keys no entry may take: the development build's toggles.
bool ReservedKey(KeyCode key);

// The pad's button behind each game button 1..11 (game button n is bit n - 1): A and B are the
// two shots (and yes / no), Start is Enter, Back returns to the title, Guide quits. The triggers
// are buttons 12 and 13 once pressed halfway.
inline constexpr std::array<PadButton, 11> kPadButtons = {
    kPadA,
    kPadB,
    kPadX,
    kPadStart,
    kPadBack,
    kPadGuide,
    kPadY,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadLeftStick,
    kPadRightStick,
};

// Which pad buttons press each game button 1..11 and each direction, as masks of PadButton bits.
// The defaults are kPadButtons and the d-pad; the triggers (buttons 12 and 13) are always the
// triggers.
struct PadMap {
    std::array<uint32_t, 11> gameButtons{};
    uint32_t up = 0, down = 0, left = 0, right = 0;
};
PadMap DefaultPadMap();
// The pad buttons of controls.ini's entries; the game buttons no entry names keep their default.
PadMap MappedPadMap(const Controls& controls);
// A reading of a pad in the default layout (game buttons as kPadButtons, the d-pad already in the
// axes) under the player's map: each game button becomes the pad button behind it, which presses
// what the map says. The axes and triggers stay; a button moved to a direction pushes the axis.
JoystickReading RemapDefaultReading(const JoystickReading& reading, const PadMap& map);

} // namespace kvcontrols
