/*
 * Checks the SDL input and mixer mappings. BindingOf turns a game key number into up to two SDL
 * scancodes and two X keysyms. KeyLatch turns polled key states and a running press count into the
 * game's 16-bit key word. MakeJoystickReading and MakePadReading turn a joystick or a standard
 * controller into a JoystickReading of two 0 to 65535 axes and a button mask. MixerVolume scales a
 * 0 to 100 volume to the mixer's range.
 */
#include "sdl_mapping.h"

#include <SDL_joystick.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using kvsdl::BindingOf;
using kvsdl::KeyBinding;

// A game key can reach two physical keys. The second scancode and keysym are unknown and 0 when it
// has only one.
struct KeyCase {
    int32_t vk;
    SDL_Scancode first, second;
    unsigned long symFirst, symSecond;
};

TEST(KeyBindingTest, GameKeysReachTheirPhysicalKeys) {
    // The first case gives Return both the main Enter and the keypad Enter, and Shift and Control
    // both their left and right keys.
    const SDL_Scancode none = SDL_SCANCODE_UNKNOWN;
    const KeyCase cases[] = {
        {VK_RETURN, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, XK_Return, XK_KP_Enter},
        {VK_SHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, XK_Shift_L, XK_Shift_R},
        {VK_CONTROL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, XK_Control_L, XK_Control_R},
        {VK_ESCAPE, SDL_SCANCODE_ESCAPE, none, XK_Escape, 0},
        {VK_PRIOR, SDL_SCANCODE_PAGEUP, none, XK_Prior, 0},
        {VK_HOME, SDL_SCANCODE_HOME, none, XK_Home, 0},
        {VK_LEFT, SDL_SCANCODE_LEFT, none, XK_Left, 0},
        {VK_UP, SDL_SCANCODE_UP, none, XK_Up, 0},
        {VK_RIGHT, SDL_SCANCODE_RIGHT, none, XK_Right, 0},
        {VK_DOWN, SDL_SCANCODE_DOWN, none, XK_Down, 0},
        {VK_N, SDL_SCANCODE_N, none, XK_n, 0},
        {VK_X, SDL_SCANCODE_X, none, XK_x, 0},
        {VK_Y, SDL_SCANCODE_Y, none, XK_y, 0},
        {VK_Z, SDL_SCANCODE_Z, none, XK_z, 0},
        {VK_F6, SDL_SCANCODE_F6, none, XK_F6, 0},
        {VK_F7, SDL_SCANCODE_F7, none, XK_F7, 0},
        {VK_F8, SDL_SCANCODE_F8, none, XK_F8, 0},
        {VK_F9, SDL_SCANCODE_F9, none, XK_F9, 0},
        {VK_F11, SDL_SCANCODE_F11, none, XK_F11, 0},
        {VK_F12, SDL_SCANCODE_F12, none, XK_F12, 0},
        // Letters, digits and the keypad in general (SDL orders the digit row 1..9, 0).
        {'A', SDL_SCANCODE_A, none, XK_a, 0},
        {'Q', SDL_SCANCODE_Q, none, XK_q, 0},
        {'0', SDL_SCANCODE_0, none, XK_0, 0},
        {'1', SDL_SCANCODE_1, none, XK_1, 0},
        {'9', SDL_SCANCODE_9, none, XK_9, 0},
        {96, SDL_SCANCODE_KP_0, none, XK_KP_0, 0},
        {105, SDL_SCANCODE_KP_9, none, XK_KP_9, 0},
        {112, SDL_SCANCODE_F1, none, XK_F1, 0},
        {32, SDL_SCANCODE_SPACE, none, XK_space, 0},
    };
    // Known() must hold for every listed key, and both slots of both arrays are compared, so a
    // stray second key would fail too.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.vk);
        const KeyBinding b = BindingOf(c.vk);
        EXPECT_TRUE(b.Known());
        EXPECT_EQ(b.scancodes[0], c.first);
        EXPECT_EQ(b.scancodes[1], c.second);
        EXPECT_EQ(b.keysyms[0], c.symFirst);
        EXPECT_EQ(b.keysyms[1], c.symSecond);
    }
}

// These include negative numbers, zero, gaps inside the range and numbers past 255, none of which
// may map to a key.
TEST(KeyBindingTest, NumbersWithoutAKeyAreUnknown) {
    for (int32_t vk : {-1, 0, 7, 64, 91, 124, 255, 256, 0x10000}) {
        SCOPED_TRACE(vk);
        EXPECT_FALSE(BindingOf(vk).Known());
    }
}

// The top bit marks the key as held. The low bit, in kDownPressed, marks a press since the
// previous poll.
constexpr int16_t kDown = static_cast<int16_t>(0x8000);
constexpr int16_t kDownPressed = static_cast<int16_t>(0x8001);

// The press count only grows. The latch reports a press whenever the count rose since the last
// poll, even while the key is up (word 1). It also reports one when the count stayed the same but
// the key went from up to down.
TEST(KeyLatchTest, FollowsAKeyThroughPressHoldReleaseAndTaps) {
    struct Step {
        bool down;
        uint32_t presses;
        int16_t word;
    };
    const Step steps[] = {
        {false, 0, 0},           // up
        {true, 1, kDownPressed}, // went down
        {true, 1, kDown},        // held: no new press
        {false, 1, 0},           // released
        {false, 2, 1},           // tapped and released between two polls
        {true, 3, kDownPressed}, // down again
        {true, 4, kDownPressed}, // released and pressed again between two polls
        {true, 4, kDown},        {false, 4, 0},
        {true, 4, kDownPressed}, // seen only as a state change (no key events: X read)
    };
    kvsdl::KeyLatch latch;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(latch.Poll(steps[i].down, steps[i].presses), steps[i].word);
    }
}

// The count seen at the first poll becomes the baseline, so five earlier presses give no press
// bit. A key already down still reports a press once, because up to down is a state change.
TEST(KeyLatchTest, FirstPollIgnoresPressesCountedBeforeIt) {
    kvsdl::KeyLatch up;
    EXPECT_EQ(up.Poll(false, 5), 0);
    kvsdl::KeyLatch held;
    EXPECT_EQ(held.Poll(true, 5), kDownPressed);
    EXPECT_EQ(held.Poll(true, 5), kDown);
}

// The stick maps from -32768..32767 to 0..65535 by adding 32768. A stick at -20481 reads 12287,
// which counts as left, while -20480 reads 12288, which does not. A hat direction overrides the
// stick and pushes its axis to 0 or 65535, while a centred hat axis keeps the stick's value.
// Buttons pass through unchanged, including the top bit.
TEST(JoystickReadingTest, AxesHatAndButtons) {
    struct Case {
        int16_t x, y;
        uint8_t hat;
        uint32_t buttons;
        uint32_t rx, ry;
    };
    const Case cases[] = {
        {-32768, 32767, SDL_HAT_CENTERED, 0, 0, 65535},
        {0, -1, SDL_HAT_CENTERED, 0, 32768, 32767},
        // The game reads left at 12287 or less and right above 53248.
        {-20481, -20480, SDL_HAT_CENTERED, 0, 12287, 12288},
        {20480, 20481, SDL_HAT_CENTERED, 0, 53248, 53249},
        {0, 0, SDL_HAT_LEFTUP, 0, 0, 0},
        {-32768, -32768, SDL_HAT_RIGHTDOWN, 0, 65535, 65535},
        {0, 0, SDL_HAT_UP, 0x80000001u, 32768, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " hat " << int{c.hat});
        const JoystickReading r = kvsdl::MakeJoystickReading(c.x, c.y, c.hat, c.buttons);
        EXPECT_EQ(r.x, c.rx);
        EXPECT_EQ(r.y, c.ry);
        EXPECT_EQ(r.buttons, c.buttons);
    }
}

// A trigger counts as held from 16384 upward, so 16383 and 100 set nothing. The triggers set bits
// 11 and 12, the game's buttons 12 and 13. 0x7C shifted by 4 is bits 6 to 10, buttons 7 to 11. A
// held d-pad direction pushes its axis to an end even against a stick at the opposite end. Centred
// axes read 32768.
TEST(PadReadingTest, StandardLayoutToGameButtonsAndAxes) {
    using B = SDL_GameControllerButton;
    struct Case {
        const char* name;
        std::vector<B> held;
        int16_t x, y, leftTrigger, rightTrigger;
        uint32_t rx, ry, buttons;
    };
    const Case cases[] = {
        {"nothing held", {}, 0, 0, 0, 0, 32768, 32768, 0},
        {"A is button 1 (wide shot, Z)",
         {SDL_CONTROLLER_BUTTON_A},
         0,
         0,
         0,
         0,
         32768,
         32768,
         1u << 0},
        {"B is button 2 (straight shot, X)",
         {SDL_CONTROLLER_BUTTON_B},
         0,
         0,
         0,
         0,
         32768,
         32768,
         1u << 1},
        {"X is button 3", {SDL_CONTROLLER_BUTTON_X}, 0, 0, 0, 0, 32768, 32768, 1u << 2},
        {"Start is button 4 (Enter)",
         {SDL_CONTROLLER_BUTTON_START},
         0,
         0,
         0,
         0,
         32768,
         32768,
         1u << 3},
        {"Back is button 5 (back to the title)",
         {SDL_CONTROLLER_BUTTON_BACK},
         0,
         0,
         0,
         0,
         32768,
         32768,
         1u << 4},
        {"Guide is button 6 (quit)",
         {SDL_CONTROLLER_BUTTON_GUIDE},
         0,
         0,
         0,
         0,
         32768,
         32768,
         1u << 5},
        {"Y, shoulders and stick presses are 7 to 11",
         {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
          SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_LEFTSTICK,
          SDL_CONTROLLER_BUTTON_RIGHTSTICK},
         0,
         0,
         0,
         0,
         32768,
         32768,
         0x7Cu << 4},
        {"triggers past halfway are 12 and 13", {}, 0, 0, 16384, 32767, 32768, 32768, 3u << 11},
        {"triggers short of halfway are nothing", {}, 0, 0, 16383, 100, 32768, 32768, 0},
        {"the left stick is the axes", {}, -32768, 32767, 0, 0, 0, 65535, 0},
        {"the d-pad is the axes and wins over the stick",
         {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_UP},
         32767,
         32767,
         0,
         0,
         0,
         0,
         0},
        {"d-pad right and down",
         {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
         0,
         0,
         0,
         0,
         65535,
         65535,
         0},
        {"d-pad and paddles are no buttons",
         {SDL_CONTROLLER_BUTTON_PADDLE1, SDL_CONTROLLER_BUTTON_MISC1,
          SDL_CONTROLLER_BUTTON_TOUCHPAD},
         0,
         0,
         0,
         0,
         32768,
         32768,
         0},
    };
    // A fresh PadState for each case holds only that case's values. The buttons array is indexed
    // by the SDL button's enum value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvsdl::PadState pad;
        pad.leftX = c.x;
        pad.leftY = c.y;
        pad.leftTrigger = c.leftTrigger;
        pad.rightTrigger = c.rightTrigger;
        for (B b : c.held)
            pad.buttons[static_cast<size_t>(b)] = true;
        const JoystickReading r = kvsdl::MakePadReading(pad);
        EXPECT_EQ(r.x, c.rx);
        EXPECT_EQ(r.y, c.ry);
        EXPECT_EQ(r.buttons, c.buttons);
    }
}

// Volume is scaled so that 100 maps to 128: 50 gives 64, and 92 gives 92 × 128 / 100 = 117.76,
// which becomes 117. Values above 100 clamp to 128 and negative ones to 0.
TEST(MixerVolumeTest, HundredIsFullAndOutOfRangeIsClamped) {
    const std::pair<int32_t, int> cases[] = {{0, 0},     {50, 64},   {92, 117},
                                             {100, 128}, {101, 128}, {-5, 0}};
    for (const auto& [volume, mixer] : cases)
        EXPECT_EQ(kvsdl::MixerVolume(volume), mixer) << volume;
}

} // namespace
