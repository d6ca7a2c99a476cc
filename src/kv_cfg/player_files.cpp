/*
 * Loads, edits and saves the player's controls.ini and display.ini for the settings dialog, and
 * builds the help text. Load fills the key and pad-button lists from controls.ini and keeps
 * display.ini's whole text next to the parsed settings. The setters change only the in-memory
 * lists. EachClash finds every key or pad button two actions share, and both Conflicts and
 * ClashingFields are built on it. Save writes controls.ini first and then display.ini, which is
 * rebuilt from the text kept at load time, so that file's other lines survive.
 */
#include "player_files.h"

#include "base/file_io.h"
#include "base/game_folders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace kvcfg {
namespace fs = std::filesystem;

namespace {

// display.ini as it stands; "" when it is missing or no regular file.
std::string ReadText(const fs::path& path) {
    // At most 64 KiB is asked for. Any nonzero result from ReadFileStart gives "", which
    // ParseDisplaySettings then parses like a missing file.
    constexpr size_t kLargest = 64 * 1024;
    std::vector<uint8_t> bytes;
    if (fileio::ReadFileStart(path.string(), kLargest, bytes) != 0) return {};
    return {bytes.begin(), bytes.end()};
}

} // namespace

PlayerFiles::PlayerFiles(fs::path folder)
    : folder_(std::move(folder)), controls_(kvsdl::DefaultControls()) {}

FileResult PlayerFiles::Load() {
    // The read always yields a usable Controls, even when problems are listed, so it is taken as
    // is.
    const kvsdl::ControlsRead read = kvsdl::ReadControlsFile(ControlsPath().string());
    controls_ = read.controls;
    // The raw text is kept because Save passes it to UpdateDisplaySettingsText. Only the known
    // settings are replaced there.
    displayText_ = ReadText(DisplayPath());
    display_ = kvsdl::ParseDisplaySettings(displayText_);
    // Problems in controls.ini are not a failure. The result still carries ok true with a note
    // that main prints to standard error.
    if (read.problems.empty()) return {};
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string&&.
    std::string note(1, '"');
    note += ControlsPath().string();
    note += "\":";
    // Each problem goes on its own indented line. For example, two problems p and q give
    // "\"<path>\":\n  p\n  q".
    for (const std::string& problem : read.problems)
        note += "\n  " + problem;
    return {true, note};
}

std::string PlayerFiles::KeysText(int action) const {
    // Keys are joined by ", " and an empty list gives "". The action is an index below
    // kActionCount.
    std::string text;
    for (SDL_Scancode key : controls_.keys[static_cast<size_t>(action)])
        text += (text.empty() ? "" : ", ") + kvsdl::KeyName(key);
    return text;
}

bool PlayerFiles::SetKey(int action, SDL_Scancode key, std::string* why) {
    // The key is refused before anything changes, so the action's keys are unchanged on a false
    // return.
    if (key == SDL_SCANCODE_UNKNOWN) {
        *why = "This key has no name the game knows.";
        return false;
    }
    if (kvsdl::ReservedKey(key)) {
        *why = kvsdl::KeyName(key) + " belongs to the development build.";
        return false;
    }
    // The whole list becomes this one key, so an action read with two keys keeps only the captured
    // one.
    controls_.keys[static_cast<size_t>(action)] = {key};
    return true;
}

void PlayerFiles::ClearKeys(int action) {
    controls_.keys[static_cast<size_t>(action)].clear();
}

void PlayerFiles::SetPadButton(int action, SDL_GameControllerButton button) {
    // The list is always emptied first. An invalid button, or an action whose padRole is NoButton,
    // therefore ends with no pad button.
    auto& buttons = controls_.buttons[static_cast<size_t>(action)];
    buttons.clear();
    if (button != SDL_CONTROLLER_BUTTON_INVALID &&
        kvsdl::Actions()[static_cast<size_t>(action)].padRole != kvsdl::PadRole::NoButton)
        buttons.push_back(button);
}

void PlayerFiles::RestoreDefaults() {
    // Only the controls are reset. The display settings and the kept display.ini text are
    // untouched.
    controls_ = kvsdl::DefaultControls();
}

namespace {

// Calls `found` with (a, b, what they share, whether it is a pad button) for every key or pad
// button two actions share.
template <class Found> void EachClash(const kvsdl::Controls& controls, Found found) {
    // Each unordered pair is visited once (b starts after a), and keys and pad buttons are
    // compared separately, so a key never clashes with a button.
    for (size_t a = 0; a < kvsdl::kActionCount; ++a)
        for (size_t b = a + 1; b < kvsdl::kActionCount; ++b) {
            for (SDL_Scancode key : controls.keys[a])
                if (std::ranges::find(controls.keys[b], key) != controls.keys[b].end())
                    found(a, b, kvsdl::KeyName(key), false);
            for (SDL_GameControllerButton button : controls.buttons[a])
                if (std::ranges::find(controls.buttons[b], button) != controls.buttons[b].end())
                    found(a, b, "pad " + kvsdl::ButtonName(button), true);
        }
}

} // namespace

// An empty result is what lets OK through. One line is added per shared key or button per pair,
// for example "Z: \"first\" and \"second\"" or "pad A: ...".
std::vector<std::string> PlayerFiles::Conflicts() const {
    std::vector<std::string> texts;
    // Quoted: the page's names hold commas of their own ("straight volley, back").
    EachClash(controls_, [&](size_t a, size_t b, const std::string& what, bool) {
        texts.push_back(what + ": \"" + kvsdl::Actions()[a].english + "\" and \"" +
                        kvsdl::Actions()[b].english + "\"");
    });
    return texts;
}

PlayerFiles::Clashes PlayerFiles::ClashingFields() const {
    // Both vectors have kActionCount entries, all false, so the dialog can index any action even
    // when nothing clashes.
    Clashes clashes{std::vector<bool>(kvsdl::kActionCount, false),
                    std::vector<bool>(kvsdl::kActionCount, false)};
    EachClash(controls_, [&](size_t a, size_t b, const std::string&, bool pad) {
        // Only the field kind that clashed is marked, on both actions of the pair.
        std::vector<bool>& field = pad ? clashes.pad : clashes.keys;
        field[a] = true;
        field[b] = true;
    });
    return clashes;
}

FileResult PlayerFiles::Save() const {
    // The folder is made before either file, because both are written inside it.
    if (!kvfolders::MakeFolder(folder_.string()))
        return {false, "The folder \"" + folder_.string() + "\" could not be made."};
    FileResult result = WriteTextFile(ControlsPath(), kvsdl::FormatControls(controls_));
    // A failed controls.ini write stops here, so display.ini is not touched. If display.ini fails
    // after this, controls.ini has already been replaced.
    if (!result.ok) return result;
    return WriteTextFile(DisplayPath(), kvsdl::UpdateDisplaySettingsText(displayText_, display_));
}

std::string HelpText(const std::string& folder) {
    // `folder` is concatenated directly, so it must end in "/". For example, "/home/p/" gives
    // "/home/p/config.dat".
    return "Usage: kv_cfg\n"
           "       kv_cfg --help | --version\n"
           "\n"
           "The settings dialog of KORVANTH. Its pages:\n"
           "  Settings  difficulty, sound effects and music\n"
           "  Controls  the keys and pad buttons (a key or button two actions share is red)\n"
           "  Display   the window size (window), the full-screen fill (fullscreen_fill),\n"
           "            the music and sound effects volumes (music_volume, effects_volume),\n"
           "            the HUD counters shown or hidden (hud_counters) and the ship's hit box\n"
           "            drawn or not (hit_box)\n"
           "OK saves, Cancel leaves the files as they were. Use it while the game is\n"
           "not running: the game writes its own settings when it ends.\n"
           "\n"
           "Settings file: " +
           folder + "config.dat\n" + "Controls:      " + folder + kvsdl::kControlsFile + "\n" +
           "Display:       " + folder + kvsdl::kDisplaySettingsFile + "\n";
}

FileResult WriteTextFile(const fs::path& path, const std::string& text) {
    const int error = fileio::ReplaceFile(
        path.string(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // `error` is an errno value and 0 means success. For example, ENOSPC gives "... could not be
    // written (No space left on device). The file was left unchanged."
    if (error == 0) return {};
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string&&.
    std::string message(1, '"');
    message += path.string();
    message += "\" could not be written (" + std::string(std::strerror(error)) +
               "). The file was left unchanged.";
    return {false, message};
}

SDL_Scancode ScancodeOfX11Keycode(unsigned keycode) {
    // X keycodes are Linux input codes + 8; the table is indexed by the Linux code.
    static const std::array<SDL_Scancode, 128> kLinux = [] {
        // A value-initialised array starts all zero, which is SDL_SCANCODE_UNKNOWN, so every Linux
        // code not set below maps to unknown.
        std::array<SDL_Scancode, 128> t{};
        const SDL_Scancode row1[] = {
            SDL_SCANCODE_ESCAPE,      SDL_SCANCODE_1,           SDL_SCANCODE_2,
            SDL_SCANCODE_3,           SDL_SCANCODE_4,           SDL_SCANCODE_5,
            SDL_SCANCODE_6,           SDL_SCANCODE_7,           SDL_SCANCODE_8,
            SDL_SCANCODE_9,           SDL_SCANCODE_0,           SDL_SCANCODE_MINUS,
            SDL_SCANCODE_EQUALS,      SDL_SCANCODE_BACKSPACE,   SDL_SCANCODE_TAB,
            SDL_SCANCODE_Q,           SDL_SCANCODE_W,           SDL_SCANCODE_E,
            SDL_SCANCODE_R,           SDL_SCANCODE_T,           SDL_SCANCODE_Y,
            SDL_SCANCODE_U,           SDL_SCANCODE_I,           SDL_SCANCODE_O,
            SDL_SCANCODE_P,           SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
            SDL_SCANCODE_RETURN,      SDL_SCANCODE_LCTRL,       SDL_SCANCODE_A,
            SDL_SCANCODE_S,           SDL_SCANCODE_D,           SDL_SCANCODE_F,
            SDL_SCANCODE_G,           SDL_SCANCODE_H,           SDL_SCANCODE_J,
            SDL_SCANCODE_K,           SDL_SCANCODE_L,           SDL_SCANCODE_SEMICOLON,
            SDL_SCANCODE_APOSTROPHE,  SDL_SCANCODE_GRAVE,       SDL_SCANCODE_LSHIFT,
            SDL_SCANCODE_BACKSLASH,   SDL_SCANCODE_Z,           SDL_SCANCODE_X,
            SDL_SCANCODE_C,           SDL_SCANCODE_V,           SDL_SCANCODE_B,
            SDL_SCANCODE_N,           SDL_SCANCODE_M,           SDL_SCANCODE_COMMA,
            SDL_SCANCODE_PERIOD,      SDL_SCANCODE_SLASH,       SDL_SCANCODE_RSHIFT,
            SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_LALT,        SDL_SCANCODE_SPACE,
            SDL_SCANCODE_CAPSLOCK,    SDL_SCANCODE_F1,          SDL_SCANCODE_F2,
            SDL_SCANCODE_F3,          SDL_SCANCODE_F4,          SDL_SCANCODE_F5,
            SDL_SCANCODE_F6,          SDL_SCANCODE_F7,          SDL_SCANCODE_F8,
            SDL_SCANCODE_F9,          SDL_SCANCODE_F10,         SDL_SCANCODE_NUMLOCKCLEAR,
            SDL_SCANCODE_SCROLLLOCK,  SDL_SCANCODE_KP_7,        SDL_SCANCODE_KP_8,
            SDL_SCANCODE_KP_9,        SDL_SCANCODE_KP_MINUS,    SDL_SCANCODE_KP_4,
            SDL_SCANCODE_KP_5,        SDL_SCANCODE_KP_6,        SDL_SCANCODE_KP_PLUS,
            SDL_SCANCODE_KP_1,        SDL_SCANCODE_KP_2,        SDL_SCANCODE_KP_3,
            SDL_SCANCODE_KP_0,        SDL_SCANCODE_KP_PERIOD};
        // row1 has 83 entries, filling indices 1 to 83 in order. For example, X keycode 9 becomes
        // Linux code 1, which is ESCAPE.
        for (size_t i = 0; i < std::size(row1); ++i)
            t[i + 1] = row1[i]; // KEY_ESC is 1 .. KEY_KPDOT 83
        // Indices 84 and 85 stay unknown. The sparse codes from here on are set one by one.
        t[86] = SDL_SCANCODE_NONUSBACKSLASH;
        t[87] = SDL_SCANCODE_F11;
        t[88] = SDL_SCANCODE_F12;
        t[96] = SDL_SCANCODE_KP_ENTER;
        t[97] = SDL_SCANCODE_RCTRL;
        t[98] = SDL_SCANCODE_KP_DIVIDE;
        t[99] = SDL_SCANCODE_PRINTSCREEN;
        t[100] = SDL_SCANCODE_RALT;
        t[102] = SDL_SCANCODE_HOME;
        t[103] = SDL_SCANCODE_UP;
        t[104] = SDL_SCANCODE_PAGEUP;
        t[105] = SDL_SCANCODE_LEFT;
        t[106] = SDL_SCANCODE_RIGHT;
        t[107] = SDL_SCANCODE_END;
        t[108] = SDL_SCANCODE_DOWN;
        t[109] = SDL_SCANCODE_PAGEDOWN;
        t[110] = SDL_SCANCODE_INSERT;
        t[111] = SDL_SCANCODE_DELETE;
        t[119] = SDL_SCANCODE_PAUSE;
        t[125] = SDL_SCANCODE_LGUI;
        t[126] = SDL_SCANCODE_RGUI;
        t[127] = SDL_SCANCODE_APPLICATION;
        return t;
    }();
    // The keycode < 8 test comes first so that keycode - 8 cannot wrap around. Keycodes 0 to 7,
    // and 136 or more, give UNKNOWN.
    if (keycode < 8 || keycode - 8 >= kLinux.size()) return SDL_SCANCODE_UNKNOWN;
    return kLinux[keycode - 8];
}

} // namespace kvcfg
