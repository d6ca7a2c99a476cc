// The player's controls in force: controls.ini beside config.dat, read once, its problems told
// once on standard error. The game's key polls and the pad readings answer through them.
#include "controls.h"
#include "base/shell_flags.h"
#include "platform/system.h"
#include "sdl_mapping.h"

#include <cstdio>

namespace kvsdl {

namespace {

struct Active {
    Controls controls;
    std::array<KeyBinding, 256> bindings;
    std::array<bool, SDL_NUM_SCANCODES> screenshotKey{};
};

Active Read() {
    Active a;
    const std::string path = ControlsPath();
    const ControlsRead read = ReadControlsFile(path);
    for (const std::string& problem : read.problems)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
    a.controls = read.controls;
    for (size_t vk = 0; vk < a.bindings.size(); ++vk)
        a.bindings[vk] = MappedBinding(a.controls, static_cast<int32_t>(vk));
    for (SDL_Scancode key : a.controls.keys[kScreenshot])
        a.screenshotKey[static_cast<size_t>(key)] = true;
    UsePadMap(MappedPadMap(a.controls));
    return a;
}

const Active& A() {
    static const Active active = Read();
    return active;
}

} // namespace

std::string ControlsPath() {
    // Beside config.dat, by the same rule as display.ini.
    return (ProgramFolder.empty() ? ProgramDirectory() : ProgramFolder) + kControlsFile;
}

void ReadPlayerControls() {
    A();
}

const KeyBinding& PlayerBinding(int32_t virtualKey) {
    static const KeyBinding none;
    if (virtualKey < 0 || virtualKey > 255) return none;
    return A().bindings[static_cast<size_t>(virtualKey)];
}

bool IsScreenshotKey(SDL_Scancode key) {
    const auto i = static_cast<size_t>(key);
    return i < SDL_NUM_SCANCODES && A().screenshotKey[i];
}

} // namespace kvsdl
