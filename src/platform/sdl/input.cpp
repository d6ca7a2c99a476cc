// Key states by virtual-key number.
#include "input.h"
#include "controls.h"
#include "platform/system.h"
#include "screenshot.h"
#include "sdl_mapping.h"
#include "ticks.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>

namespace {

struct Keys {
    std::array<uint32_t, SDL_NUM_SCANCODES> presses{}; // key-down events per scancode
    std::array<kvsdl::KeyLatch, 256> latches;          // by virtual-key number
    Uint32 lastPump = 0;
    bool hadFocus = false; // a window of ours has had the keyboard
    bool xTried = false;
    Display* x = nullptr;
    char xMap[32] = {};
    Uint32 xReadAt = 0;
    bool xRead = false;
};

Keys& K() {
    static Keys keys;
    return keys;
}

bool IsEnter(SDL_Scancode code) {
    return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
}

int SDLCALL CountPress(void*, SDL_Event* e) {
    if (e->type == SDL_KEYDOWN && !e->key.repeat) {
        const SDL_Scancode scancode = e->key.keysym.scancode;
        // Alt+Enter belongs to the display (the window's own watch switches between window and
        // full screen): the game never sees that Enter.
        if (kvsdl::IsFullScreenKey(*e)) return 1;
        const auto code = static_cast<size_t>(scancode);
        if (code < K().presses.size()) ++K().presses[code];
        // The screenshot is the platform's own: the game sees nothing of it.
        if (kvsdl::IsScreenshotKey(scancode)) kvsdl::AskScreenshot();
    }
    return 1;
}

// The whole display's key state: the start-up keys are held before any window of ours exists
// or has the keyboard.
bool XKeyDown(const kvsdl::KeyBinding& binding) {
    Keys& k = K();
    if (!k.xTried) {
        k.xTried = true;
        k.x = XOpenDisplay(nullptr);
    }
    if (!k.x) return false;
    // One round trip to the X server serves all the keys polled within the same millisecond.
    const Uint32 now = kvsdl::Ticks();
    if (!k.xRead || now != k.xReadAt) {
        XQueryKeymap(k.x, k.xMap);
        k.xRead = true;
        k.xReadAt = now;
    }
    for (unsigned long sym : binding.keysyms) {
        if (sym == 0) continue;
        const KeyCode code = XKeysymToKeycode(k.x, sym);
        if (code != 0 && ((k.xMap[code >> 3] >> (code & 7)) & 1)) return true;
    }
    return false;
}

} // namespace

namespace kvsdl {

void WatchKeyPresses() {
    SDL_AddEventWatch(CountPress, nullptr);
}

bool IsFullScreenKey(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
    return IsEnter(e.key.keysym.scancode) && (e.key.keysym.mod & KMOD_ALT);
}

} // namespace kvsdl

int16_t GetAsyncKeyState(int32_t virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    // The player's controls answer for the game's keys.
    const kvsdl::KeyBinding& binding = kvsdl::PlayerBinding(virtualKey);
    if (!binding.Known()) return 0;
    Keys& k = K();
    bool down = false;
    uint32_t presses = 0;
    const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (video) {
        // Pumping once a millisecond is plenty for a 25 ms frame and keeps a poll cheap.
        const Uint32 now = kvsdl::Ticks();
        if (now != k.lastPump) {
            k.lastPump = now;
            SDL_PumpEvents();
        }
    }
    if (video && SDL_GetKeyboardFocus()) k.hadFocus = true;
    // Once the game has had the keyboard, keys typed into other programs are not its own.
    if (k.hadFocus) {
        const Uint8* state = SDL_GetKeyboardState(nullptr);
        const bool alt = state[SDL_SCANCODE_LALT] || state[SDL_SCANCODE_RALT];
        for (SDL_Scancode code : binding.scancodes) {
            if (code == SDL_SCANCODE_UNKNOWN) continue;
            if (!(alt && IsEnter(code))) down = down || state[code] != 0;
            presses += k.presses[static_cast<size_t>(code)];
        }
    } else {
        down = XKeyDown(binding);
    }
    return k.latches[static_cast<size_t>(virtualKey)].Poll(down, presses);
}
