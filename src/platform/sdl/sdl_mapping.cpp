/*
 * Turns the game's Windows virtual key numbers into SDL scancodes and X keysyms, lays the player's
 * controls.ini over them, and turns SDL pad and joystick input into the game's joystick readings.
 * BindingOf is the fixed table; MappedBinding tries the player's actions first and falls back to
 * it, and KeysymOf searches the same table backwards to give a remapped scancode its keysym. One
 * pad map for the whole process starts at the defaults, is replaced by UsePadMap and is what
 * MakePadReading reads unless given another.
 */
#include "sdl_mapping.h"

#include <SDL_joystick.h>
#include <SDL_mixer.h>
#include <X11/keysym.h>

#include <algorithm>

namespace kvsdl {

namespace {

// The second place defaults to an unknown scancode and keysym 0, so a one-key binding leaves it
// empty.
KeyBinding Bind(SDL_Scancode a, unsigned long symA, SDL_Scancode b = SDL_SCANCODE_UNKNOWN,
                unsigned long symB = 0) {
    KeyBinding k;
    k.scancodes[0] = a;
    k.scancodes[1] = b;
    k.keysyms[0] = symA;
    k.keysyms[1] = symB;
    return k;
}

// The X keysym of a physical key, from the game's own key table (0 when it holds none; such a
// key is then read only once a window of ours has the keyboard).
unsigned long KeysymOf(SDL_Scancode key) {
    // Tries every virtual key 1..255 and takes the first place whose scancode matches, so
    // SDL_SCANCODE_LSHIFT is found under VK_SHIFT, long before 160, and yields XK_Shift_L.
    for (int32_t vk = 1; vk < 256; ++vk) {
        const KeyBinding b = BindingOf(vk);
        for (size_t i = 0; i < b.scancodes.size(); ++i)
            if (b.scancodes[i] == key && b.keysyms[i] != 0) return b.keysyms[i];
    }
    return 0;
}

} // namespace

KeyBinding BindingOf(int32_t vk) {
    // Windows numbers letters and digits by their ASCII codes; X names letters by lower case.
    if (vk >= 'A' && vk <= 'Z')
        return Bind(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A')),
                    XK_a + static_cast<unsigned long>(vk - 'A'));
    // SDL orders the digit row 1..9, 0.
    if (vk == '0') return Bind(SDL_SCANCODE_0, XK_0);
    // '5' gives SDL_SCANCODE_1 + 4 and XK_1 + 4; '0' is handled alone because its scancode follows
    // 9.
    if (vk >= '1' && vk <= '9')
        return Bind(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk - '1')),
                    XK_1 + static_cast<unsigned long>(vk - '1'));
    // Keypad 0 is handled alone for the same reason: SDL places KP_0 after KP_9.
    if (vk == 96) return Bind(SDL_SCANCODE_KP_0, XK_KP_0);
    if (vk >= 97 && vk <= 105) // numeric keypad 1..9
        return Bind(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (vk - 97)),
                    XK_KP_1 + static_cast<unsigned long>(vk - 97));
    // For example 116 gives SDL_SCANCODE_F1 + 4, the F5 key.
    if (vk >= 112 && vk <= 123) // F1..F12
        return Bind(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk - 112)),
                    XK_F1 + static_cast<unsigned long>(vk - 112));
    switch (vk) {
    case 8:
        return Bind(SDL_SCANCODE_BACKSPACE, XK_BackSpace);
    case 9:
        return Bind(SDL_SCANCODE_TAB, XK_Tab);
    case VK_RETURN:
        // The generic Enter, Shift, Control and Alt keys read both physical keys, while 160..165
        // each name one side only.
        return Bind(SDL_SCANCODE_RETURN, XK_Return, SDL_SCANCODE_KP_ENTER, XK_KP_Enter);
    case VK_SHIFT:
        return Bind(SDL_SCANCODE_LSHIFT, XK_Shift_L, SDL_SCANCODE_RSHIFT, XK_Shift_R);
    case VK_CONTROL:
        return Bind(SDL_SCANCODE_LCTRL, XK_Control_L, SDL_SCANCODE_RCTRL, XK_Control_R);
    case 18:
        return Bind(SDL_SCANCODE_LALT, XK_Alt_L, SDL_SCANCODE_RALT, XK_Alt_R);
    case 19:
        return Bind(SDL_SCANCODE_PAUSE, XK_Pause);
    case 20:
        return Bind(SDL_SCANCODE_CAPSLOCK, XK_Caps_Lock);
    case VK_ESCAPE:
        return Bind(SDL_SCANCODE_ESCAPE, XK_Escape);
    case 32:
        return Bind(SDL_SCANCODE_SPACE, XK_space);
    case VK_PRIOR:
        return Bind(SDL_SCANCODE_PAGEUP, XK_Prior);
    case 34:
        return Bind(SDL_SCANCODE_PAGEDOWN, XK_Next);
    case 35:
        return Bind(SDL_SCANCODE_END, XK_End);
    case VK_HOME:
        return Bind(SDL_SCANCODE_HOME, XK_Home);
    case VK_LEFT:
        return Bind(SDL_SCANCODE_LEFT, XK_Left);
    case VK_UP:
        return Bind(SDL_SCANCODE_UP, XK_Up);
    case VK_RIGHT:
        return Bind(SDL_SCANCODE_RIGHT, XK_Right);
    case VK_DOWN:
        return Bind(SDL_SCANCODE_DOWN, XK_Down);
    case 45:
        return Bind(SDL_SCANCODE_INSERT, XK_Insert);
    case 46:
        return Bind(SDL_SCANCODE_DELETE, XK_Delete);
    case 160:
        return Bind(SDL_SCANCODE_LSHIFT, XK_Shift_L);
    case 161:
        return Bind(SDL_SCANCODE_RSHIFT, XK_Shift_R);
    case 162:
        return Bind(SDL_SCANCODE_LCTRL, XK_Control_L);
    case 163:
        return Bind(SDL_SCANCODE_RCTRL, XK_Control_R);
    case 164:
        return Bind(SDL_SCANCODE_LALT, XK_Alt_L);
    case 165:
        return Bind(SDL_SCANCODE_RALT, XK_Alt_R);
    default:
        // An empty binding: Known() is false and the key reads as up.
        return {};
    }
}

KeyBinding MappedBinding(const Controls& controls, int32_t virtualKey) {
    for (size_t a = 0; a < kActionCount; ++a) {
        // Virtual key 0 never matches an entry, so it ends in BindingOf(0), which is empty.
        if (Actions()[a].virtualKey != virtualKey || virtualKey == 0) continue;
        KeyBinding k;
        const auto& keys = controls.keys[a];
        // Copies at most as many keys as a binding has places; an entry listing none leaves every
        // place unknown, so the key is never down.
        for (size_t i = 0; i < keys.size() && i < k.scancodes.size(); ++i) {
            k.scancodes[i] = keys[i];
            k.keysyms[i] = KeysymOf(keys[i]);
        }
        return k;
    }
    return BindingOf(virtualKey);
}

PadMap MappedPadMap(const Controls& controls) {
    return kvcontrols::MappedPadMap(FromSdl(controls));
}

namespace {
PadMap& PadMapSlot() {
    // Made from the defaults on first use, so PadMapInUse before any UsePadMap gives the default
    // map.
    static PadMap map = DefaultPadMap();
    return map;
}
} // namespace

void UsePadMap(const PadMap& map) {
    PadMapSlot() = map;
}

const PadMap& PadMapInUse() {
    return PadMapSlot();
}

int16_t KeyLatch::Poll(bool downNow, uint32_t presses) {
    // Presses counted before the first poll belong to no previous call.
    const bool pressed = (downNow && !wasDown_) || (primed_ && presses != seenPresses_);
    primed_ = true;
    wasDown_ = downNow;
    seenPresses_ = presses;
    // 0x8000 cast to int16_t is -32768, the sign bit standing for bit 15.
    int16_t word = downNow ? static_cast<int16_t>(0x8000) : 0;
    if (pressed) word |= 1;
    return word;
}

JoystickReading MakeJoystickReading(int16_t axisX, int16_t axisY, uint8_t hat, uint32_t buttons) {
    JoystickReading r;
    // Added in int: -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535.
    r.x = static_cast<uint32_t>(axisX + 32768);
    r.y = static_cast<uint32_t>(axisY + 32768);
    if (hat & SDL_HAT_LEFT) r.x = 0;
    // With left and right both pressed, right wins because it is applied later; likewise down over
    // up.
    if (hat & SDL_HAT_RIGHT) r.x = 65535;
    if (hat & SDL_HAT_UP) r.y = 0;
    if (hat & SDL_HAT_DOWN) r.y = 65535;
    r.buttons = buttons;
    return r;
}

JoystickReading MakePadReading(const PadState& pad, const PadMap& map) {
    uint32_t heldMask = 0;
    for (size_t b = 0; b < pad.buttons.size(); ++b)
        if (pad.buttons[b]) heldMask |= 1u << b;
    uint8_t hat = SDL_HAT_CENTERED;
    // Each direction is a mask of pad buttons; holding any one of them sets it.
    if (heldMask & map.up) hat |= SDL_HAT_UP;
    if (heldMask & map.down) hat |= SDL_HAT_DOWN;
    if (heldMask & map.left) hat |= SDL_HAT_LEFT;
    if (heldMask & map.right) hat |= SDL_HAT_RIGHT;
    uint32_t buttons = 0;
    for (size_t i = 0; i < map.gameButtons.size(); ++i)
        if (heldMask & map.gameButtons[i]) buttons |= 1u << i;
    constexpr int16_t kHalfway = 16384;
    // 16384 is half of the trigger's 0..32767; the triggers become bits 11 and 12, the game's
    // buttons 12 and 13.
    if (pad.leftTrigger >= kHalfway) buttons |= 1u << kPadButtons.size();
    if (pad.rightTrigger >= kHalfway) buttons |= 1u << (kPadButtons.size() + 1);
    return MakeJoystickReading(pad.leftX, pad.leftY, hat, buttons);
}

// Volumes scaled against kMixerFullVolume reach the mixer's full scale only while it equals
// MIX_MAX_VOLUME.
static_assert(kMixerFullVolume == MIX_MAX_VOLUME);

} // namespace kvsdl
