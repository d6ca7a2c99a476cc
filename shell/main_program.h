#pragma once
// The program: start-up, the screen loop over GameScreen, shutdown and the fatal-error report.
#include "base/game_screen.h"

// Runs the whole program; returns the process exit code. `development` selects development mode
// (start-up keys not read, errors not caught, debug toggles live).
int Main(bool development);
