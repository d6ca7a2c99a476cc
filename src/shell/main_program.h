#pragma once
// The program: start-up, the screen loop over GameScreen, shutdown and the fatal-error report.
#include "base/game_screen.h"

#include <string>

// How the display mode is chosen at start: by holding Shift for a window, as always, or by the
// command line (--window, --fullscreen), which a desktop launcher can give where it cannot hold a
// key. A mode given on the command line wins over Shift.
enum class StartMode { Keys, Window, FullScreen };

// A replay file to play back at once, instead of the title (kv --play FILE); checked already.
// When its play ends the title follows.
extern std::string PlayAtStart;

// Runs the whole program; returns the process exit code. `development` selects development mode
// (start-up keys not read, errors not caught, debug toggles live; always windowed).
int Main(bool development, StartMode mode = StartMode::Keys);
