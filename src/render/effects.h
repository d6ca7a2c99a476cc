#pragma once
// The passes that draw sparks and effects. A spark's animation frame advances, and a finished
// effect or one-shot spark is freed, as it is drawn: the game defines them so.
#include "records/effects.h"

void DrawExplosions();
void DrawLargeEffects(); // kinds 0..2
void DrawSmallEffects(); // kinds 3 and 4
