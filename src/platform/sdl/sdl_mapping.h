#pragma once
// The SDL platform's conversions that need no display: virtual keys to physical keys, the key
// state word and joystick readings (the wave volume scale is in output_mix.h).
#include "controls_file.h"
#include "output_mix.h" // MixerVolume
#include "platform/system.h"

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>
#include <array>
#include <cstdint>

namespace kvsdl {

// The physical keys behind one virtual key: SDL scancodes and the matching X keysyms (for
// reading the keyboard before a window of ours has the focus), unused places SDL_SCANCODE_UNKNOWN.
struct KeyBinding {
    std::array<SDL_Scancode, kMaxKeysPerAction> scancodes{};
    std::array<unsigned long, kMaxKeysPerAction> keysyms{};
    bool Known() const { return scancodes[0] != SDL_SCANCODE_UNKNOWN; }
};
// The game's own keys. Keys without a binding report "up".
KeyBinding BindingOf(int32_t virtualKey);
// The same under the player's controls: a virtual key that is an entry of controls.ini reads
// the keys the entry lists (none: it is never down), every other one its own key.
KeyBinding MappedBinding(const Controls& controls, int32_t virtualKey);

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

// The pad's button behind each game button 1..11, as kvcontrols::kPadButtons has them (the
// triggers are buttons 12 and 13 once pressed halfway).
constexpr std::array<SDL_GameControllerButton, 11> kPadButtons = [] {
    std::array<SDL_GameControllerButton, 11> buttons{};
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i] = static_cast<SDL_GameControllerButton>(kvcontrols::kPadButtons[i]);
    return buttons;
}();

// Which pad buttons press each game button and direction (the shared map of controls.ini).
using kvcontrols::DefaultPadMap;
using kvcontrols::PadMap;
PadMap MappedPadMap(const Controls& controls);
// The map pads are read with: the defaults until the player's controls are read.
void UsePadMap(const PadMap& map);
const PadMap& PadMapInUse();

// The left stick and the pad's direction buttons are the joystick's axes (a pressed direction
// button wins over the stick), the buttons as the map says.
JoystickReading MakePadReading(const PadState& pad, const PadMap& map = PadMapInUse());

} // namespace kvsdl
