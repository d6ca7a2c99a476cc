#pragma once
// Every hostile bullet.
#include <cstdint>

#include "base/pool.h"
#include "enemies/shot_kinds.h"

struct EnemyShot {
    int16_t InUse = 0;
    int32_t Kind = 0; // 0..10
    float X = 0;
    float Y = 0;
    int32_t Width = 0; // drawn size, also the off-screen margin
    int32_t Height = 0;
    int32_t HitWidth = 0; // box the ship's centre is hit in and its graze box must overlap
    int32_t HitHeight = 0;
    float VX = 0;
    float VY = 0;
    int32_t Angle = 0; // degrees
    float Speed = 0;
    int16_t Grazed = 0; // set by the graze test, cleared when drawn highlighted
    int32_t Burst = 0;  // only its low 16 bits count, as a boolean
    int32_t SpawnFrame = 0;
};

extern Pool<EnemyShot, 768> EnemyShots;

// One volley of enemy shots, written with designated initialisers; each fire operation reads the
// fields it needs and fields left out keep these.
struct EnemyFire {
    int32_t Kind = 0; // 0..10
    float X = 0;
    float Y = 0;
    int32_t Angle = 0;  // degrees; a ring goes all round
    float Speed = 0;    // of each column's first bullet
    int32_t Ways = 1;   // fans and rings: directions
    int32_t Spread = 0; // fans: degrees between neighbouring directions
    int32_t Rows = 1;   // rings: rings, each 1 slower than the last
    int32_t Count = 1;  // bullets in each column
    float Step = 0;     // speed each bullet of a column loses to the one before
    int16_t Burst = 0;  // boolean
};

// One bullet.
void FireShot(const EnemyFire& fire);
// Count bullets one behind the other, each Step slower.
void FireColumn(const EnemyFire& fire);
// Columns in Ways directions all round, Rows times, each time 1 slower.
void FireRing(const EnemyFire& fire);
// Columns at Angle and Ways / 2 directions either side of it, Spread apart.
void FireFan(const EnemyFire& fire);
void ClearEnemyShots();
void MoveEnemyShots();
