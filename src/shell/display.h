#pragma once
// Opens the display, turns the loaded images into numbered sprite sheets and prepares the six
// sound-effect slots. Reports its own failure and then throws LoadingAborted.
#include "render/sheets.h"

#include <vector>

// The sheets whose pictures the graphics load left for later (LoadLaterSheets) are made then.
void DisplaySetup();

// Turns the read pictures of `sheets` into sprite sheets (black transparent on the keyed ones)
// and lets the pictures go unless the debug mirror draws from them. Throws what the library
// throws; the caller reports it.
void CreateSheets(std::vector<SheetFile> sheets);
