// KeyboardEvent.code, the page's name of a physical key, as its USB usage number: the numbering
// SDL's scancodes and so controls.ini's key names follow.
#include "platform/web/web.h"

#include <cstring>

namespace kvweb {

namespace {

// Pairs a page key name with its USB usage number, for the named keys that fall in no numbered
// run.
struct Named {
    const char* code;
    int32_t usage;
};

// The named keys outside the letter, digit and F-key runs, searched in order by UsageOfCode.
constexpr Named kNamed[] = {
    {"Enter", 40},
    {"Escape", 41},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"Minus", 45},
    {"Equal", 46},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"PrintScreen", 70},
    {"ScrollLock", 71},
    {"Pause", 72},
    {"Insert", 73},
    {"Home", 74},
    {"PageUp", 75},
    {"Delete", 76},
    {"End", 77},
    {"PageDown", 78},
    {"ArrowRight", 79},
    {"ArrowLeft", 80},
    {"ArrowDown", 81},
    {"ArrowUp", 82},
    {"NumLock", 83},
    {"NumpadDivide", 84},
    {"NumpadMultiply", 85},
    {"NumpadSubtract", 86},
    {"NumpadAdd", 87},
    {"NumpadEnter", 88},
    {"Numpad1", 89},
    {"Numpad2", 90},
    {"Numpad3", 91},
    {"Numpad4", 92},
    {"Numpad5", 93},
    {"Numpad6", 94},
    {"Numpad7", 95},
    {"Numpad8", 96},
    {"Numpad9", 97},
    {"Numpad0", 98},
    {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
    {"ContextMenu", 101},
    {"NumpadEqual", 103},
    {"ControlLeft", 224},
    {"ShiftLeft", 225},
    {"AltLeft", 226},
    {"MetaLeft", 227},
    {"ControlRight", 228},
    {"ShiftRight", 229},
    {"AltRight", 230},
    {"MetaRight", 231},
};

} // namespace

// Returns 0 for any name it cannot place, the empty string included; for example "KeyC" gives 4 +
// 2 = 6.
int32_t UsageOfCode(const std::string& code) {
    // "KeyA".."KeyZ", "Digit1".."Digit0", "F1".."F12".
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return 4 + (code[3] - 'A');
    // Usages run 1..9 then 0, so "Digit1".."Digit9" give 30..38 and "Digit0" comes last at 39.
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? 39 : 30 + (code[5] - '1');
    // "F" plus one or two digits; "F5" gives 57 + 5 = 62, while "F13" parses to 13 and is refused
    // with 0.
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int n = 0;
        for (size_t i = 1; i < code.size(); ++i) {
            // A letter after the "F", as in "Fn", yields 0 at once without reaching the table.
            if (code[i] < '0' || code[i] > '9') return 0;
            n = n * 10 + (code[i] - '0');
        }
        return n >= 1 && n <= 12 ? 57 + n : 0;
    }
    // Linear search, comparing the whole name.
    for (const Named& n : kNamed)
        if (code == n.code) return n.usage;
    // 0 is no key usage, so callers can take it as an unknown key.
    return 0;
}

} // namespace kvweb
