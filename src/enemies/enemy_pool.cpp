/*
 * Owns the 64-record enemy pool, frees its records and gives HARD a quarter more hit points.
 */
#include "enemies/enemy_pool.h"

#include "persist/config.h"
#include "records/math.h"

Pool<Enemy, 64> Enemies;

void FreeEnemy(Enemy& e) {
    e.State = kEnemyFree;
    Enemies.Release(e);
}

int32_t HitPointsForDifficulty(int32_t hitPoints) {
    return Difficulty == kHard ? RoundEven(hitPoints * 1.25) : hitPoints;
}
