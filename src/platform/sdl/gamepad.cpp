// The joystick service: the first pad or joystick SDL knows. Standard-layout pads read through
// SDL's game-controller mappings (kPadButtons), other joysticks by their own axes, hat and
// buttons. Devices come and go while the game runs: a device plugged in later is taken up at the
// next reading, and without one the reading is centred with no button held, so a pad pulled out
// reads as released rather than as an error.
#include "platform/system.h"
#include "screen_saver.h"
#include "sdl_mapping.h"

#include <SDL.h>

#include <algorithm>

namespace {

struct Device {
    bool tried = false;
    bool ready = false;
    SDL_GameController* pad = nullptr;
    SDL_Joystick* joystick = nullptr; // the pad's own, or a plain joystick
};

Device& D() {
    static Device device;
    return device;
}

void Close(Device& d) {
    if (d.pad) {
        SDL_GameControllerClose(d.pad);
    } else if (d.joystick) {
        SDL_JoystickClose(d.joystick);
    }
    d.pad = nullptr;
    d.joystick = nullptr;
}

void OpenFirst(Device& d) {
    if (SDL_NumJoysticks() <= 0) return;
    if (SDL_IsGameController(0)) {
        d.pad = SDL_GameControllerOpen(0);
        d.joystick = d.pad ? SDL_GameControllerGetJoystick(d.pad) : nullptr;
    } else {
        d.joystick = SDL_JoystickOpen(0);
    }
}

JoystickReading ReadPad(SDL_GameController* pad) {
    kvsdl::PadState state;
    state.leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.leftY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    state.leftTrigger = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state.rightTrigger = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        state.buttons[static_cast<size_t>(b)] =
            SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)) != 0;
    return kvsdl::MakePadReading(state);
}

JoystickReading ReadJoystick(SDL_Joystick* j) {
    const int axes = SDL_JoystickNumAxes(j);
    const Sint16 x = axes > 0 ? SDL_JoystickGetAxis(j, 0) : 0;
    const Sint16 y = axes > 1 ? SDL_JoystickGetAxis(j, 1) : 0;
    const Uint8 hat = SDL_JoystickNumHats(j) > 0 ? SDL_JoystickGetHat(j, 0) : SDL_HAT_CENTERED;
    uint32_t buttons = 0;
    const int count = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < count; ++b)
        if (SDL_JoystickGetButton(j, b)) buttons |= 1u << b;
    return kvsdl::MakeJoystickReading(x, y, hat, buttons);
}

} // namespace

int32_t JoystickRead(int32_t id, JoystickReading* reading) {
    Device& d = D();
    if (id != 0 || !reading) return kJoyErrUnplugged;
    if (!d.tried) {
        d.tried = true;
        // Like the system's joystick service, readings do not depend on which window is active.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        d.ready = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    if (!d.ready) return kJoyErrUnplugged;
    SDL_GameControllerUpdate(); // also finds devices plugged in or pulled out
    const bool had = d.joystick != nullptr;
    if (d.joystick && !SDL_JoystickGetAttached(d.joystick)) Close(d);
    if (!d.joystick) OpenFirst(d);
    if ((d.joystick != nullptr) != had) kvsdl::ApplyScreenSaver();
    if (d.pad) {
        *reading = ReadPad(d.pad);
    } else if (d.joystick) {
        *reading = ReadJoystick(d.joystick);
    } else {
        *reading = kvsdl::MakeJoystickReading(0, 0, SDL_HAT_CENTERED, 0);
    }
    return 0;
}
