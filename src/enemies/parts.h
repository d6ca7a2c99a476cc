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
// What CreateEnemyPart makes: written with designated initialisers, fields left out keep these.
struct PartSpawn {
    int32_t HitZone = 0; // 0 armed part, 1 hit zone
    int32_t Kind = 0;    // armed parts: the part kind, also its picture
    int32_t Variant = 0;
    float X = 0;
    float Y = 0;
    int32_t Owner = 0;     // enemy index
    int32_t HitPoints = 0; // armed parts; raised by a quarter on HARD
    int32_t ScoreValue = 0;
    float HitWidth = 0; // hit zones: the hit box, rounded
    float HitHeight = 0;
    int32_t Held = 0;      // nonzero: waits for its owner to activate it
    int32_t WorkValue = 0; // put in work slot WorkIndex (-1: none)
    int32_t WorkIndex = -1;
};
int32_t CreateEnemyPart(const PartSpawn& part);
// Starts (or restarts) a held part's behaviour.
void ActivatePart(int32_t index);
// Runs every part's behaviour, once per frame right after UpdateEnemies.
void UpdateEnemyParts();
// Frees a part; an armed part lowers its owner's PartCount and, with effects, explodes.
void RemoveEnemyPart(int32_t index, int16_t withEffects);
struct Enemy;
// Frees every part an enemy lists, without effects (its death or time-out takes them with it).
void RemoveAllParts(const Enemy& e);
