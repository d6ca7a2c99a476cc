/*
 * Defines the global boss timer record. The collision passes, the timer update and the shield
 * restore have empty bodies here.
 */
#include "player/collisions.h"

BossTimerRecord BossTimer;

void ShotsHitParts() {}
void ShotsHitEnemies() {}
void ShotsHitShip() {}
void EnemiesHitShip() {}
void UpdateBossTimer() {}
void ShieldRestore() {}
