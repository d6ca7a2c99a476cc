#pragma once
// Polled input: key tests with the shared menu repeat guard, the joystick with its thresholds and
// button edge states, and the per-frame read that fills InputState.
#include <array>
#include <cstddef>
#include <cstdint>

#include "records/input_state.h"

enum ButtonState : int32_t {
    kButtonUp = 0,
    kButtonHeld = 1,
    kButtonReleased = 2,
    kButtonPressed = 3
};

// Entries 0 and 1 are the X and Y axes (-1, 0, +1), 2..33 buttons 1..32, 34 the poll's error code.
struct JoystickStateRecord {
    std::array<int32_t, 35> entries{};
    int32_t Axis(int i) const { return entries[static_cast<size_t>(i)]; }
    int32_t Button(int n) const { return entries[static_cast<size_t>(1 + n)]; }
};
struct JoystickGlobalRecord : JoystickStateRecord {
    int32_t lastPollTime = 0;
    int32_t pollInterval = 80;
};
extern JoystickGlobalRecord JoystickState;
extern uint32_t PreviousButtonWord;
extern uint32_t LastAcceptedKeyTime;
// While set, the keys read as up and the joystick as unplugged: a replay re-played silently (a
// seek) must not be paused, ended or quit by a key the player happens to hold.
extern bool InputUnseen;

bool KeyPressed(int32_t virtualKey);
// Down now and more than 80 ms since any key was last accepted here.
bool KeyPressedRepeat(int32_t virtualKey);
JoystickStateRecord JoystickPoll(int32_t buttonCount);
void JoystickMenuPoll();
// True when the joystick's button n is held (with a joystick present) or was just pressed.
bool JoystickButtonDown(int32_t button);
void ReadInput();

// Hot keys tested by every loop: F12 or joystick button 6 sets QuitRequested; F6 or joystick
// button 5 sets ReturnToTitle.
void QuitCheck();
void TitleReturnCheck();
