#include "enemies/enemy.h"

Pool<Enemy, 64> Enemies;

void SpawnEnemy(int32_t, int32_t, float, float, int32_t, int32_t, int16_t, int16_t, int32_t,
                int32_t) {}
void UpdateEnemies() {}
