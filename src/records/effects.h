#pragma once
// Short-lived decorations that never collide: sparks and animated explosion effects. Their pools,
// spawning and movement; the pictures are drawn by render/effects.
#include <cstdint>

#include "base/pool.h"
#include "records/effect_kinds.h"

// One 16 x 16 spark flung out at an angle.
struct Explosion {
    int16_t InUse = 0;
    int32_t Kind = 0; // 0..2 looping sparks, 3 one-shot spark
    float X = 0;
    float Y = 0;
    float VX = 0;
    float VY = 0;
    int32_t BornFrame = 0; // FrameCounter at spawn
    int32_t Lifetime = 0;  // frames to live (kinds 0..2)
    int32_t AnimFrame = 0;
};

// One animated fireball or puff, 24, 48 or 96 pixels square, which may drift.
struct Effect {
    int16_t InUse = 0;
    int32_t Kind = 0; // 0..4
    float X = 0;
    float Y = 0;
    int32_t Size = 0; // width and height of the sprite
    float VX = 0;
    float VY = 0;
    int32_t AnimFrame = 0;
    int32_t FrameCount = 0; // the effect ends when AnimFrame reaches it
};

extern Pool<Explosion, 256> Explosions;
extern Pool<Effect, 512> Effects;

void SpawnExplosion(int32_t kind, float x, float y, int32_t angle, float speed, int32_t lifetime);
void SpawnExplosionBurst(float kind, float x, float y, int32_t count);
void UpdateExplosions();
void SpawnEffect(int32_t kind, float x, float y, float speed, int32_t angle);
void SpawnEffectRing(int32_t kind, float x, float y, float speed, int32_t directions,
                     int32_t perSpoke);
void MoveEffects();
