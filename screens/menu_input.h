#pragma once
// Menu directions and buttons: a repeat-guarded key or the menu-rate joystick.
#include "play/input.h"
#include "shell/shell_state.h"
#include "shell/system.h"

inline bool MenuUp() {
    return KeyPressedRepeat(VK_UP) || (JoystickState.Axis(1) == -1 && JoystickPresent);
}
inline bool MenuDown() {
    return KeyPressedRepeat(VK_DOWN) || (JoystickState.Axis(1) == 1 && JoystickPresent);
}
inline bool MenuLeft() {
    return KeyPressedRepeat(VK_LEFT) || (JoystickState.Axis(0) == -1 && JoystickPresent);
}
inline bool MenuRight() {
    return KeyPressedRepeat(VK_RIGHT) || (JoystickState.Axis(0) == 1 && JoystickPresent);
}
// Z or joystick button 1.
inline bool MenuConfirm() {
    return KeyPressedRepeat(VK_Z) || JoystickButtonDown(1);
}
// X or joystick button 2.
inline bool MenuBack() {
    return KeyPressedRepeat(VK_X) || JoystickButtonDown(2);
}
