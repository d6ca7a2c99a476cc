#pragma once
// The program's icon on a window (icon.cpp).
#include <SDL.h>

namespace kvsdl {

void SetProgramIcon(SDL_Window* window);

} // namespace kvsdl
