#pragma once
// The player's controls in force (controls.cpp).
#include "sdl_mapping.h"

#include <SDL.h>

#include <cstdint>
#include <string>

namespace kvsdl {

// controls.ini beside config.dat; the player's controls are read on first use (or by
// ReadPlayerControls), the pad map with them.
std::string ControlsPath();
void ReadPlayerControls();
const KeyBinding& PlayerBinding(int32_t virtualKey);
bool IsScreenshotKey(SDL_Scancode key);

} // namespace kvsdl
