#pragma once
// controls.ini in SDL's types: the shared reader and writer of platform/common/controls_file.h,
// with keys as SDL scancodes (the same USB usage numbers) and pad buttons as SDL's
// game-controller buttons (the same numbering). Needs no display: kv_cfg writes the file with the
// same code.
#include "platform/common/controls_file.h"

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

#include <array>
#include <string>
#include <vector>

namespace kvsdl {

using kvcontrols::Action;
using enum kvcontrols::Action;
using kvcontrols::ActionInfo;
using kvcontrols::Actions;
using kvcontrols::kControlsFile;
using kvcontrols::kMaxButtonsPerAction;
using kvcontrols::kMaxKeysPerAction;
using kvcontrols::PadRole;

struct Controls {
    std::array<std::vector<SDL_Scancode>, kActionCount> keys;
    std::array<std::vector<SDL_GameControllerButton>, kActionCount> buttons;
    bool operator==(const Controls&) const = default;
};

// The edge between the two: the numbers are the same, only the types differ.
Controls ToSdl(const kvcontrols::Controls& controls);
kvcontrols::Controls FromSdl(const Controls& controls);

Controls DefaultControls();

// A reading of controls.ini: the controls in force and one text per problem (a line that was
// ignored, or the whole file), without the file's name in front.
struct ControlsRead {
    Controls controls;
    std::vector<std::string> problems;
};

// As kvcontrols' own (platform/common/controls_file.h says what each does).
ControlsRead ParseControls(const std::string& text);
ControlsRead ReadControlsFile(const std::string& path);
std::string FormatControls(const Controls& controls);
std::vector<std::string> ControlConflicts(const Controls& controls);
std::string KeyName(SDL_Scancode key);
bool KeyFromName(const std::string& name, SDL_Scancode* key);
std::string ButtonName(SDL_GameControllerButton button);
bool ReservedKey(SDL_Scancode key);

} // namespace kvsdl
