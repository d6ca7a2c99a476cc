#pragma once
// Every hostile bullet.
#include <cstdint>

#include "base/pool.h"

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

void FireShot(int32_t kind, float x, float y, int32_t angle, float speed, int16_t burst);
void FireColumn(int32_t kind, float x, float y, int32_t angle, float speed, int32_t count,
                float step, int16_t burst);
void FireRing(int32_t kind, float x, float y, float speed, int32_t ways, int32_t rows,
              int16_t burst, int32_t count, float step);
void FireFan(int32_t kind, float x, float y, int32_t angle, float speed, int32_t ways,
             int32_t spread, int16_t burst, int32_t count, float step);
void ClearEnemyShots();
void MoveEnemyShots();
