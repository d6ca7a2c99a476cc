/*
 * Checks the input layer on the headless platform: the keyboard repeat guard, joystick axis
 * thresholds and button edges, the menu poll's spacing, and how ReadInput merges keyboard,
 * joystick and replay playback into InputState. headless::SetKey, SetJoystick and Advance set the
 * simulated keys, pad and clock, and each test then reads the records the input functions fill.
 */
#include "fixture.h"

#include "base/shell_flags.h"
#include "platform/system.h"
#include "records/input.h"
#include "records/input_state.h"
#include "records/play_state.h"
#include "records/replay.h"

class InputTest : public GameTest {};

// One clock guards every key: accepting Escape at time t refuses F12 in the same frame and at
// t+80, and F12 is accepted only at t+81.
TEST_F(InputTest, RepeatGuardIsSharedByAllKeys) {
    headless::SetKey(VK_ESCAPE, true);
    headless::SetKey(VK_F12, true);
    ASSERT_TRUE(KeyPressedRepeat(VK_ESCAPE));
    EXPECT_FALSE(KeyPressedRepeat(VK_F12)); // same frame: refused
    headless::Advance(80);
    EXPECT_FALSE(KeyPressedRepeat(VK_F12)); // 80 ms is not more than 80
    headless::Advance(1);
    EXPECT_TRUE(KeyPressedRepeat(VK_F12));
    headless::Advance(100);
    // Once F12 is released it is refused even though 100 ms have passed, while Escape is still
    // reported as held.
    headless::SetKey(VK_F12, false);
    EXPECT_FALSE(KeyPressedRepeat(VK_F12));
    EXPECT_TRUE(KeyPressed(VK_ESCAPE));
}

// At 25 ms a frame, frame 3 is only 75 ms after frame 0, which is not more than 80, but frame 4 is
// 100 ms after it, so a held key is accepted on every fourth frame.
TEST_F(InputTest, HeldKeyRepeatsEveryFourthFrame) {
    headless::SetKey(VK_DOWN, true);
    std::vector<int> accepted;
    for (int frame = 0; frame < 12; ++frame) {
        if (KeyPressedRepeat(VK_DOWN)) accepted.push_back(frame);
        headless::Advance(25);
    }
    EXPECT_EQ(accepted, (std::vector<int>{0, 4, 8}));
}

TEST_F(InputTest, JoystickAxisThresholdsAndButtonEdges) {
    // Both axes map 0..12287 to -1, 12288..53248 to 0 and 53249..65535 to 1, and each boundary
    // value is checked on both sides.
    struct Case {
        uint32_t position;
        int32_t axis;
    } cases[] = {{0, -1}, {12287, -1}, {12288, 0}, {32767, 0}, {53248, 0}, {53249, 1}, {65535, 1}};
    for (const Case& c : cases) {
        headless::SetJoystick(true, {c.position, c.position, 0});
        const JoystickStateRecord r = JoystickPoll(8);
        EXPECT_EQ(r.Axis(0), c.axis) << c.position;
        EXPECT_EQ(r.Axis(1), c.axis) << c.position;
    }
    // Button 1 goes down, stays, comes up; button 3 is beyond the evaluated count.
    const uint32_t words[] = {0b101, 0b101, 0b100, 0b000};
    // Bit 0 of the word is button 1: set, set, clear, clear gives pressed, held, released, up.
    const int32_t expected[] = {kButtonPressed, kButtonHeld, kButtonReleased, kButtonUp};
    for (int i = 0; i < 4; ++i) {
        headless::SetJoystick(true, {32767, 32767, words[i]});
        const JoystickStateRecord r = JoystickPoll(2);
        EXPECT_EQ(r.Button(1), expected[i]) << i;
        EXPECT_EQ(r.Button(3), kButtonUp);
    }
    // When the pad cannot be read, entry 34 holds kJoyErrUnplugged and the axes read 0.
    headless::SetJoystick(false);
    const JoystickStateRecord failed = JoystickPoll(8);
    EXPECT_EQ(failed.entries[34], kJoyErrUnplugged);
    EXPECT_EQ(failed.Axis(0), 0);
}

TEST_F(InputTest, MenuPollSeesTheJoystickOnceEveryEightyMilliseconds) {
    JoystickPresent = -1;
    headless::SetJoystick(true, {0, 32767, 1});
    JoystickMenuPoll();
    EXPECT_EQ(JoystickState.Axis(0), -1);
    EXPECT_EQ(JoystickState.Button(1), kButtonPressed);
    // Only 25 ms after a read, the poll does not read the pad and reports neutral axes and an up
    // button, even though the pad has not changed.
    headless::Advance(25);
    JoystickMenuPoll();
    EXPECT_EQ(JoystickState.Axis(0), 0);
    EXPECT_EQ(JoystickState.Button(1), kButtonUp);
    // The release comes with the next poll.
    headless::SetJoystick(true, {32767, 32767, 0});
    headless::Advance(60);
    JoystickMenuPoll();
    EXPECT_EQ(JoystickState.Button(1), kButtonReleased);
    // A press and release between two menu polls is never seen.
    headless::Advance(30);
    headless::SetJoystick(true, {32767, 32767, 1});
    JoystickMenuPoll();
    EXPECT_EQ(JoystickState.Button(1), kButtonUp);
    headless::Advance(30);
    headless::SetJoystick(true, {32767, 32767, 0});
    JoystickMenuPoll();
    headless::Advance(30);
    JoystickMenuPoll();
    EXPECT_EQ(JoystickState.Button(1), kButtonUp);
    // Only the reads at 85 ms and 175 ms sampled the pad, and both saw a clear word, so the
    // remembered word stays 0.
    EXPECT_EQ(PreviousButtonWord, 0u);
}

TEST_F(InputTest, ReadInputLeavesTheLaunchPadAloneAndPlaysBackReplays) {
    headless::SetKey(VK_Z, true);
    // With Stage 0 the held Z key has no effect, and with Stage 1 it sets ShotWide.
    Stage = 0;
    ReadInput();
    EXPECT_EQ(InputState.ShotWide, 0);

    Stage = 1;
    ReadInput();
    EXPECT_EQ(InputState.ShotWide, -1);

    // In playback, InputState comes from ReplayData.Inputs at FrameCounter: the bits 1, 8 and 32
    // give Up, Right and ShotStraight.
    ReplayMode = 2;
    ReplayData.Inputs.assign(65536 * 6, 0);
    FrameCounter = 7;
    ReplayData.Inputs[7] = 1 | 8 | 32;
    ReadInput();
    EXPECT_EQ(InputState.Up, -1);
    EXPECT_EQ(InputState.Right, -1);
    EXPECT_EQ(InputState.ShotStraight, -1);
    EXPECT_EQ(InputState.ShotWide, 0); // the held Z key does not steer a playback
    ReplayMode = 0;
}

// The pad's vertical axis is entry 1 and buttons start at entry 2, so entry 3 is button 2. The
// joystick's down and button 2 combine with the keyboard's Left and Home, and Up, which nothing
// sets, stays 0.
TEST_F(InputTest, KeyboardAndJoystickBothSetControls) {
    Stage = 1;
    JoystickPresent = -1;
    JoystickState.entries[1] = 1;               // down
    JoystickState.entries[2 + 1] = kButtonHeld; // button 2
    headless::SetKey(VK_LEFT, true);
    headless::SetKey(VK_HOME, true);
    ReadInput();
    EXPECT_EQ(InputState.Down, -1);
    EXPECT_EQ(InputState.ShotStraight, -1);
    EXPECT_EQ(InputState.Left, -1);
    EXPECT_EQ(InputState.ShotWide, -1);
    EXPECT_EQ(InputState.Up, 0);
}
