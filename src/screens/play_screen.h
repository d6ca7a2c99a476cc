#pragma once
// The play screen: a fixed 25 ms frame of logic then drawing, repeated until the player quits,
// returns to the title or the game flow ends the run. Its frame's steps are those of
// screens/play_frame.h, around which the practice tools act.
#include <cstdint>

// Runs a whole play; returns 255 when quitting was requested, else 1 (title).
int32_t PlayScreen();
