/*
 * Converts controls between the shared kvcontrols types and SDL's types by casting each number,
 * and wraps each shared reader, writer and naming routine so callers see only SDL scancodes and
 * controller buttons. Reads and parses convert their results through InSdlTypes; formatting and
 * conflict checks first convert their input back through FromSdl.
 */
#include "controls_file.h"

#include <utility>

namespace kvsdl {

// The build stops here if SDL's numbering departs from the shared one at these points, since every
// static_cast in this file relies on the numbers matching.
static_assert(int{SDL_SCANCODE_Z} == kvcontrols::kKeyZ &&
                  int{SDL_SCANCODE_KP_ENTER} == kvcontrols::kKeyKeypadEnter &&
                  int{SDL_NUM_SCANCODES} == kvcontrols::kKeyCount,
              "SDL's scancodes are the USB usage numbers");
static_assert(int{SDL_CONTROLLER_BUTTON_DPAD_RIGHT} == kvcontrols::kPadRight &&
                  int{SDL_CONTROLLER_BUTTON_MAX} == kvcontrols::kPadButtonCount,
              "SDL's buttons are the shared numbering");

namespace {

// Taking the reading by value lets its problem texts be moved rather than copied.
ControlsRead InSdlTypes(kvcontrols::ControlsRead read) {
    return {ToSdl(read.controls), std::move(read.problems)};
}

} // namespace

Controls ToSdl(const kvcontrols::Controls& controls) {
    Controls c;
    // Keys and buttons keep their order within each action, so a round trip through FromSdl gives
    // back equal controls.
    for (size_t a = 0; a < kActionCount; ++a) {
        for (kvcontrols::KeyCode key : controls.keys[a])
            c.keys[a].push_back(static_cast<SDL_Scancode>(key));
        for (kvcontrols::PadButton button : controls.buttons[a])
            c.buttons[a].push_back(static_cast<SDL_GameControllerButton>(button));
    }
    return c;
}

kvcontrols::Controls FromSdl(const Controls& controls) {
    kvcontrols::Controls c;
    for (size_t a = 0; a < kActionCount; ++a) {
        c.keys[a].assign(controls.keys[a].begin(), controls.keys[a].end());
        c.buttons[a].assign(controls.buttons[a].begin(), controls.buttons[a].end());
    }
    return c;
}

Controls DefaultControls() {
    return ToSdl(kvcontrols::DefaultControls());
}

ControlsRead ParseControls(const std::string& text) {
    return InSdlTypes(kvcontrols::ParseControls(text));
}

ControlsRead ReadControlsFile(const std::string& path) {
    return InSdlTypes(kvcontrols::ReadControlsFile(path));
}

std::string FormatControls(const Controls& controls) {
    return kvcontrols::FormatControls(FromSdl(controls));
}

std::vector<std::string> ControlConflicts(const Controls& controls) {
    return kvcontrols::ControlConflicts(FromSdl(controls));
}

std::string KeyName(SDL_Scancode key) {
    return kvcontrols::KeyName(key);
}

bool KeyFromName(const std::string& name, SDL_Scancode* key) {
    kvcontrols::KeyCode code = 0;
    if (!kvcontrols::KeyFromName(name, &code)) {
        *key = SDL_SCANCODE_UNKNOWN;
        return false;
    }
    *key = static_cast<SDL_Scancode>(code);
    return true;
}

std::string ButtonName(SDL_GameControllerButton button) {
    return kvcontrols::ButtonName(button);
}

bool ReservedKey(SDL_Scancode key) {
    return kvcontrols::ReservedKey(key);
}

} // namespace kvsdl
