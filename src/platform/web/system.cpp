// The system services on the page: keys the page forwards, the first pad through the page, the
// clock of performance.now, waits that give the page the processor, and the game's messages shown
// in the page.
#include "platform/system.h"
#include "base/file_io.h"
#include "base/shell_flags.h"
#include "base/view_options.h"
#include "platform/common/controls_file.h"
#include "platform/common/display_settings.h"
#include "platform/player_choices.h"
#include "platform/web/bridge.h"
#include "platform/web/web.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The page keeps running only while the program gives it the processor: a loop that waits for
// nothing (the theatre as fast as it goes) gives it once in this many milliseconds.
constexpr double kLongestTurn = 50;

// Keys by their USB usage number (as SDL and controls.ini number them).
constexpr size_t kUsages = 256;

struct System {
    std::array<bool, kUsages> down{};
    std::array<uint32_t, kUsages> presses{}; // key-downs seen so far
    std::array<uint32_t, 256> pollPresses{}; // per virtual key: presses at its last poll
    double lastTurn = 0;
    void (*closeHandler)() = nullptr;
    void (*turnHook)() = nullptr;
    bool hudCounters = false;
    std::optional<kvsdl::DisplaySettings> settings;
    // The physical keys of each virtual key under controls.ini, and its pad map: read on the
    // first poll (the page has loaded the game's folder before the program starts).
    std::optional<std::array<std::array<int32_t, kvcontrols::kMaxKeysPerAction>, 256>> keysOf;
    kvcontrols::PadMap padMap = kvcontrols::DefaultPadMap();
    std::optional<bool> barNow;
};

System& Y() {
    static System s;
    return s;
}

// USB usage numbers of the keys the game asks for.
enum Usage : int32_t {
    kA = 4,
    k1 = 30,
    k0 = 39,
    kEnter = 40,
    kEscape = 41,
    kTab = 43,
    kSpace = 44,
    kF1 = 58,
    kHome = 74,
    kPageUp = 75,
    kRight = 79,
    kLeft = 80,
    kDown = 81,
    kUp = 82,
    kKeypadEnter = 88,
    kLeftControl = 224,
    kLeftShift = 225,
    kRightControl = 228,
    kRightShift = 229,
};

// The physical keys that answer for a virtual key no entry of controls.ini names: its own, and
// both of a pair (Shift, Control).
std::array<int32_t, 2> UsagesOf(int32_t vk) {
    if (vk >= 'A' && vk <= 'Z') return {kA + (vk - 'A'), 0};
    if (vk >= '1' && vk <= '9') return {k1 + (vk - '1'), 0};
    if (vk == '0') return {k0, 0};
    if (vk >= 112 && vk <= 123) return {kF1 + (vk - 112), 0};
    switch (vk) {
    case VK_TAB:
        return {kTab, 0};
    case VK_RETURN:
        return {kEnter, kKeypadEnter};
    case VK_SHIFT:
        return {kLeftShift, kRightShift};
    case VK_CONTROL:
        return {kLeftControl, kRightControl};
    case VK_ESCAPE:
        return {kEscape, 0};
    case VK_SPACE:
        return {kSpace, 0};
    case VK_PRIOR:
        return {kPageUp, 0};
    case VK_HOME:
        return {kHome, 0};
    case VK_LEFT:
        return {kLeft, 0};
    case VK_UP:
        return {kUp, 0};
    case VK_RIGHT:
        return {kRight, 0};
    case VK_DOWN:
        return {kDown, 0};
    default:
        return {0, 0};
    }
}

std::string ControlsPath() {
    // Beside config.dat, by the same rule as display.ini.
    return (ProgramFolder.empty() ? ProgramDirectory() : ProgramFolder) + kvcontrols::kControlsFile;
}

// controls.ini read once, its problems told once on the console, as the native game tells them
// on standard error; a damaged line or file leaves the defaults in its place.
const std::array<std::array<int32_t, kvcontrols::kMaxKeysPerAction>, 256>& KeysOf() {
    System& y = Y();
    if (y.keysOf) return *y.keysOf;
    const std::string path = ControlsPath();
    const kvcontrols::ControlsRead read = kvcontrols::ReadControlsFile(path);
    for (const std::string& problem : read.problems)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
    auto& keys = y.keysOf.emplace();
    for (size_t vk = 0; vk < keys.size(); ++vk) {
        keys[vk].fill(0);
        const std::array<int32_t, 2> own = UsagesOf(static_cast<int32_t>(vk));
        std::copy(own.begin(), own.end(), keys[vk].begin());
    }
    // An entry's virtual key reads the keys its line lists (none: it is never down); the first
    // entry of a virtual key holds, as natively.
    std::array<bool, 256> named{};
    for (size_t a = 0; a < kvcontrols::kActionCount; ++a) {
        const int32_t vk = kvcontrols::Actions()[a].virtualKey;
        if (vk <= 0 || vk > 255 || named[static_cast<size_t>(vk)]) continue;
        named[static_cast<size_t>(vk)] = true;
        auto& slot = keys[static_cast<size_t>(vk)];
        slot.fill(0);
        const auto& listed = read.controls.keys[a];
        for (size_t i = 0; i < listed.size() && i < slot.size(); ++i)
            slot[i] = listed[i];
    }
    y.padMap = kvcontrols::MappedPadMap(read.controls);
    return keys;
}

const kvsdl::DisplaySettings& Settings() {
    System& y = Y();
    if (!y.settings) {
        y.settings = kvsdl::LoadDisplaySettings(kvsdl::DisplaySettingsPath());
        ShipHitBoxShown = y.settings->hitBox;
    }
    return *y.settings;
}

} // namespace

namespace kvweb {

void Key(int32_t usage, bool down) {
    if (usage <= 0 || usage >= static_cast<int32_t>(kUsages)) return;
    System& y = Y();
    const auto u = static_cast<size_t>(usage);
    if (down && !y.down[u]) ++y.presses[u];
    y.down[u] = down;
}

void ReleaseKeys() {
    Y().down.fill(false);
}

void SetHudCounters(bool shown) {
    Y().hudCounters = shown;
}

} // namespace kvweb

std::string kvsdl::DisplaySettingsPath() {
    return (ProgramFolder.empty() ? ProgramDirectory() : ProgramFolder) + kDisplaySettingsFile;
}

int16_t GetAsyncKeyState(int32_t vk) {
    if (vk < 0 || vk > 255) return 0;
    System& y = Y();
    bool down = false;
    uint32_t presses = 0;
    for (int32_t usage : KeysOf()[static_cast<size_t>(vk)]) {
        if (usage <= 0 || usage >= static_cast<int32_t>(kUsages)) continue;
        down = down || y.down[static_cast<size_t>(usage)];
        presses += y.presses[static_cast<size_t>(usage)];
    }
    uint32_t& seen = y.pollPresses[static_cast<size_t>(vk)];
    const bool pressed = presses != seen;
    seen = presses;
    return static_cast<int16_t>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

int32_t JoystickRead(int32_t id, JoystickReading* reading) {
    uint32_t xyb[3] = {32767, 32767, 0};
    const int32_t pad = id == 0 ? kv_web_pad_read(xyb) : 0;
    if (pad == 0) return kJoyErrUnplugged;
    *reading = {xyb[0], xyb[1], xyb[2]};
    // A pad of the standard layout comes in the game's default numbering: the player's pad
    // buttons of controls.ini apply to it, as the native game applies them to a game controller.
    KeysOf();
    if (pad == 1) *reading = kvcontrols::RemapDefaultReading(*reading, Y().padMap);
    return 0;
}

uint32_t timeGetTime() {
    return static_cast<uint32_t>(static_cast<uint64_t>(kv_web_now()));
}
uint32_t timeGetDevCapsPeriodMin() {
    return 1;
}
void timeBeginPeriod(uint32_t) {}
void timeEndPeriod(uint32_t) {}

void SleepMs(uint32_t milliseconds) {
    if (Y().turnHook) Y().turnHook();
    kv_web_sleep(milliseconds);
    Y().lastTurn = kv_web_now();
}

void DoEvents() {
    System& y = Y();
    if (kv_web_now() - y.lastTurn >= kLongestTurn) SleepMs(0);
}

namespace kvweb {
void SetTurnHook(void (*hook)()) {
    Y().turnHook = hook;
}

int32_t LaterDataState() {
    return kv_web_data_ready();
}
} // namespace kvweb

void SetWindowCloseHandler(void (*handler)()) {
    Y().closeHandler = handler;
}

void ShowErrorBox(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    kv_web_error_box(title.c_str(), text.c_str());
}

// The page is the window: the start-up's lines go to the console.
void ShowMainWindow() {}
void GetMainClientSize(int32_t* width, int32_t* height) {
    *width = 640;
    *height = 480;
}
void PrintToMainWindow(const std::string& line) {
    std::printf("%s\n", line.c_str());
}
void RefreshMainWindow() {}
int32_t MainWindowHandle() {
    return 1;
}
// The debug mirror belongs to the development build, which the browser does not have.
void ShowDebugWindow() {}
void DebugWindowClear() {}
void DebugWindowBlit(int32_t, int32_t, int32_t, int32_t, const Bitmap&, int32_t, int32_t, int32_t,
                     int32_t, bool) {}
void DebugWindowRefresh() {}
int32_t DebugWindowDC() {
    return 0;
}
void SetScreenSaverActive(bool) {}
void ShowMouseCursor(bool) {}

int32_t DisplayRefreshRate() {
    const int32_t hertz = kv_web_refresh_rate();
    return hertz > 0 ? hertz : 60;
}

std::string ProgramDirectory() {
    return kvweb::kProgramFolder;
}

bool ReplayBarChosen() {
    return Y().barNow ? *Y().barNow : Settings().replayBar;
}

void KeepReplayBarChoice(bool shown) {
    Y().barNow = shown;
    // Only the bar's line is rewritten; a file that cannot be read as display.ini is left alone.
    const std::string path = kvsdl::DisplaySettingsPath();
    std::vector<uint8_t> bytes;
    const int read = fileio::ReadFileStart(path, 64 * 1024 + 1, bytes);
    if ((read != 0 && read != ENOENT) || bytes.size() > 64 * 1024) return;
    const std::string text =
        kvsdl::UpdateReplayBarText(std::string(bytes.begin(), bytes.end()), shown);
    fileio::ReplaceFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool HudCountersChosen() {
    Settings();
    return Y().hudCounters;
}
