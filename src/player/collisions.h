#pragma once
// The collision passes.
#include "records/boss_timer.h"

#include <cstdint>

// The four collision passes, in the order the frame runs them.
void ShotsHitParts();
void ShotsHitEnemies();
void ShotsHitShip();
void EnemiesHitShip();
