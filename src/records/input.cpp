/*
 * Reads the keyboard and the joystick into the shared input records. KeyPressed and
 * KeyPressedRepeat read key state through GetAsyncKeyState, and the repeat test shares one 80 ms
 * guard across all keys through LastAcceptedKeyTime. JoystickMenuPoll refreshes JoystickState at
 * most once per pollInterval and blanks its entries in between; the hot-key checks read those
 * entries. ReadInput rebuilds InputState on each frame of play from the recorded replay byte or
 * from the live devices, and InputUnseen hides the live devices.
 */
#include "input.h"

#include "base/shell_flags.h"
#include "platform/system.h"
#include "records/play_state.h"
#include "records/replay.h"

#include <algorithm>

JoystickGlobalRecord JoystickState;
uint32_t PreviousButtonWord = 0;
uint32_t LastAcceptedKeyTime = 0;
bool InputUnseen = false;

namespace {
bool HighBit(int16_t v) {
    return (static_cast<uint16_t>(v) & 0x8000u) != 0;
}
int32_t AxisOf(uint32_t position) {
    // A position up to 12287 reads -1 and one above 53248 reads +1; everything between, such as
    // 32768, is centre.
    if (position <= 12287) return -1;
    if (position > 53248) return 1;
    return 0;
}
} // namespace

bool KeyPressed(int32_t key) {
    if (InputUnseen) return false;
    GetAsyncKeyState(key); // clears the pressed-since-last-call bit
    return HighBit(GetAsyncKeyState(key));
}

bool KeyPressedRepeat(int32_t key) {
    if (InputUnseen) return false;
    GetAsyncKeyState(key);
    const uint32_t now = timeGetTime();
    // The gap is shared by all keys: once F12 is accepted, F6 is also refused for the next 80 ms.
    if (static_cast<int64_t>(now) - static_cast<int64_t>(LastAcceptedKeyTime) <= 80) return false;
    if (!HighBit(GetAsyncKeyState(key))) return false;
    LastAcceptedKeyTime = timeGetTime();
    return true;
}

JoystickStateRecord JoystickPoll(int32_t buttonCount) {
    JoystickStateRecord r;
    JoystickReading reading;
    // With InputUnseen the device is not read at all, so PreviousButtonWord keeps its last value.
    const int32_t error = InputUnseen ? kJoyErrUnplugged : JoystickRead(0, &reading);
    if (error != 0) {
        // On an error only entry 34 is set; the axes and buttons stay 0, which reads as centred
        // and up.
        r.entries[34] = error;
        return r;
    }
    r.entries[0] = AxisOf(reading.x);
    r.entries[1] = AxisOf(reading.y);
    // The count is clamped to 0..32, the bits of the button word and entries 2..33.
    const int32_t n = std::min(std::max(buttonCount, 0), 32);
    for (int32_t b = 0; b < n; ++b) {
        const bool now = (reading.buttons >> b) & 1u;
        const bool before = (PreviousButtonWord >> b) & 1u;
        // The edge state comes from this poll and the previous one: pressed on a rise, held while
        // down, released on a fall, up otherwise.
        r.entries[static_cast<size_t>(2 + b)] =
            now ? (before ? kButtonHeld : kButtonPressed) : (before ? kButtonReleased : kButtonUp);
    }
    // The word is stored only after a successful read, so a failed poll in between does not
    // produce a false edge on the next read.
    PreviousButtonWord = reading.buttons;
    return r;
}

void JoystickMenuPoll() {
    if (!JoystickPresent) return;
    const uint32_t now = timeGetTime();
    // At the default interval this polls at most once per 80 ms. The calls in between zero entries
    // 0..33 and keep the error in entry 34, so only the call that polled reports an edge.
    if (static_cast<int64_t>(now) - JoystickState.lastPollTime > JoystickState.pollInterval) {
        static_cast<JoystickStateRecord&>(JoystickState) = JoystickPoll(8);
        JoystickState.lastPollTime = static_cast<int32_t>(timeGetTime());
    } else {
        std::fill(JoystickState.entries.begin(), JoystickState.entries.begin() + 34, 0);
    }
}

bool JoystickButtonDown(int32_t button) {
    const int32_t s = JoystickState.Button(button);
    // A held button counts only with a joystick present; a fresh press counts either way.
    return (JoystickPresent && s == kButtonHeld) || s == kButtonPressed;
}

void ReadInput() {
    // On the launch pad InputState is left as it was.
    if (Stage <= 0) return;
    InputState = InputStateRecord{};
    if (ReplayMode == kReplayPlayback) {
        // Playback uses the byte recorded for this frame in slot Stage - 1, with the bit layout of
        // InputStateBits, and ignores the live devices.
        const uint8_t bits = ReplayInputByte(FrameCounter, Stage - 1);
        InputState.Up = (bits & 1) ? -1 : 0;
        InputState.Down = (bits & 2) ? -1 : 0;
        InputState.Left = (bits & 4) ? -1 : 0;
        InputState.Right = (bits & 8) ? -1 : 0;
        InputState.ShotWide = (bits & 16) ? -1 : 0;
        InputState.ShotStraight = (bits & 32) ? -1 : 0;
        return;
    }
    // Joystick and keys are merged: either source can set a control, and neither clears one.
    if (JoystickPresent) {
        if (JoystickState.Axis(1) == -1) InputState.Up = -1;
        if (JoystickState.Axis(1) == 1) InputState.Down = -1;
        if (JoystickState.Axis(0) == -1) InputState.Left = -1;
        if (JoystickState.Axis(0) == 1) InputState.Right = -1;
        // Button(n) reads entry 1 + n, so Button(1) is entry 2, the first button.
        const int32_t b1 = JoystickState.Button(1), b2 = JoystickState.Button(2);
        if (b1 == kButtonHeld || b1 == kButtonPressed) InputState.ShotWide = -1;
        if (b2 == kButtonHeld || b2 == kButtonPressed) InputState.ShotStraight = -1;
    }
    if (KeyPressed(VK_UP)) InputState.Up = -1;
    if (KeyPressed(VK_DOWN)) InputState.Down = -1;
    if (KeyPressed(VK_LEFT)) InputState.Left = -1;
    if (KeyPressed(VK_RIGHT)) InputState.Right = -1;
    if (KeyPressed(VK_Z)) InputState.ShotWide = -1;
    if (KeyPressed(VK_X)) InputState.ShotStraight = -1;
    // Home and Page Up act as second keys for the two shots.
    if (KeyPressed(VK_HOME)) InputState.ShotWide = -1;
    if (KeyPressed(VK_PRIOR)) InputState.ShotStraight = -1;
}

void QuitCheck() {
    if (KeyPressedRepeat(VK_F12) || JoystickButtonDown(6)) QuitRequested = -1;
}

void TitleReturnCheck() {
    if (KeyPressedRepeat(VK_F6) || JoystickButtonDown(5)) ReturnToTitle = -1;
}
