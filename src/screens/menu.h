#pragma once
// What the title, ranking and options screens share: their directions and buttons (a
// repeat-guarded key or the menu-rate joystick) and the frame around their drawing.
#include "base/shell_flags.h"
#include "platform/system.h"
#include "records/input.h"

#include <cstdint>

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

// On entry: the frame counter from 0 and a fresh star field.
void EnterMenuScreen();
// Notes the frame's start, polls the joystick, clears the picture and draws the moving stars.
// Returns the start time for FinishMenuFrame.
uint32_t BeginMenuFrame();
// Waits out the rest of the 25 ms frame and counts it.
void FinishMenuFrame(uint32_t t0);
