#pragma once
// Guns and hit zones of multi-part enemies.
#include <array>
#include <cstdint>

#include "base/pool.h"

// One part: an armed part with its own hit points and sprite, or a hit zone that passes the
// damage it takes to its owner.
struct EnemyPart {
    int16_t InUse = 0;
    int32_t HitZone = 0; // 0 armed part, 1 hit zone
    int32_t Kind = 0;    // also the drawing code; 0 for hit zones
    int32_t Variant = 0;
    int32_t Held = 0; // nonzero: no behaviour of its own
    int32_t HitPoints = 0;
    int32_t ScoreValue = 0;
    int32_t Owner = 0; // enemy index
    float X = 0;
    float Y = 0;
    int32_t Width = 0; // drawn size; 0 x 0 for hit zones
    int32_t Height = 0;
    int32_t HitWidth = 0; // hit box centred on (X, Y)
    int32_t HitHeight = 0;
    int32_t SpawnFrame = 0; // creation or last activation
    int32_t Facing = 0;     // whole degrees
    int32_t Frame = 0;
    int32_t MaxFrame = 0;
    std::array<int32_t, 16> Work{}; // the behaviour's work values
};

extern Pool<EnemyPart, 32> EnemyParts;

// Creates one part; returns its index, or -1 when the pool is full. The caller records the index
// in the owner's PartSlots and sets its PartCount.
int32_t CreateEnemyPart(int32_t hitZone, int32_t kind, int32_t variant, float x, float y,
                        int32_t owner, int32_t hitPoints, int32_t scoreValue, float hitWidth,
                        float hitHeight, int32_t held, int32_t workValue, int32_t workIndex);
// Starts (or restarts) a held part's behaviour.
void ActivatePart(int32_t index);
// Runs every part's behaviour, once per frame right after UpdateEnemies.
void UpdateEnemyParts();
// Frees a part; an armed part lowers its owner's PartCount and, with effects, explodes.
void RemoveEnemyPart(int32_t index, int16_t withEffects);
