/*
 * Keeps the game's last screen-saver wish in one static state and turns it into SDL's setting from
 * the pads connected at each ApplyScreenSaver call.
 */
#include "screen_saver.h"

#include <SDL.h>

namespace kvsdl {

namespace {
struct ScreenSaverState {
    int request = -1; // -1: never asked, the desktop's setting stands
    bool heldOff = false;
};

ScreenSaverState& S() {
    static ScreenSaverState state;
    return state;
}
} // namespace

void AskScreenSaverActive(bool active) {
    S().request = active ? 1 : 0;
    ApplyScreenSaver();
}

void ApplyScreenSaver() {
    ScreenSaverState& s = S();
    if (s.request < 0) return;
    // Without the joystick subsystem, no device counts as connected.
    const bool connected = SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_NumJoysticks() > 0;
    s.heldOff = s.request == 0 && connected;
    // heldOff is set first, so ScreenSaverHeldOff answers even before the display starts.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return; // applied when the display starts
    if (s.heldOff)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

bool ScreenSaverHeldOff() {
    return S().heldOff;
}

} // namespace kvsdl
