/*
 * Checks how a controls file becomes what the game sees. ParseControls turns text into Controls
 * plus a list of problems, and FormatControls writes Controls back as text. MappedBinding and
 * MappedPadMap turn those Controls into the scancodes and pad buttons behind each polled game key.
 * ControlConflicts lists any key or button given to two entries. The tests go file by file from
 * text to the game keys each physical press yields, and also cover the wording and number of
 * problems, the write-and-read round trip, reading from disk, and pad readings.
 */
#include "controls_file.h"
#include "sdl_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using kvsdl::Controls;
using kvsdl::ParseControls;

// The keys the game polls, and the ones no file can move.
constexpr int32_t kPolled[] = {
    VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_Z, VK_X, VK_HOME, VK_PRIOR, VK_RETURN, VK_Y, VK_N,
    VK_ESCAPE, VK_F6, VK_F12, VK_SHIFT, VK_CONTROL, VK_F7, VK_F8, VK_F9, VK_F11,
    // the replay theatre's
    VK_TAB, 'S', VK_SPACE, 'F', 'Q', 'E', 'A', 'D', '1', '2', '3', 'H', 'C', 'B'};

// The game's keys that read as down while `physical` alone is held.
std::set<int32_t> GameSees(const Controls& controls, SDL_Scancode physical) {
    // Inverts the mapping for one physical key by asking each polled game key for its binding and
    // keeping those whose scancodes include `physical`. An empty set means the key drives nothing.
    std::set<int32_t> seen;
    for (int32_t vk : kPolled) {
        const kvsdl::KeyBinding b = kvsdl::MappedBinding(controls, vk);
        if (std::find(b.scancodes.begin(), b.scancodes.end(), physical) != b.scancodes.end())
            seen.insert(vk);
    }
    return seen;
}

// One physical key and the exact set of game keys it must produce.
struct Press {
    SDL_Scancode key;
    std::set<int32_t> seen;
};

// `problems` is the exact number of problem lines the text must produce.
struct FileCase {
    const char* name;
    std::string text;
    size_t problems;
    std::vector<Press> presses;
};

TEST(ControlsFileTest, WhatTheGameSeesForEachFile) {
    // 100 KiB with no newline is expected to yield one problem and leave Z on wide.
    const std::string huge(100 * 1024, 'z');
    // Take "one key on two entries": Space goes to wide, and the second line is dropped whole. So
    // straight keeps X and C is still the replay bar's 'C', with one problem.
    const std::vector<FileCase> cases = {
        {"defaults written out",
         kvsdl::FormatControls(kvsdl::DefaultControls()),
         0,
         {{SDL_SCANCODE_Z, {VK_Z}},
          {SDL_SCANCODE_X, {VK_X}},
          {SDL_SCANCODE_HOME, {VK_HOME}},
          {SDL_SCANCODE_KP_ENTER, {VK_RETURN}},
          {SDL_SCANCODE_LSHIFT, {VK_SHIFT}},
          {SDL_SCANCODE_F7, {VK_F7}},
          {SDL_SCANCODE_PRINTSCREEN, {}}}},
        {"empty", "", 0, {{SDL_SCANCODE_Z, {VK_Z}}, {SDL_SCANCODE_ESCAPE, {VK_ESCAPE}}}},
        {"Z and X swapped",
         "# left-handed\r\nwide = X\r\nstraight = Z\r\n",
         0,
         {{SDL_SCANCODE_Z, {VK_X}}, {SDL_SCANCODE_X, {VK_Z}}, {SDL_SCANCODE_HOME, {VK_HOME}}}},
        {"several keys, SDL's names in any case, the comma",
         "up = keypad 8, W\nwide = Left Shift, Comma, Space\n",
         0,
         {{SDL_SCANCODE_KP_8, {VK_UP}},
          {SDL_SCANCODE_W, {VK_UP}},
          {SDL_SCANCODE_UP, {}},
          {SDL_SCANCODE_COMMA, {VK_Z}},
          // Shift stays the start-up key as well: that key is not remappable.
          {SDL_SCANCODE_LSHIFT, {VK_Z, VK_SHIFT}},
          {SDL_SCANCODE_Z, {}}}},
        {"a written line takes the key from another entry's defaults",
         "wide = X\n",
         0,
         {{SDL_SCANCODE_X, {VK_Z}}, {SDL_SCANCODE_Z, {}}, {SDL_SCANCODE_PAGEUP, {VK_PRIOR}}}},
        {"one key on two entries: the second line is ignored",
         "wide = Space\nstraight = Space, C\n",
         1,
         {{SDL_SCANCODE_SPACE, {VK_Z}}, {SDL_SCANCODE_X, {VK_X}}, {SDL_SCANCODE_C, {'C'}}}},
        {"unknown entry, key name, pad button; a development key; no '='; repeated entry",
         "fire = Z\nwide = Zed\nstraight = pad zz\npause = F8\njust words\nno = M\nno = B\n"
         "yes = pad a\n",
         7,
         {{SDL_SCANCODE_Z, {VK_Z}},
          {SDL_SCANCODE_X, {VK_X}},
          {SDL_SCANCODE_F8, {VK_F8}},
          {SDL_SCANCODE_M, {VK_N}},
          {SDL_SCANCODE_N, {}},
          {SDL_SCANCODE_B, {'B'}}}}, // still the replay bar's
        {"a replay theatre key remapped",
         "back10 = J, Keypad 4\n",
         0,
         {{SDL_SCANCODE_J, {'Q'}},
          {SDL_SCANCODE_KP_4, {'Q'}},
          {SDL_SCANCODE_Q, {}},
          {SDL_SCANCODE_TAB, {VK_TAB}},
          {SDL_SCANCODE_SPACE, {VK_SPACE}}}},
        {"a replay theatre key given to a game entry as well",
         "fast = Tab\nwide = Z, Tab\nstraight = X\nforward10 = X\n",
         2,
         {{SDL_SCANCODE_TAB, {VK_TAB}},
          {SDL_SCANCODE_Z, {VK_Z}},
          {SDL_SCANCODE_X, {VK_X}},
          {SDL_SCANCODE_E, {'E'}}}},
        {"an emptied entry", "quit =\n", 0, {{SDL_SCANCODE_F12, {}}}},
        {"binary", std::string("wide = X\n\0\x01\xff\xfe", 13), 1, {{SDL_SCANCODE_X, {VK_X}}}},
        {"huge", huge, 1, {{SDL_SCANCODE_Z, {VK_Z}}}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All of a case's presses are checked against the one parsed result.
        const kvsdl::ControlsRead read = ParseControls(c.text);
        EXPECT_EQ(read.problems.size(), c.problems);
        // Every problem carries some text for the player.
        for (const std::string& p : read.problems)
            EXPECT_FALSE(p.empty());
        for (const Press& press : c.presses) {
            SCOPED_TRACE(kvsdl::KeyName(press.key));
            EXPECT_EQ(GameSees(read.controls, press.key), press.seen);
        }
        // Whatever the file, no physical key or pad button acts as two entries.
        EXPECT_TRUE(kvsdl::ControlConflicts(read.controls).empty());
    }
}

TEST(ControlsFileTest, ProblemsNameTheLineAndTheirNumberIsBounded) {
    const kvsdl::ControlsRead read = ParseControls("wide = X\n\nstraight = X\n");
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0], "line 3: X is already given to 'wide'; the line is ignored");

    std::string garbage;
    // A thousand unrecognised lines: the list is capped at nine, the last saying more bad lines
    // followed. The controls stay at their defaults.
    for (int i = 0; i < 1000; ++i)
        garbage += "nonsense " + std::to_string(i) + "\n";
    const kvsdl::ControlsRead many = ParseControls(garbage);
    ASSERT_LE(many.problems.size(), 9u);
    EXPECT_NE(many.problems.back().find("more bad lines"), std::string::npos);
    EXPECT_EQ(many.controls, kvsdl::DefaultControls());
}

// Covers emptied entries, several keys on one entry and replay theatre keys. Writing and reading
// back must give equal Controls with no problems.
TEST(ControlsFileTest, WrittenFileReadsBackAsTheSameControls) {
    Controls c = kvsdl::DefaultControls();
    std::swap(c.keys[kvsdl::kWide], c.keys[kvsdl::kStraight]);
    c.keys[kvsdl::kUp] = {SDL_SCANCODE_KP_8, SDL_SCANCODE_COMMA, SDL_SCANCODE_SEMICOLON};
    c.keys[kvsdl::kQuit].clear();
    c.buttons[kvsdl::kWide] = {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_LEFTSHOULDER};
    c.buttons[kvsdl::kStraight].clear();
    c.buttons[kvsdl::kFastHold].clear(); // the buttons wide took
    c.buttons[kvsdl::kBack10].clear();
    c.keys[kvsdl::kStep10] = {SDL_SCANCODE_F1};
    // The defaults are checked as well as the changed set.
    for (const Controls& controls : {kvsdl::DefaultControls(), c}) {
        const kvsdl::ControlsRead read = ParseControls(kvsdl::FormatControls(controls));
        EXPECT_TRUE(read.problems.empty());
        EXPECT_EQ(read.controls, controls);
    }
}

// The order of the expected conflicts is keys first, then pad buttons. Each is named as "key:
// first entry and second entry".
TEST(ControlsFileTest, ConflictsAreListedForTheDialog) {
    Controls c = kvsdl::DefaultControls();
    c.keys[kvsdl::kPause].push_back(SDL_SCANCODE_Z);
    c.buttons[kvsdl::kQuit].push_back(SDL_CONTROLLER_BUTTON_A);
    const std::vector<std::string> conflicts = kvsdl::ControlConflicts(c);
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0], "Z: wide and pause");
    EXPECT_EQ(conflicts[1], "pad a: wide and quit");
}

TEST(ControlsFileTest, MissingOrUnreadableFileGivesTheDefaults) {
    const auto dir = std::filesystem::temp_directory_path() / "kv_controls_test";
    std::filesystem::create_directories(dir);
    // A file that does not exist gives the defaults and no problems.
    const kvsdl::ControlsRead missing = kvsdl::ReadControlsFile((dir / "none.ini").string());
    EXPECT_TRUE(missing.problems.empty());
    EXPECT_EQ(missing.controls, kvsdl::DefaultControls());
    // A folder where the file should be.
    std::filesystem::create_directories(dir / "controls.ini");
    // Only the controls are checked here; any problems reported for a folder are left open.
    const kvsdl::ControlsRead folder = kvsdl::ReadControlsFile((dir / "controls.ini").string());
    EXPECT_EQ(folder.controls, kvsdl::DefaultControls());
    { std::ofstream(dir / "swap.ini") << "wide = X\nstraight = Z\n"; }
    const kvsdl::ControlsRead swap = kvsdl::ReadControlsFile((dir / "swap.ini").string());
    // Reading a real file gives the same result as parsing its text.
    EXPECT_EQ(swap.controls.keys[kvsdl::kWide], std::vector<SDL_Scancode>{SDL_SCANCODE_X});
    std::filesystem::remove_all(dir);
}

TEST(ControlsFileTest, PadButtonsOfTheFileDriveTheGameButtonsAndDirections) {
    const kvsdl::ControlsRead read =
        ParseControls("wide = Z, pad x\nstraight = X, pad a\nup = Up, pad y\nquit = F12\n");
    ASSERT_TRUE(read.problems.empty());
    const kvsdl::PadMap map = kvsdl::MappedPadMap(read.controls);
    // Holding `held` alone must give exactly the `buttons` bits and vertical axis `y`. Here 32768
    // is the resting value, and 0 is what up gives.
    struct Case {
        SDL_GameControllerButton held;
        uint32_t buttons;
        uint32_t y;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_X, 1u << 0, 32768}, // wide: game button 1
        {SDL_CONTROLLER_BUTTON_A, 1u << 1, 32768}, // straight: game button 2
        {SDL_CONTROLLER_BUTTON_B, 0, 32768},       // its default was straight's: now nothing
        {SDL_CONTROLLER_BUTTON_Y, 0, 0},           // up; no longer game button 7
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 32768}, // up's line left the d-pad out
        {SDL_CONTROLLER_BUTTON_GUIDE, 0, 32768},   // quit without a pad button
        {SDL_CONTROLLER_BUTTON_START, 1u << 3, 32768},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1u << 7, 32768}, // untouched game button 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.held));
        // A fresh PadState has no button held; the one under test is set by its SDL index.
        kvsdl::PadState pad;
        pad.buttons[static_cast<size_t>(c.held)] = true;
        // MakePadReading combines the held buttons with the map built from the file.
        const JoystickReading r = kvsdl::MakePadReading(pad, map);
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.y, c.y);
    }
    // The replay theatre's pad buttons are game buttons too: its speed key moved to a stick
    // press is game button 7 there, and the bar's button it took presses nothing else.
    const kvsdl::PadMap theatre =
        kvsdl::MappedPadMap(ParseControls("speed = S, pad leftstick\n").controls);
    // Moving speed to the left stick press makes that press game button 7 (bit 6). Y, whose
    // default it replaces, then sets no bit at all.
    kvsdl::PadState stick;
    stick.buttons[SDL_CONTROLLER_BUTTON_LEFTSTICK] = true;
    EXPECT_EQ(kvsdl::MakePadReading(stick, theatre).buttons, 1u << 6);
    kvsdl::PadState y;
    y.buttons[SDL_CONTROLLER_BUTTON_Y] = true;
    EXPECT_EQ(kvsdl::MakePadReading(y, theatre).buttons, 0u);
    // The defaults are the pad's standard layout.
    kvsdl::PadState a;
    // With the defaults, pad A is game button 1 (bit 0).
    a.buttons[SDL_CONTROLLER_BUTTON_A] = true;
    EXPECT_EQ(kvsdl::MakePadReading(a, kvsdl::MappedPadMap(kvsdl::DefaultControls())).buttons, 1u);
}

} // namespace
