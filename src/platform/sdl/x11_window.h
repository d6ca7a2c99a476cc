#pragma once
// The one place that talks to X directly about our own window (x11_window.cpp).
#include <SDL.h>

namespace kvsdl {

// After a desktop full-screen request, makes sure the X window covers the screen.
void FitFullScreenWindow(SDL_Window* window);
// A fixed-size window offers neither minimise nor maximise (where the window manager reads the
// Motif hints).
void OfferOnlyMoveAndClose(SDL_Window* window);

} // namespace kvsdl
