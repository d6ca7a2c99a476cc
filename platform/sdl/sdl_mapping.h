#pragma once
// The SDL platform's conversions that need no display: virtual keys to physical keys, the key
// state word and joystick readings (the wave volume scale is in output_mix.h).
#include "base/system.h"
#include "output_mix.h" // MixerVolume

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>
#include <array>
#include <cstdint>

namespace kvsdl {

// The physical keys behind one virtual key: up to two SDL scancodes and the matching X keysyms
// (for reading the keyboard before a window of ours has the focus).
struct KeyBinding {
    std::array<SDL_Scancode, 2> scancodes{SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};
    std::array<unsigned long, 2> keysyms{0, 0};
    bool Known() const { return scancodes[0] != SDL_SCANCODE_UNKNOWN; }
};
// Keys without a binding report "up".
KeyBinding BindingOf(int32_t virtualKey);

// Turns successive polls of one key into GetAsyncKeyState's word: bit 15 while down, bit 0 when
// it went down since the previous poll. `presses` counts the key-down events seen so far, so a
// tap that starts and ends between two polls still sets bit 0.
class KeyLatch {
  public:
    int16_t Poll(bool downNow, uint32_t presses);

  private:
    bool primed_ = false;
    bool wasDown_ = false;
    uint32_t seenPresses_ = 0;
};

// SDL axes (-32768..32767) become 0..65535. A pressed hat direction wins over its axis, so a pad
// whose direction buttons are a hat steers like a stick.
JoystickReading MakeJoystickReading(int16_t axisX, int16_t axisY, uint8_t hat, uint32_t buttons);

// A standard-layout pad as SDL's game-controller mapping reports it.
struct PadState {
    int16_t leftX = 0;
    int16_t leftY = 0;
    int16_t leftTrigger = 0; // 0..32767
    int16_t rightTrigger = 0;
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttons{}; // by SDL_GameControllerButton
};

// The pad's button behind each game button 1..13 (game button n is bit n - 1): A and B are the
// two shots (and yes / no), Start is Enter, Back returns to the title, Guide quits.
constexpr std::array<SDL_GameControllerButton, 11> kPadButtons = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};
// The triggers are buttons 12 and 13 once pressed halfway.

// The left stick and the d-pad are the joystick's axes (a pressed d-pad direction wins over the
// stick), the buttons as above.
JoystickReading MakePadReading(const PadState& pad);

} // namespace kvsdl
