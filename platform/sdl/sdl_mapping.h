#pragma once
// The SDL platform's conversions that need no display: virtual keys to physical keys, the key
// state word, joystick readings and the wave volume scale.
#include "base/system.h"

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

// The wave library's volume 0..100 on SDL_mixer's 0..128 scale; out-of-range values are clamped.
int MixerVolume(int32_t volume);

} // namespace kvsdl
