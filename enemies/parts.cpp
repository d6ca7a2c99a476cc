#include "enemies/parts.h"

Pool<EnemyPart, 32> EnemyParts;

int32_t CreateEnemyPart(int32_t, int32_t, int32_t, float, float, int32_t, int32_t, int32_t, float,
                        float, int32_t, int32_t, int32_t) {
    return -1;
}
void ActivatePart(int32_t) {}
void UpdateEnemyParts() {}
void RemoveEnemyPart(int32_t, int16_t) {}
