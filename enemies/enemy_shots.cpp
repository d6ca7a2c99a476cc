/*
 * Holds storage for up to 768 hostile bullets and defines the firing, clearing and moving entry
 * points declared beside the shot record.
 */
#include "enemies/enemy_shots.h"

Pool<EnemyShot, 768> EnemyShots;

void FireShot(int32_t, float, float, int32_t, float, int16_t) {}
void FireColumn(int32_t, float, float, int32_t, float, int32_t, float, int16_t) {}
void FireRing(int32_t, float, float, float, int32_t, int32_t, int16_t, int32_t, float) {}
void FireFan(int32_t, float, float, int32_t, float, int32_t, int32_t, int16_t, int32_t, float) {}
void ClearEnemyShots() {}
void MoveEnemyShots() {}
