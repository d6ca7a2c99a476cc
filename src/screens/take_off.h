#pragma once
// The launch pad's take-off after Enter: the platform and ship rise, the walls and stars speed up,
// the ship drops back and climbs out of the top, and the music fades. A table of frame rows, like
// a stage's script.
#include <cstdint>

// Starts a take-off afresh (the engine sound not yet played, no fade begun).
void ResetTakeOff();
// Runs the take-off's rows whose frames hold f.
void RunTakeOff(int32_t f);
// Whether the music's fade, begun on the take-off's last row, has run its 2 seconds.
bool TakeOffFaded(int32_t f);
