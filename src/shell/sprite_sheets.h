#pragma once
// Makes the numbered sprite sheets of the display from the read pictures, at start-up and for the
// sheets the graphics load left for later.
#include "render/sheets.h"

#include <vector>

// Turns the read pictures of `sheets` into sprite sheets (black transparent on the keyed ones)
// and lets the pictures go unless the debug mirror draws from them. Throws what the library
// throws; the caller reports it.
void CreateSheets(std::vector<SheetFile> sheets);
