/*
 * Turns a text controls file into per-action lists of keyboard scancodes and pad buttons, and back
 * again. Actions supplies the fixed action table and its defaults. ReadControlsFile reads at most
 * one byte over the size limit and hands the text to ParseControls. ParseControls starts from
 * DefaultControls, checks each 'entry = items' line with ReadItems and HolderOf, and collects
 * capped problem messages instead of failing. FormatControls writes text that ParseControls reads
 * back, and ControlConflicts lists keys or buttons that two actions share.
 */
#include "controls_file.h"

#include "base/file_io.h"
#include "platform/common/display_settings.h"
#include "platform/system.h"
#include "platform/theatre_controls.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace kvsdl {

namespace {

using B = SDL_GameControllerButton;

// A controls file of a few dozen lines; anything this large is not one.
constexpr size_t kLargestFile = 64 * 1024;
// A damaged file could fill the terminal; the first few problems tell the story.
constexpr size_t kMostProblemsTold = 8;

// Shown in a message in quotes: printable ASCII only, and short.
std::string Quoted(const std::string& s) {
    // The characters are char, so bytes of 0x80 and above are negative and become '?' like control
    // bytes; a 50-character string shows its first 40 characters followed by '...'.
    std::string out = "'";
    for (size_t i = 0; i < s.size() && i < 40; ++i)
        out += (s[i] >= 0x20 && s[i] < 0x7f) ? s[i] : '?';
    if (s.size() > 40) out += "...";
    return out + "'";
}

int ActionNamed(const std::string& name) {
    // Returns the index of the first table row whose name equals name exactly, or -1;
    // ParseControls lowercases the name before calling.
    for (int a = 0; a < kActionCount; ++a)
        if (name == Actions()[static_cast<size_t>(a)].name) return a;
    return -1;
}

template <class T> void AddOnce(std::vector<T>& list, T value) {
    // Duplicates within one line are dropped, so 'Z, Z' counts as one key against the per-action
    // limit.
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// One entry's line, checked on its own.
struct EntryLine {
    std::vector<SDL_Scancode> keys;
    std::vector<B> buttons;
    std::string problem;
};

EntryLine ReadItems(const ActionInfo& action, const std::string& value) {
    EntryLine line;
    size_t at = 0;
    // The loop runs while at <= size so that the item after the last comma is read; at then
    // reaches size + 1, which stops it. Empty items, as in 'Z,,X' or an empty value, are skipped.
    while (at <= value.size()) {
        size_t end = value.find(',', at);
        if (end == std::string::npos) end = value.size();
        const std::string item = TrimSpaces(value.substr(at, end - at));
        at = end + 1;
        if (item.empty()) continue;
        const std::string lower = LowerAscii(item);
        // The 'pad ' prefix is matched in any case, and the button name is lowercased for SDL's
        // lookup.
        if (lower.starts_with("pad ")) {
            const std::string name = TrimSpaces(item.substr(4));
            const B button = SDL_GameControllerGetButtonFromString(LowerAscii(name).c_str());
            // An unknown button is reported before the action's pad role is checked; the first bad
            // item ends the whole line.
            if (button == SDL_CONTROLLER_BUTTON_INVALID) {
                line.problem = "unknown pad button " + Quoted(name);
                return line;
            }
            if (action.padRole == PadRole::NoButton) {
                line.problem = std::string("'") + action.name + "' takes no pad button";
                return line;
            }
            AddOnce(line.buttons, button);
            continue;
        }
        SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
        if (!KeyFromName(item, &key)) {
            line.problem = "unknown key name " + Quoted(item);
            return line;
        }
        // F7, F8, F9 and F11 are refused for every action, whatever the entry.
        if (ReservedKey(key)) {
            line.problem = KeyName(key) + " belongs to the development build";
            return line;
        }
        AddOnce(line.keys, key);
    }
    // Counted after duplicates are dropped, so the limit applies to distinct keys and buttons.
    if (line.keys.size() > kMaxKeysPerAction || line.buttons.size() > kMaxButtonsPerAction)
        line.problem = "more than " + std::to_string(kMaxKeysPerAction) + " keys or " +
                       std::to_string(kMaxButtonsPerAction) + " pad buttons";
    return line;
}

// The entry other than `self` whose list holds `item`, or -1.
template <class T>
int HolderOf(const std::array<std::vector<T>, kActionCount>& lists, const std::vector<bool>& given,
             T item, int self) {
    // Only entries with a written line count. A key held only as another entry's default is no
    // clash; that default is dropped in ParseControls' final pass.
    for (int a = 0; a < kActionCount; ++a) {
        if (a == self || !given[static_cast<size_t>(a)]) continue;
        const auto& list = lists[static_cast<size_t>(a)];
        if (std::find(list.begin(), list.end(), item) != list.end()) return a;
    }
    return -1;
}

// A theatre action's row: its entry, key and game button from the theatre's list, with the
// physical keys and pad buttons it starts on.
ActionInfo TheatreRow(theatre::Action action, std::vector<SDL_Scancode> keys,
                      std::vector<B> buttons) {
    // A theatre control with padEntry gets GameButton and its own game button; any other gets
    // NoButton and button 0.
    const theatre::Control& c = theatre::kControls[action];
    return {c.name,
            c.english,
            c.key,
            c.padEntry ? PadRole::GameButton : PadRole::NoButton,
            c.padEntry ? c.button : 0,
            std::move(keys),
            std::move(buttons)};
}

} // namespace

const std::array<ActionInfo, kActionCount>& Actions() {
    using R = PadRole;
    // One row per action, in the order of Action. The defaults are the game's own keys and the
    // pad buttons of SDL's standard layout.
    static const std::array<ActionInfo, kActionCount> table = {{
        {"up", "move up", VK_UP, R::Up, 0, {SDL_SCANCODE_UP}, {SDL_CONTROLLER_BUTTON_DPAD_UP}},
        {"down",
         "move down",
         VK_DOWN,
         R::Down,
         0,
         {SDL_SCANCODE_DOWN},
         {SDL_CONTROLLER_BUTTON_DPAD_DOWN}},
        {"left",
         "move left",
         VK_LEFT,
         R::Left,
         0,
         {SDL_SCANCODE_LEFT},
         {SDL_CONTROLLER_BUTTON_DPAD_LEFT}},
        {"right",
         "move right",
         VK_RIGHT,
         R::Right,
         0,
         {SDL_SCANCODE_RIGHT},
         {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}},
        {"wide",
         "wide volley, confirm",
         VK_Z,
         R::GameButton,
         1,
         {SDL_SCANCODE_Z},
         {SDL_CONTROLLER_BUTTON_A}},
        {"straight",
         "straight volley, back",
         VK_X,
         R::GameButton,
         2,
         {SDL_SCANCODE_X},
         {SDL_CONTROLLER_BUTTON_B}},
        {"wide2", "wide volley (second key)", VK_HOME, R::GameButton, 1, {SDL_SCANCODE_HOME}, {}},
        {"straight2",
         "straight volley (second key)",
         VK_PRIOR,
         R::GameButton,
         2,
         {SDL_SCANCODE_PAGEUP},
         {}},
        {"start",
         "take off, leave game over",
         VK_RETURN,
         R::GameButton,
         4,
         {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER},
         {SDL_CONTROLLER_BUTTON_START}},
        {"yes", "continue: yes", VK_Y, R::NoButton, 0, {SDL_SCANCODE_Y}, {}},
        {"no", "continue: no", VK_N, R::NoButton, 0, {SDL_SCANCODE_N}, {}},
        {"pause", "pause and resume", VK_ESCAPE, R::NoButton, 0, {SDL_SCANCODE_ESCAPE}, {}},
        {"title",
         "back to the title",
         VK_F6,
         R::GameButton,
         5,
         {SDL_SCANCODE_F6},
         {SDL_CONTROLLER_BUTTON_BACK}},
        {"quit",
         "quit",
         VK_F12,
         R::GameButton,
         6,
         {SDL_SCANCODE_F12},
         {SDL_CONTROLLER_BUTTON_GUIDE}},
        {"screenshot",
         "screenshot",
         0,
         R::NoButton,
         0,
         {SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_F10},
         {}},
        // The replay theatre's, from its own list: its pad buttons are game buttons the game
        // itself never reads. Here only the physical keys and buttons they start on.
        TheatreRow(theatre::kFastHold, {SDL_SCANCODE_TAB}, {SDL_CONTROLLER_BUTTON_X}),
        TheatreRow(theatre::kSpeed, {SDL_SCANCODE_S}, {SDL_CONTROLLER_BUTTON_Y}),
        TheatreRow(theatre::kStep, {SDL_SCANCODE_SPACE}, {}),
        TheatreRow(theatre::kStep10, {SDL_SCANCODE_F}, {}),
        TheatreRow(theatre::kBack10, {SDL_SCANCODE_Q}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}),
        TheatreRow(theatre::kForward10, {SDL_SCANCODE_E}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}),
        TheatreRow(theatre::kBack60, {SDL_SCANCODE_A}, {}),
        TheatreRow(theatre::kForward60, {SDL_SCANCODE_D}, {}),
        TheatreRow(theatre::kPrevStage, {SDL_SCANCODE_1}, {}),
        TheatreRow(theatre::kStageStart, {SDL_SCANCODE_2}, {}),
        TheatreRow(theatre::kNextStage, {SDL_SCANCODE_3}, {}),
        TheatreRow(theatre::kLastHit, {SDL_SCANCODE_H}, {}),
        TheatreRow(theatre::kTakeOver, {SDL_SCANCODE_C}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK}),
        TheatreRow(theatre::kBar, {SDL_SCANCODE_B}, {SDL_CONTROLLER_BUTTON_LEFTSTICK}),
        // The launch pad's, with the replay setting on play back.
        {"library", "launch pad: replay list", 'L', R::NoButton, 0, {SDL_SCANCODE_L}, {}},
        // In a flight the pad rewinds with the theatre's 10 s back button (its entry moves it).
        {"rewind", "flight: rewind", 'R', R::NoButton, 0, {SDL_SCANCODE_R}, {}},
        {"slowmotion", "practice: slow motion", 'M', R::NoButton, 0, {SDL_SCANCODE_M}, {}},
        {"hitbox", "ship's hit box on/off", 'K', R::NoButton, 0, {SDL_SCANCODE_K}, {}},
        {"inputs", "replay: inputs on/off", 'I', R::NoButton, 0, {SDL_SCANCODE_I}, {}},
    }};
    return table;
}

Controls DefaultControls() {
    Controls c;
    // Each action starts with copies of its table lists.
    for (size_t a = 0; a < kActionCount; ++a) {
        c.keys[a] = Actions()[a].keys;
        c.buttons[a] = Actions()[a].buttons;
    }
    return c;
}

ControlsRead ParseControls(const std::string& text) {
    ControlsRead read{DefaultControls(), {}};
    // A text that is too large or holds a NUL byte is not parsed at all: every entry keeps its
    // defaults and one problem says why.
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
    // given marks the entries set by a written line; HolderOf and the final pass both rely on it.
    std::vector<bool> given(kActionCount, false);
    size_t untold = 0;
    const auto tell = [&](int lineNumber, const std::string& what) {
        // Only the first kMostProblemsTold (8) problems are kept. The rest are counted and summed
        // up in one extra line, so up to nine messages come back.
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
    // Lines end at '\n'. lineNumber counts blank and comment lines too, so messages match an
    // editor's numbering.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimSpaces(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            tell(lineNumber, "not of the form 'entry = keys'");
            continue;
        }
        // Entry names are lowercased, so 'UP = Left' names the up entry.
        const std::string name = LowerAscii(TrimSpaces(line.substr(0, equals)));
        const int action = ActionNamed(name);
        if (action < 0) {
            tell(lineNumber, "unknown entry " + Quoted(name));
            continue;
        }
        const auto index = static_cast<size_t>(action);
        // A repeated entry keeps its first line: after 'wide = X' and then 'wide = C', wide stays
        // on X and the second line is reported.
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
        // Every key and button is checked, but only the first clash is reported, and any clash
        // drops the whole line.
        for (SDL_Scancode key : entry.keys) {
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
        // The line replaces the defaults rather than adding to them, so 'wide = X' leaves wide on
        // X alone and 'wide =' leaves it unused.
        given[index] = true;
        c.keys[index] = entry.keys;
        c.buttons[index] = entry.buttons;
    }
    if (untold > 0) read.problems.push_back(std::to_string(untold) + " more bad lines are ignored");
    // An entry left at its defaults gives up what a written line took.
    for (size_t a = 0; a < kActionCount; ++a) {
        if (given[a]) continue;
        const int self = static_cast<int>(a);
        // For example, with only 'wide = X' written, straight is left unwritten and its default X,
        // now wide's, is erased, so straight keeps only pad B.
        std::erase_if(c.keys[a],
                      [&](SDL_Scancode k) { return HolderOf(c.keys, given, k, self) >= 0; });
        std::erase_if(c.buttons[a], [&](B b) { return HolderOf(c.buttons, given, b, self) >= 0; });
    }
    return read;
}

ControlsRead ReadControlsFile(const std::string& path) {
    // Only a regular file is read: a FIFO in its place must not hold the start.
    std::vector<uint8_t> bytes;
    // Asking for one byte more than kLargestFile is how an oversized file shows: bytes.size() then
    // exceeds the limit.
    const int error = fileio::ReadFileStart(path, kLargestFile + 1, bytes);
    // Missing is the usual case and no problem; there but unreadable is one.
    if (error == ENOENT) return {DefaultControls(), {}};
    // Any other error keeps the defaults and returns one problem carrying the system's message.
    if (error != 0)
        return {DefaultControls(),
                {std::string("cannot be read (") + std::strerror(error) +
                 "); the default controls are used"}};
    if (bytes.size() > kLargestFile) {
        // Named by its real size, not by how much of it was read.
        struct stat st {};
        // If stat fails here, the size is reported as 0.
        const long long size = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
        return {DefaultControls(),
                {"larger than a controls file can be (" + std::to_string(size) +
                 " bytes); the default controls are used"}};
    }
    // Text within the limit goes through ParseControls, which also rejects NUL bytes.
    return ParseControls(std::string(bytes.begin(), bytes.end()));
}

std::string FormatControls(const Controls& controls) {
    std::string text = "# The keys and pad buttons of KORVANTH, one line per game key:\n"
                       "#   entry = key, key, pad button\n"
                       "# Keys by SDL's names (Z, Left Shift, Keypad 8), pad buttons by SDL's\n"
                       "# game-controller names after \"pad\" (pad a, pad leftshoulder).\n"
                       "# A line left out keeps its default; an empty one leaves the key unused.\n";
    for (size_t a = 0; a < kActionCount; ++a) {
        std::string items;
        for (SDL_Scancode key : controls.keys[a]) {
            const std::string name = KeyName(key);
            // Keys with no name, such as out-of-range scancodes, are left out because they could
            // not be read back.
            if (name.empty()) continue;
            items += (items.empty() ? "" : ", ") + name;
        }
        for (B button : controls.buttons[a])
            items += (items.empty() ? "pad " : ", pad ") + ButtonName(button);
        // An entry with no items is written as 'name =', which ParseControls reads as an empty
        // list, so an unused key stays unused.
        text += std::string(Actions()[a].name) + (items.empty() ? " =\n" : " = " + items + "\n");
    }
    return text;
}

std::vector<std::string> ControlConflicts(const Controls& controls) {
    std::vector<std::string> conflicts;
    for (size_t a = 0; a < kActionCount; ++a) {
        // Each pair of entries is compared once; a key shared by three entries yields three lines,
        // one per pair.
        for (size_t b = a + 1; b < kActionCount; ++b) {
            for (SDL_Scancode key : controls.keys[a])
                if (std::ranges::find(controls.keys[b], key) != controls.keys[b].end())
                    conflicts.push_back(KeyName(key) + ": " + Actions()[a].name + " and " +
                                        Actions()[b].name);
            for (B button : controls.buttons[a])
                if (std::ranges::find(controls.buttons[b], button) != controls.buttons[b].end())
                    conflicts.push_back("pad " + ButtonName(button) + ": " + Actions()[a].name +
                                        " and " + Actions()[b].name);
        }
    }
    return conflicts;
}

std::string KeyName(SDL_Scancode key) {
    // SDL's name for the comma key is ',', which ReadItems would split as a separator, so the key
    // is written and read as 'Comma'.
    if (key == SDL_SCANCODE_COMMA) return "Comma";
    // Scancodes outside SDL's range, and SDL_SCANCODE_UNKNOWN, get an empty name instead of
    // reaching SDL_GetScancodeName.
    if (key <= SDL_SCANCODE_UNKNOWN || key >= SDL_NUM_SCANCODES) return {};
    return SDL_GetScancodeName(key);
}

bool KeyFromName(const std::string& name, SDL_Scancode* key) {
    if (LowerAscii(name) == "comma") {
        *key = SDL_SCANCODE_COMMA;
        return true;
    }
    // An empty name returns false and leaves *key untouched; a failed SDL lookup leaves *key at
    // SDL_SCANCODE_UNKNOWN.
    if (name.empty()) return false;
    *key = SDL_GetScancodeFromName(name.c_str());
    return *key != SDL_SCANCODE_UNKNOWN;
}

std::string ButtonName(SDL_GameControllerButton button) {
    const char* name = SDL_GameControllerGetStringForButton(button);
    // A null name from SDL becomes an empty string.
    return name ? name : "";
}

bool ReservedKey(SDL_Scancode key) {
    // These keys are refused on any controls line, with the message that they belong to the
    // development build.
    return key == SDL_SCANCODE_F7 || key == SDL_SCANCODE_F8 || key == SDL_SCANCODE_F9 ||
           key == SDL_SCANCODE_F11;
}

} // namespace kvsdl
