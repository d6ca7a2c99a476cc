#pragma once
// Key states (input.cpp).
#include <SDL.h>

namespace kvsdl {

// Starts counting key-down events once SDL's events run.
void WatchKeyPresses();
// Alt+Enter, pressed now (not a repeat): the display's switch between window and full screen.
bool IsFullScreenKey(const SDL_Event& e);

} // namespace kvsdl
