// The reader of controls.ini shared with the browser: its key and pad-button names are SDL's,
// the files read the same in either type, and the browser's key codes find the same names.
#include "controls_file.h"
#include "platform/common/controls_file.h"
#include "platform/web/web.h"
#include "sdl_mapping.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Lowers the characters at even indexes, so "Left Shift" becomes "left Shift" and "A" becomes "a":
// a spelling that differs from SDL's but must still be read back.
std::string Mixed(std::string s) {
    for (size_t i = 0; i < s.size(); i += 2)
        s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    return s;
}

TEST(SharedControlsTest, KeyAndButtonNamesAreSdls) {
    // Runs one past each end, -1 and SDL_NUM_SCANCODES, so that codes outside the table are
    // checked to have no name.
    for (int key = -1; key <= SDL_NUM_SCANCODES; ++key) {
        SCOPED_TRACE(key);
        // Code 0 is SDL_SCANCODE_UNKNOWN, so it counts as out of range along with the negative
        // code and the count itself; all three must give an empty name.
        const bool inRange = key > 0 && key < SDL_NUM_SCANCODES;
        // The comma key is expected as "Comma" in place of SDL's own name for it; every other key
        // must carry exactly SDL's name.
        const std::string sdl =
            key == SDL_SCANCODE_COMMA
                ? "Comma"
                : (inRange ? SDL_GetScancodeName(static_cast<SDL_Scancode>(key)) : "");
        EXPECT_EQ(kvcontrols::KeyName(key), sdl);
        // A key without a name has nothing to read back.
        if (sdl.empty()) continue;
        // Read back in any case as the key SDL finds by that name (the first of a name).
        for (const std::string& name : {sdl, Mixed(sdl)}) {
            kvcontrols::KeyCode found = 0;
            // SDL_GetScancodeFromName returns the first scancode with a name, so for a shared name
            // `found` may differ from `key`. The comma is forced because SDL would not find the
            // word "Comma".
            const SDL_Scancode want = key == SDL_SCANCODE_COMMA
                                          ? SDL_SCANCODE_COMMA
                                          : SDL_GetScancodeFromName(name.c_str());
            // `found` starts at 0, so a name SDL cannot resolve must return false and leave
            // SDL_SCANCODE_UNKNOWN.
            EXPECT_EQ(kvcontrols::KeyFromName(name, &found), want != SDL_SCANCODE_UNKNOWN);
            EXPECT_EQ(found, want);
        }
    }
    kvcontrols::KeyCode none = 0;
    // These must all be refused: empty, unknown, a pad-button spelling, a doubled space and a
    // function key past SDL's F24.
    for (const char* bad : {"", "Zz", "pad a", "Left  Shift", "F25"})
        EXPECT_FALSE(kvcontrols::KeyFromName(bad, &none)) << bad;

    // At -1 and at SDL_CONTROLLER_BUTTON_MAX, SDL returns null, so ButtonName must give an empty
    // string there.
    for (int b = -1; b <= SDL_CONTROLLER_BUTTON_MAX; ++b) {
        SCOPED_TRACE(b);
        const char* sdl =
            SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
        EXPECT_EQ(kvcontrols::ButtonName(b), sdl ? sdl : "");
        if (!sdl) continue;
        kvcontrols::PadButton found = -1;
        EXPECT_TRUE(kvcontrols::ButtonFromName(Mixed(sdl), &found));
        EXPECT_EQ(found, b);
    }
}

struct FileCase {
    const char* name;
    std::string text;
    // Number of problems the reader must report for the text; each bad line counts once.
    size_t problems;
    // Entries whose keys and buttons differ from the defaults, by the neutral numbers.
    std::vector<std::pair<kvcontrols::Action, std::vector<kvcontrols::KeyCode>>> keys;
    // An empty list means the entry has no pad button. In the second case, kFastHold loses its
    // default button once "pad x" moves to kWide.
    std::vector<std::pair<kvcontrols::Action, std::vector<kvcontrols::PadButton>>> buttons;
};

TEST(SharedControlsTest, FilesReadTheSameInEitherType) {
    using namespace kvcontrols;
    // In the third case, "NoSuchKey" and the line of control bytes make two problems, while the
    // entries on good lines still apply. The last case changes nothing and reports two problems.
    const std::vector<FileCase> cases = {
        {"none", "", 0, {}, {}},
        {"Z and M swapped, a pad button moved",
         "wide = M, pad x\nslowmotion = z\n",
         0,
         {{kWide, {SDL_SCANCODE_M}}, {kSlowMotion, {SDL_SCANCODE_Z}}},
         {{kWide, {SDL_CONTROLLER_BUTTON_X}}, {kFastHold, {}}}},
        {"a damaged line keeps its entry's default, the good one holds",
         "\xEF\xBB\xBFwide = Left Shift\nstraight = NoSuchKey\nup = Keypad 8, W\n\x01\x02 = =\n",
         2,
         {{kWide, {SDL_SCANCODE_LSHIFT}}, {kUp, {SDL_SCANCODE_KP_8, SDL_SCANCODE_W}}},
         {{kWide, {}}, {kUp, {}}}},
        {"the theatre's keys",
         "speed = F1, pad leftstick\nstep = comma\n",
         0,
         {{kSpeedCycle, {SDL_SCANCODE_F1}}, {kStep, {SDL_SCANCODE_COMMA}}},
         {{kSpeedCycle, {SDL_CONTROLLER_BUTTON_LEFTSTICK}}, {kReplayBar, {}}}},
        {"a reserved key and a pad button on a key-only entry",
         "pause = F7\nyes = pad a\n",
         2,
         {},
         {}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries the case does not name must keep their defaults.
        Controls want = DefaultControls();
        for (const auto& [action, keys] : c.keys)
            want.keys[action] = keys;
        for (const auto& [action, buttons] : c.buttons)
            want.buttons[action] = buttons;
        const ControlsRead shared = ParseControls(c.text);
        EXPECT_EQ(shared.problems.size(), c.problems);
        EXPECT_EQ(shared.controls, want);
        // The SDL reader must report the same problems as the shared reader, convert through
        // FromSdl to equal controls and format to identical text.
        const kvsdl::ControlsRead sdl = kvsdl::ParseControls(c.text);
        EXPECT_EQ(sdl.problems, shared.problems);
        EXPECT_EQ(kvsdl::FromSdl(sdl.controls), shared.controls);
        EXPECT_EQ(kvsdl::FormatControls(sdl.controls), FormatControls(shared.controls));
    }
}

// The browser's pad comes in the default layout's game buttons; under the player's map each
// single button held reads as the native pad reading of that button.
TEST(SharedControlsTest, DefaultLayoutReadingsRemapAsNativePads) {
    const char* files[] = {"", "wide = Z, pad x\nup = Up, pad y\n",
                           "straight = pad a, pad b\nwide =\ntitle = pad start\nstart = pad back\n",
                           "replaybar = B, pad rightshoulder\nleft = Left, pad leftstick\n"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const kvsdl::Controls controls = kvsdl::ParseControls(file).controls;
        // Only maps read without problems are compared, so a remap difference cannot come from a
        // rejected line.
        ASSERT_EQ(kvsdl::ParseControls(file).problems.size(), 0u);
        const kvcontrols::PadMap map = kvsdl::MappedPadMap(controls);
        for (size_t i = 0; i < kvsdl::kPadButtons.size(); ++i) {
            SCOPED_TRACE(SDL_GameControllerGetStringForButton(kvsdl::kPadButtons[i]));
            kvsdl::PadState pad;
            // Bit i of the page's reading stands for kPadButtons[i] in the default layout; the
            // native pad holds that same button alone.
            pad.buttons[static_cast<size_t>(kvsdl::kPadButtons[i])] = true;
            const JoystickReading native = kvsdl::MakePadReading(pad, map);
            // 32768 centres each axis on its 0 to 65535 range, so only the button bit differs
            // between readings.
            const JoystickReading page{32768, 32768, 1u << i};
            const JoystickReading web = kvcontrols::RemapDefaultReading(page, map);
            EXPECT_EQ(web.x, native.x);
            EXPECT_EQ(web.y, native.y);
            EXPECT_EQ(web.buttons, native.buttons);
        }
        // The triggers and the stick pass as they are.
        const JoystickReading held{0, 65535, 3u << 11};
        const JoystickReading web = kvcontrols::RemapDefaultReading(held, map);
        EXPECT_EQ(web.x, 0u);
        EXPECT_EQ(web.y, 65535u);
        EXPECT_EQ(web.buttons, 3u << 11);
    }
}

// The page's KeyboardEvent.code finds the key controls.ini names.
TEST(SharedControlsTest, BrowserKeyCodesHaveTheNames) {
    const std::vector<std::pair<const char*, const char*>> named = {
        {"KeyZ", "Z"},
        {"KeyA", "A"},
        {"Digit1", "1"},
        {"Digit0", "0"},
        {"F1", "F1"},
        {"F12", "F12"},
        {"Space", "Space"},
        {"ShiftLeft", "Left Shift"},
        {"ShiftRight", "Right Shift"},
        {"ArrowUp", "Up"},
        {"ArrowLeft", "Left"},
        {"Enter", "Return"},
        {"NumpadEnter", "Keypad Enter"},
        {"Numpad8", "Keypad 8"},
        {"Comma", "Comma"},
        {"Escape", "Escape"},
        {"Tab", "Tab"},
        {"PageUp", "PageUp"},
        {"Home", "Home"},
        {"Backquote", "`"},
        {"ControlRight", "Right Ctrl"},
    };
    // UsageOfCode turns the page's code into the numeric key, whose name must match what
    // controls.ini would use.
    for (const auto& [code, name] : named)
        EXPECT_EQ(kvcontrols::KeyName(kvweb::UsageOfCode(code)), name) << code;
    // Lowercase, truncated and overlong codes give 0, which has no name in KeyName.
    for (const char* unknown : {"", "Key", "KeyZZ", "keyz", "F0", "F1x", "Digit", "Unidentified"})
        EXPECT_EQ(kvweb::UsageOfCode(unknown), 0) << unknown;
}

} // namespace
