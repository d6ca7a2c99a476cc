#include "render/effects.h"

Pool<Explosion, 256> Explosions;
Pool<Effect, 512> Effects;

void SpawnExplosion(int32_t, float, float, int32_t, float, int32_t) {}
void SpawnExplosionBurst(float, float, float, int32_t) {}
void UpdateExplosions() {}
void DrawExplosions() {}
void SpawnEffect(int32_t, float, float, float, int32_t) {}
void SpawnEffectRing(int32_t, float, float, float, int32_t, int32_t) {}
void MoveEffects() {}
void DrawLargeEffects() {}
void DrawSmallEffects() {}
