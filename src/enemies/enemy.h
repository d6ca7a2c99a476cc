#pragma once
// Spawning the enemies and running them; their record and pool are in enemies/enemy_pool.h.
#include <cstdint>

#include "enemies/enemy_pool.h"
#include "enemies/enemy_types.h"

// What SpawnEnemy makes: written with designated initialisers, fields left out keep these.
struct EnemySpawn {
    int32_t Type = 0;
    int32_t Param = 0; // behaviour variant
    float X = 0;
    float Y = 0;
    int32_t HitPoints = 0; // raised by a quarter on HARD for most types
    int32_t ScoreValue = 0;
    int16_t Shielded = 0;        // boolean: its own hit box takes no shots
    int16_t RemoveOffscreen = 0; // boolean: freed once it is off screen
    int32_t WorkValue = 0;       // put in work slot WorkIndex (0..15; -1: none)
    int32_t WorkIndex = -1;
};

// Creates one enemy in the lowest free slot; on a full pool nothing happens.
void SpawnEnemy(const EnemySpawn& spawn);
// Runs every live enemy's behaviour and moves it, once per frame.
void UpdateEnemies();
