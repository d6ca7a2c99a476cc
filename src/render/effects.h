#pragma once
// The passes that draw sparks and effects. A spark's animation frame advances, and a finished
// effect or one-shot spark is freed, as it is drawn: the game defines them so.
#include "records/effects.h"

#include <cstdint>

void DrawExplosions();
// A fireball that reaches the ship is drawn see-through at this opacity (Blit's), so that the
// ship is never lost under the blasts of a fight.
constexpr int32_t kBlastOverShipOpacity = 120;
void DrawLargeEffects(); // kinds 0..2
void DrawSmallEffects(); // kinds 3 and 4
