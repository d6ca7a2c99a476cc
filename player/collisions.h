#pragma once
// The collision passes, and the boss time limit counted down alongside them.
#include "records/boss_timer.h"

#include <cstdint>

// The four collision passes, in the order the frame runs them.
void ShotsHitParts();
void ShotsHitEnemies();
void ShotsHitShip();
void EnemiesHitShip();
// After the dying-enemy pass: counts the boss's time down and ends its fight when it runs out.
void UpdateBossTimer();
// Turns a full graze gauge into shield points or score.
void ShieldRestore();
