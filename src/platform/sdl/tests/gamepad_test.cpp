// The joystick service with SDL's virtual devices standing in for real ones: a pad plugged in
// while the game runs is read through its standard layout, one pulled out reads as released, and
// a plain joystick still reads by its own axes and buttons.
#include "platform/system.h"
#include "screen_saver.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace {

class GamepadTest : public testing::Test {
  protected:
    void TearDown() override {
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        Read();
    }
    // Plugs in a virtual device; returns its handle for setting what it reports.
    static SDL_Joystick* Plug(SDL_JoystickType type, int axes, int buttons, int hats) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        return SDL_JoystickOpen(index);
    }
    static JoystickReading Read() {
        JoystickReading r;
        EXPECT_EQ(JoystickRead(0, &r), 0);
        return r;
    }
};

TEST_F(GamepadTest, PadPluggedInLaterIsReadAndPulledOutReadsReleased) {
    JoystickReading r = Read(); // no device yet: centred, nothing held, and no error
    EXPECT_EQ(r.x, 32768u);
    EXPECT_EQ(r.y, 32768u);
    EXPECT_EQ(r.buttons, 0u);

    SDL_Joystick* pad = Plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                             SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(SDL_IsGameController(0));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    r = Read();
    EXPECT_EQ(r.buttons, (1u << 1) | (1u << 3)) << "B is button 2, Start button 4";
    EXPECT_EQ(r.x, 0u) << "d-pad left";
    EXPECT_EQ(r.y, 65535u) << "stick down";

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(0);
    r = Read();
    EXPECT_EQ(r.buttons, 0u);
    EXPECT_EQ(r.x, 32768u);
    EXPECT_EQ(r.y, 32768u);
}

TEST_F(GamepadTest, PlainJoystickReadsItsOwnAxesHatAndButtons) {
    SDL_Joystick* stick = Plug(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualButton(stick, 3, 1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_UP);
    const JoystickReading r = Read();
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 0u) << "hat up";
    EXPECT_EQ(r.buttons, 1u << 3);
    SDL_JoystickClose(stick);
}

} // namespace

namespace {

// The screen saver follows the devices actually connected, on SDL's display-free video driver.
TEST_F(GamepadTest, ScreenSaverIsHeldOffOnlyWhileADeviceIsConnected) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Read(); // the joystick service starts, with no device
    SDL_EnableScreenSaver();
    kvsdl::AskScreenSaverActive(false);
    EXPECT_FALSE(kvsdl::ScreenSaverHeldOff());
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "with no device the desktop keeps its screen saver";

    SDL_Joystick* pad = Plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                             SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_NE(pad, nullptr);
    Read();
    EXPECT_TRUE(kvsdl::ScreenSaverHeldOff());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "a pad plugged in holds it off";

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(0);
    Read();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "the last device pulled out releases it";

    pad = Plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX,
               0);
    Read();
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "a pad plugged in again takes it again";
    kvsdl::AskScreenSaverActive(true);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "the game's own release wins";
    EXPECT_FALSE(kvsdl::ScreenSaverHeldOff());
    SDL_JoystickClose(pad);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
