/*
 * Reads, writes and applies controls.ini. Actions() is the one table of entries and their
 * defaults. ParseControls checks each line through ReadItems and HolderOf, then strips from the
 * untouched entries what written lines took. ReadControlsFile bounds the read before parsing.
 * FormatControls writes text that ParseControls reads back, and the name tables translate keys and
 * buttons both ways. MappedPadMap turns the pad buttons into game-button and direction masks,
 * which RemapDefaultReading applies to a pad reading taken in the default layout.
 */
#include "platform/common/controls_file.h"

#include "base/file_io.h"
#include "platform/common/display_settings.h"
#include "platform/system.h"
#include "platform/theatre_controls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace kvcontrols {

using kvsdl::LowerAscii;
using kvsdl::TrimSpaces;

namespace {

using B = PadButton;

// A controls file of a few dozen lines; anything this large is not one.
constexpr size_t kLargestFile = 64 * 1024;
// A damaged file could fill the terminal; the first few problems tell the story.
constexpr size_t kMostProblemsTold = 8;

// Shown in a message in quotes: printable ASCII only, and short.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (size_t i = 0; i < s.size() && i < 40; ++i)
        out += (s[i] >= 0x20 && s[i] < 0x7f) ? s[i] : '?';
    if (s.size() > 40) out += "...";
    return out + "'";
}

int ActionNamed(const std::string& name) {
    // Exact comparison, which is why ParseControls lowers the name first. Returns -1 when no row
    // has that name.
    for (int a = 0; a < kActionCount; ++a)
        if (name == Actions()[static_cast<size_t>(a)].name) return a;
    return -1;
}

template <class T> void AddOnce(std::vector<T>& list, T value) {
    // Keeps first-seen order and drops repeats, so "Z, z" gives one key because KeyFromName
    // ignores case.
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// One entry's line, checked on its own.
struct EntryLine {
    std::vector<KeyCode> keys;
    std::vector<B> buttons;
    // Empty when the line is good. The first problem stops the reading and leaves the lists
    // partial, so they are used only when this stays empty.
    std::string problem;
};

// Splits on commas. An item starting with "pad " in any case is a pad button and every other item
// is a key name. Empty items are skipped, so "Z,,X" or a trailing comma is accepted, and an empty
// value gives no keys at all.
EntryLine ReadItems(const ActionInfo& action, const std::string& value) {
    EntryLine line;
    size_t at = 0;
    // The <= lets the last item be read. For "Z, X", at moves to 2 after "Z", finds no comma,
    // takes "X" and becomes 5, which ends the loop. For "" one empty item is skipped.
    while (at <= value.size()) {
        size_t end = value.find(',', at);
        if (end == std::string::npos) end = value.size();
        const std::string item = TrimSpaces(value.substr(at, end - at));
        at = end + 1;
        if (item.empty()) continue;
        const std::string lower = LowerAscii(item);
        if (lower.starts_with("pad ")) {
            // The original casing is passed on; ButtonFromName lowers it.
            const std::string name = TrimSpaces(item.substr(4));
            B button = 0;
            if (!ButtonFromName(name, &button)) {
                line.problem = "unknown pad button " + Quoted(name);
                return line;
            }
            // A pad button on an entry with PadRole::NoButton rejects the whole line, keys
            // included.
            if (action.padRole == PadRole::NoButton) {
                line.problem = std::string("'") + action.name + "' takes no pad button";
                return line;
            }
            AddOnce(line.buttons, button);
            continue;
        }
        KeyCode key = 0;
        if (!KeyFromName(item, &key)) {
            line.problem = "unknown key name " + Quoted(item);
            return line;
        }
        // F7, F8, F9 and F11 are refused on every entry.
        if (ReservedKey(key)) {
            line.problem = KeyName(key) + " belongs to the development build";
            return line;
        }
        AddOnce(line.keys, key);
    }
    // Counted after repeats are dropped, so nine distinct keys fail while eight keys each written
    // twice pass.
    if (line.keys.size() > kMaxKeysPerAction || line.buttons.size() > kMaxButtonsPerAction)
        line.problem = "more than " + std::to_string(kMaxKeysPerAction) + " keys or " +
                       std::to_string(kMaxButtonsPerAction) + " pad buttons";
    return line;
}

// The entry other than `self` whose list holds `item`, or -1.
template <class T>
int HolderOf(const std::array<std::vector<T>, kActionCount>& lists, const std::vector<bool>& given,
             T item, int self) {
    // Only entries already set by an earlier good line count as holders. Defaults of the other
    // entries are ignored here and pruned after the loop.
    for (int a = 0; a < kActionCount; ++a) {
        if (a == self || !given[static_cast<size_t>(a)]) continue;
        const auto& list = lists[static_cast<size_t>(a)];
        if (std::find(list.begin(), list.end(), item) != list.end()) return a;
    }
    return -1;
}

// A theatre action's row: its entry, key and game button from the theatre's list, with the
// physical keys and pad buttons it starts on.
ActionInfo TheatreRow(theatre::Action action, std::vector<KeyCode> keys, std::vector<B> buttons) {
    // A theatre entry takes a pad button only when its list marks padEntry, and then presses that
    // list's game button.
    const theatre::Control& c = theatre::kControls[action];
    return {c.name,
            c.english,
            c.key,
            c.padEntry ? PadRole::GameButton : PadRole::NoButton,
            c.padEntry ? c.button : 0,
            std::move(keys),
            std::move(buttons)};
}

// SDL's names of the keys (SDL_GetScancodeName), by usage number, in its order: the names
// controls.ini has always used, without SDL.
struct KeyNamed {
    KeyCode key;
    const char* name;
};
// Searched linearly in both directions. "Return" appears twice (40 and 158), and KeyFromName
// returns the first, 40. Key 54 is special-cased as "Comma" in both lookups.
constexpr KeyNamed kKeyNames[] = {
    {4, "A"},
    {5, "B"},
    {6, "C"},
    {7, "D"},
    {8, "E"},
    {9, "F"},
    {10, "G"},
    {11, "H"},
    {12, "I"},
    {13, "J"},
    {14, "K"},
    {15, "L"},
    {16, "M"},
    {17, "N"},
    {18, "O"},
    {19, "P"},
    {20, "Q"},
    {21, "R"},
    {22, "S"},
    {23, "T"},
    {24, "U"},
    {25, "V"},
    {26, "W"},
    {27, "X"},
    {28, "Y"},
    {29, "Z"},
    {30, "1"},
    {31, "2"},
    {32, "3"},
    {33, "4"},
    {34, "5"},
    {35, "6"},
    {36, "7"},
    {37, "8"},
    {38, "9"},
    {39, "0"},
    {40, "Return"},
    {41, "Escape"},
    {42, "Backspace"},
    {43, "Tab"},
    {44, "Space"},
    {45, "-"},
    {46, "="},
    {47, "["},
    {48, "]"},
    {49, "\\"},
    {50, "#"},
    {51, ";"},
    {52, "'"},
    {53, "`"},
    {54, ","},
    {55, "."},
    {56, "/"},
    {57, "CapsLock"},
    {58, "F1"},
    {59, "F2"},
    {60, "F3"},
    {61, "F4"},
    {62, "F5"},
    {63, "F6"},
    {64, "F7"},
    {65, "F8"},
    {66, "F9"},
    {67, "F10"},
    {68, "F11"},
    {69, "F12"},
    {70, "PrintScreen"},
    {71, "ScrollLock"},
    {72, "Pause"},
    {73, "Insert"},
    {74, "Home"},
    {75, "PageUp"},
    {76, "Delete"},
    {77, "End"},
    {78, "PageDown"},
    {79, "Right"},
    {80, "Left"},
    {81, "Down"},
    {82, "Up"},
    {83, "Numlock"},
    {84, "Keypad /"},
    {85, "Keypad *"},
    {86, "Keypad -"},
    {87, "Keypad +"},
    {88, "Keypad Enter"},
    {89, "Keypad 1"},
    {90, "Keypad 2"},
    {91, "Keypad 3"},
    {92, "Keypad 4"},
    {93, "Keypad 5"},
    {94, "Keypad 6"},
    {95, "Keypad 7"},
    {96, "Keypad 8"},
    {97, "Keypad 9"},
    {98, "Keypad 0"},
    {99, "Keypad ."},
    {101, "Application"},
    {102, "Power"},
    {103, "Keypad ="},
    {104, "F13"},
    {105, "F14"},
    {106, "F15"},
    {107, "F16"},
    {108, "F17"},
    {109, "F18"},
    {110, "F19"},
    {111, "F20"},
    {112, "F21"},
    {113, "F22"},
    {114, "F23"},
    {115, "F24"},
    {116, "Execute"},
    {117, "Help"},
    {118, "Menu"},
    {119, "Select"},
    {120, "Stop"},
    {121, "Again"},
    {122, "Undo"},
    {123, "Cut"},
    {124, "Copy"},
    {125, "Paste"},
    {126, "Find"},
    {127, "Mute"},
    {128, "VolumeUp"},
    {129, "VolumeDown"},
    {133, "Keypad ,"},
    {134, "Keypad = (AS400)"},
    {153, "AltErase"},
    {154, "SysReq"},
    {155, "Cancel"},
    {156, "Clear"},
    {157, "Prior"},
    {158, "Return"},
    {159, "Separator"},
    {160, "Out"},
    {161, "Oper"},
    {162, "Clear / Again"},
    {163, "CrSel"},
    {164, "ExSel"},
    {176, "Keypad 00"},
    {177, "Keypad 000"},
    {178, "ThousandsSeparator"},
    {179, "DecimalSeparator"},
    {180, "CurrencyUnit"},
    {181, "CurrencySubUnit"},
    {182, "Keypad ("},
    {183, "Keypad )"},
    {184, "Keypad {"},
    {185, "Keypad }"},
    {186, "Keypad Tab"},
    {187, "Keypad Backspace"},
    {188, "Keypad A"},
    {189, "Keypad B"},
    {190, "Keypad C"},
    {191, "Keypad D"},
    {192, "Keypad E"},
    {193, "Keypad F"},
    {194, "Keypad XOR"},
    {195, "Keypad ^"},
    {196, "Keypad %"},
    {197, "Keypad <"},
    {198, "Keypad >"},
    {199, "Keypad &"},
    {200, "Keypad &&"},
    {201, "Keypad |"},
    {202, "Keypad ||"},
    {203, "Keypad :"},
    {204, "Keypad #"},
    {205, "Keypad Space"},
    {206, "Keypad @"},
    {207, "Keypad !"},
    {208, "Keypad MemStore"},
    {209, "Keypad MemRecall"},
    {210, "Keypad MemClear"},
    {211, "Keypad MemAdd"},
    {212, "Keypad MemSubtract"},
    {213, "Keypad MemMultiply"},
    {214, "Keypad MemDivide"},
    {215, "Keypad +/-"},
    {216, "Keypad Clear"},
    {217, "Keypad ClearEntry"},
    {218, "Keypad Binary"},
    {219, "Keypad Octal"},
    {220, "Keypad Decimal"},
    {221, "Keypad Hexadecimal"},
    {224, "Left Ctrl"},
    {225, "Left Shift"},
    {226, "Left Alt"},
    {227, "Left GUI"},
    {228, "Right Ctrl"},
    {229, "Right Shift"},
    {230, "Right Alt"},
    {231, "Right GUI"},
    {257, "ModeSwitch"},
    {258, "AudioNext"},
    {259, "AudioPrev"},
    {260, "AudioStop"},
    {261, "AudioPlay"},
    {262, "AudioMute"},
    {263, "MediaSelect"},
    {264, "WWW"},
    {265, "Mail"},
    {266, "Calculator"},
    {267, "Computer"},
    {268, "AC Search"},
    {269, "AC Home"},
    {270, "AC Back"},
    {271, "AC Forward"},
    {272, "AC Stop"},
    {273, "AC Refresh"},
    {274, "AC Bookmarks"},
    {275, "BrightnessDown"},
    {276, "BrightnessUp"},
    {277, "DisplaySwitch"},
    {278, "KBDIllumToggle"},
    {279, "KBDIllumDown"},
    {280, "KBDIllumUp"},
    {281, "Eject"},
    {282, "Sleep"},
    {283, "App1"},
    {284, "App2"},
    {285, "AudioRewind"},
    {286, "AudioFastForward"},
    {287, "SoftLeft"},
    {288, "SoftRight"},
    {289, "Call"},
    {290, "EndCall"},
};

// SDL's names of the standard pad's buttons (SDL_GameControllerGetStringForButton), in order.
constexpr const char* kButtonNames[] = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "misc1",
    "paddle1",
    "paddle2",
    "paddle3",
    "paddle4",
    "touchpad",
};
// kButtonNames is indexed by PadButton, so its length must equal kPadButtonCount.
static_assert(std::size(kButtonNames) == kPadButtonCount);

} // namespace

// Built on the first call and returned by reference after that. The gameButton column is 1-based
// into kPadButtons: wide's 1 is kPadA and start's 4 is kPadStart. The keys and buttons columns are
// the defaults that DefaultControls copies.
const std::array<ActionInfo, kActionCount>& Actions() {
    using R = PadRole;
    // One row per action, in the order of Action. The defaults are the game's own keys and the
    // pad buttons of SDL's standard layout.
    static const std::array<ActionInfo, kActionCount> table = {{
        {"up", "move up", VK_UP, R::Up, 0, {kKeyUp}, {kPadUp}},
        {"down", "move down", VK_DOWN, R::Down, 0, {kKeyDown}, {kPadDown}},
        {"left", "move left", VK_LEFT, R::Left, 0, {kKeyLeft}, {kPadLeft}},
        {"right", "move right", VK_RIGHT, R::Right, 0, {kKeyRight}, {kPadRight}},
        {"wide", "wide volley, confirm", VK_Z, R::GameButton, 1, {LetterKey('Z')}, {kPadA}},
        {"straight", "straight volley, back", VK_X, R::GameButton, 2, {LetterKey('X')}, {kPadB}},
        {"wide2", "wide volley (second key)", VK_HOME, R::GameButton, 1, {kKeyHome}, {}},
        {"straight2", "straight volley (second key)", VK_PRIOR, R::GameButton, 2, {kKeyPageUp}, {}},
        {"start",
         "take off, leave game over",
         VK_RETURN,
         R::GameButton,
         4,
         {kKeyReturn, kKeyKeypadEnter},
         {kPadStart}},
        {"yes", "continue: yes", VK_Y, R::NoButton, 0, {LetterKey('Y')}, {}},
        {"no", "continue: no", VK_N, R::NoButton, 0, {LetterKey('N')}, {}},
        {"pause", "pause and resume", VK_ESCAPE, R::NoButton, 0, {kKeyEscape}, {}},
        {"title", "back to the title", VK_F6, R::GameButton, 5, {kKeyF6}, {kPadBack}},
        {"quit", "quit", VK_F12, R::GameButton, 6, {kKeyF12}, {kPadGuide}},
        {"screenshot", "screenshot", 0, R::NoButton, 0, {kKeyPrintScreen, kKeyF10}, {}},
        // The replay theatre's, from its own list: its pad buttons are game buttons the game
        // itself never reads. Here only the physical keys and buttons they start on.
        TheatreRow(theatre::kFastHold, {kKeyTab}, {kPadX}),
        TheatreRow(theatre::kSpeed, {LetterKey('S')}, {kPadY}),
        TheatreRow(theatre::kStep, {kKeySpace}, {}),
        TheatreRow(theatre::kStep10, {LetterKey('F')}, {}),
        TheatreRow(theatre::kBack10, {LetterKey('Q')}, {kPadLeftShoulder}),
        TheatreRow(theatre::kForward10, {LetterKey('E')}, {kPadRightShoulder}),
        TheatreRow(theatre::kBack60, {LetterKey('A')}, {}),
        TheatreRow(theatre::kForward60, {LetterKey('D')}, {}),
        TheatreRow(theatre::kPrevStage, {kKey1}, {}),
        TheatreRow(theatre::kStageStart, {kKey1 + 1}, {}),
        TheatreRow(theatre::kNextStage, {kKey1 + 2}, {}),
        TheatreRow(theatre::kLastHit, {LetterKey('H')}, {}),
        TheatreRow(theatre::kTakeOver, {LetterKey('C')}, {kPadRightStick}),
        TheatreRow(theatre::kBar, {LetterKey('B')}, {kPadLeftStick}),
        // The launch pad's, with the replay setting on play back.
        {"library", "launch pad: replay list", 'L', R::NoButton, 0, {LetterKey('L')}, {}},
        // In a flight the pad rewinds with the theatre's 10 s back button (its entry moves it).
        {"rewind", "flight: rewind", 'R', R::NoButton, 0, {LetterKey('R')}, {}},
        {"slowmotion", "practice: slow motion", 'M', R::NoButton, 0, {LetterKey('M')}, {}},
        {"hitbox", "ship's hit box on/off", 'K', R::NoButton, 0, {LetterKey('K')}, {}},
        {"inputs", "replay: inputs on/off", 'I', R::NoButton, 0, {LetterKey('I')}, {}},
    }};
    return table;
}

Controls DefaultControls() {
    Controls c;
    // Copies each row's default lists, so every entry starts as the table names it.
    for (size_t a = 0; a < kActionCount; ++a) {
        c.keys[a] = Actions()[a].keys;
        c.buttons[a] = Actions()[a].buttons;
    }
    return c;
}

ControlsRead ParseControls(const std::string& text) {
    // Starts from the defaults. Each good line replaces one entry's keys and buttons, and a bad
    // line leaves them as they are.
    ControlsRead read{DefaultControls(), {}};
    // Oversized or binary text is rejected as a whole: all defaults and a single problem, with no
    // line numbers.
    if (text.size() > kLargestFile) {
        read.problems.push_back("larger than a controls file can be (" +
                                std::to_string(text.size()) +
                                " bytes); the default controls are used");
        return read;
    }
    if (text.find('\0') != std::string::npos) {
        read.problems.push_back("not a text file; the default controls are used");
        return read;
    }
    Controls& c = read.controls;
    // Marks entries set by a good line. It drives the repeat check, the clash check and the final
    // pruning.
    std::vector<bool> given(kActionCount, false);
    size_t untold = 0;
    // Keeps the first eight problems and only counts the rest. With twelve bad lines, eight are
    // listed and "4 more bad lines are ignored" is added at the end.
    const auto tell = [&](int lineNumber, const std::string& what) {
        if (read.problems.size() < kMostProblemsTold) {
            read.problems.push_back("line " + std::to_string(lineNumber) + ": " + what +
                                    "; the line is ignored");
        } else {
            ++untold;
        }
    };
    size_t at = 0;
    int lineNumber = 0;
    // A byte-order mark a text editor may put first.
    if (text.starts_with("\xEF\xBB\xBF")) at = 3;
    // A last line without '\n' is still read. A trailing '\n' adds no empty line, because at then
    // equals the size.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimSpaces(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        // Blank lines and lines starting with '#' or ';' are skipped but still count toward
        // lineNumber, so reported numbers match the file.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            tell(lineNumber, "not of the form 'entry = keys'");
            continue;
        }
        // Entry names are case-blind: "UP = Z" sets up.
        const std::string name = LowerAscii(TrimSpaces(line.substr(0, equals)));
        const int action = ActionNamed(name);
        if (action < 0) {
            tell(lineNumber, "unknown entry " + Quoted(name));
            continue;
        }
        const auto index = static_cast<size_t>(action);
        // The first good line for an entry wins. A first line that was bad leaves given false, so
        // a later line for the same entry can still set it.
        if (given[index]) {
            tell(lineNumber, "'" + name + "' is given again (its first line holds)");
            continue;
        }
        const EntryLine entry = ReadItems(Actions()[index], TrimSpaces(line.substr(equals + 1)));
        if (!entry.problem.empty()) {
            tell(lineNumber, entry.problem);
            continue;
        }
        std::string clash;
        // Every key and button is checked but only the first clash is told. One clash rejects the
        // whole line.
        for (KeyCode key : entry.keys) {
            const int holder = HolderOf(c.keys, given, key, action);
            if (holder >= 0 && clash.empty())
                clash = KeyName(key) + " is already given to '" +
                        Actions()[static_cast<size_t>(holder)].name + "'";
        }
        for (B button : entry.buttons) {
            const int holder = HolderOf(c.buttons, given, button, action);
            if (holder >= 0 && clash.empty())
                clash = "pad " + ButtonName(button) + " is already given to '" +
                        Actions()[static_cast<size_t>(holder)].name + "'";
        }
        if (!clash.empty()) {
            tell(lineNumber, clash);
            continue;
        }
        // Committed only when nothing clashed, so no two given entries share a key or button.
        given[index] = true;
        c.keys[index] = entry.keys;
        c.buttons[index] = entry.buttons;
    }
    if (untold > 0) read.problems.push_back(std::to_string(untold) + " more bad lines are ignored");
    // An entry left at its defaults gives up what a written line took.
    for (size_t a = 0; a < kActionCount; ++a) {
        if (given[a]) continue;
        const int self = static_cast<int>(a);
        std::erase_if(c.keys[a], [&](KeyCode k) { return HolderOf(c.keys, given, k, self) >= 0; });
        std::erase_if(c.buttons[a], [&](B b) { return HolderOf(c.buttons, given, b, self) >= 0; });
    }
    return read;
}

ControlsRead ReadControlsFile(const std::string& path) {
    // Only a regular file is read: a FIFO in its place must not hold the start.
    std::vector<uint8_t> bytes;
    // Asks for one byte over the limit, so a larger file shows up as such without being read
    // whole.
    const int error = fileio::ReadFileStart(path, kLargestFile + 1, bytes);
    // Missing is the usual case and no problem; there but unreadable is one.
    if (error == ENOENT) return {DefaultControls(), {}};
    if (error != 0)
        return {DefaultControls(),
                {std::string("cannot be read (") + std::strerror(error) +
                 "); the default controls are used"}};
    // Getting kLargestFile + 1 bytes back means the file is larger than the limit.
    if (bytes.size() > kLargestFile) {
        // Named by its real size, not by how much of it was read.
        struct stat st {};
        // If stat fails, the size shown is 0.
        const long long size = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
        return {DefaultControls(),
                {"larger than a controls file can be (" + std::to_string(size) +
                 " bytes); the default controls are used"}};
    }
    // The bytes become text unchanged; ParseControls rejects NULs and the size.
    return ParseControls(std::string(bytes.begin(), bytes.end()));
}

std::string FormatControls(const Controls& controls) {
    // The header lines start with '#', so ParseControls skips them on reading back.
    std::string text = "# The keys and pad buttons of KORVANTH, one line per game key:\n"
                       "#   entry = key, key, pad button\n"
                       "# Keys by SDL's names (Z, Left Shift, Keypad 8), pad buttons by SDL's\n"
                       "# game-controller names after \"pad\" (pad a, pad leftshoulder).\n"
                       "# A line left out keeps its default; an empty one leaves the key unused.\n";
    for (size_t a = 0; a < kActionCount; ++a) {
        std::string items;
        for (KeyCode key : controls.keys[a]) {
            const std::string name = KeyName(key);
            // A key with no name is left out, since it could not be read back.
            if (name.empty()) continue;
            items += (items.empty() ? "" : ", ") + name;
        }
        for (B button : controls.buttons[a])
            items += (items.empty() ? "pad " : ", pad ") + ButtonName(button);
        // An entry with nothing writes "name =", which reads back as an empty list rather than a
        // missing line that would restore the default.
        text += std::string(Actions()[a].name) + (items.empty() ? " =\n" : " = " + items + "\n");
    }
    return text;
}

std::vector<std::string> ControlConflicts(const Controls& controls) {
    std::vector<std::string> conflicts;
    for (size_t a = 0; a < kActionCount; ++a) {
        // Each pair of entries is checked once. A key held by three entries therefore yields three
        // texts, one for each pair.
        for (size_t b = a + 1; b < kActionCount; ++b) {
            for (KeyCode key : controls.keys[a])
                if (std::find(controls.keys[b].begin(), controls.keys[b].end(), key) !=
                    controls.keys[b].end())
                    conflicts.push_back(KeyName(key) + ": " + Actions()[a].name + " and " +
                                        Actions()[b].name);
            for (B button : controls.buttons[a])
                if (std::find(controls.buttons[b].begin(), controls.buttons[b].end(), button) !=
                    controls.buttons[b].end())
                    conflicts.push_back("pad " + ButtonName(button) + ": " + Actions()[a].name +
                                        " and " + Actions()[b].name);
        }
    }
    return conflicts;
}

std::string KeyName(KeyCode key) {
    // Checked before the table, which also holds key 54 under ",".
    if (key == kKeyComma) return "Comma";
    for (const KeyNamed& k : kKeyNames)
        if (k.key == key) return k.name;
    return {};
}

bool KeyFromName(const std::string& name, KeyCode* key) {
    const std::string lower = LowerAscii(name);
    // "comma" gives key 54. The table's "," could never arrive as an item, since ReadItems splits
    // on it.
    if (lower == "comma") {
        *key = kKeyComma;
        return true;
    }
    // The first key of that name, as SDL looks names up.
    for (const KeyNamed& k : kKeyNames) {
        if (LowerAscii(k.name) == lower) {
            *key = k.key;
            return true;
        }
    }
    return false;
}

std::string ButtonName(PadButton button) {
    // The range check keeps the table index in bounds for any value.
    if (button < 0 || button >= kPadButtonCount) return {};
    return kButtonNames[static_cast<size_t>(button)];
}

bool ButtonFromName(const std::string& name, PadButton* button) {
    const std::string lower = LowerAscii(name);
    // Compared with the lowered input, which matches because the table's names are all lowercase.
    for (size_t b = 0; b < std::size(kButtonNames); ++b) {
        if (lower == kButtonNames[b]) {
            *button = static_cast<PadButton>(b);
            return true;
        }
    }
    return false;
}

bool ReservedKey(KeyCode key) {
    return key == kKeyF7 || key == kKeyF8 || key == kKeyF9 || key == kKeyF11;
}

namespace {
// One bit per PadButton. The 21 buttons fit in the 32-bit masks.
uint32_t Bit(PadButton b) {
    return 1u << static_cast<unsigned>(b);
}
} // namespace

// Game button i+1 is pressed only by kPadButtons[i], and each direction only by its d-pad button.
PadMap DefaultPadMap() {
    PadMap map;
    for (size_t i = 0; i < kPadButtons.size(); ++i)
        map.gameButtons[i] = Bit(kPadButtons[i]);
    map.up = Bit(kPadUp);
    map.down = Bit(kPadDown);
    map.left = Bit(kPadLeft);
    map.right = Bit(kPadRight);
    return map;
}

PadMap MappedPadMap(const Controls& controls) {
    PadMap map = DefaultPadMap();
    // named[i] marks game buttons that some entry sets. The first such entry clears the default
    // mask and later ones add to it, so wide (pad a) and wide2 (none) leave game button 1 on pad a
    // alone. A direction takes exactly its entry's buttons; an empty list leaves it with none.
    std::array<bool, 11> named{};
    for (size_t a = 0; a < kActionCount; ++a) {
        const ActionInfo& action = Actions()[a];
        uint32_t mask = 0;
        for (PadButton b : controls.buttons[a])
            mask |= Bit(b);
        switch (action.padRole) {
        case PadRole::GameButton: {
            const auto i = static_cast<size_t>(action.gameButton - 1);
            if (!named[i]) map.gameButtons[i] = 0;
            named[i] = true;
            map.gameButtons[i] |= mask;
            break;
        }
        case PadRole::Up:
            map.up = mask;
            break;
        case PadRole::Down:
            map.down = mask;
            break;
        case PadRole::Left:
            map.left = mask;
            break;
        case PadRole::Right:
            map.right = mask;
            break;
        case PadRole::NoButton:
            break;
        }
    }
    // A pad button an entry took presses nothing else.
    uint32_t taken = map.up | map.down | map.left | map.right;
    for (size_t i = 0; i < named.size(); ++i)
        if (named[i]) taken |= map.gameButtons[i];
    for (size_t i = 0; i < named.size(); ++i)
        if (!named[i]) map.gameButtons[i] &= ~taken;
    return map;
}

JoystickReading RemapDefaultReading(const JoystickReading& reading, const PadMap& map) {
    // Turns the reading's game-button bits back into pad buttons: bit i becomes kPadButtons[i].
    uint32_t held = 0;
    for (size_t i = 0; i < kPadButtons.size(); ++i)
        if (reading.buttons & (1u << i)) held |= Bit(kPadButtons[i]);
    JoystickReading r = reading;
    // A held button mapped to a direction pushes that axis to its end, 0 or 65535. With both of a
    // pair held, right and down win because they are applied last.
    if (held & map.left) r.x = 0;
    if (held & map.right) r.x = 65535;
    if (held & map.up) r.y = 0;
    if (held & map.down) r.y = 65535;
    // Keeps only the bits above the eleven game buttons, the triggers, and rebuilds the lower bits
    // from the map.
    r.buttons = reading.buttons & ~((1u << kPadButtons.size()) - 1);
    // A held pad button sets every game button whose mask contains it.
    for (size_t i = 0; i < map.gameButtons.size(); ++i)
        if (held & map.gameButtons[i]) r.buttons |= 1u << i;
    return r;
}

} // namespace kvcontrols
