#pragma once
// Every hostile object, walls included, is one record of the enemy pool. The parts and the
// behaviours' kit use the record and pool apart from the spawning, which makes parts.
#include <array>
#include <cstdint>

#include "base/pool.h"

enum EnemyState : int32_t {
    kEnemyFree = 0,
    kEnemyDying = 1,
    kEnemyVulnerable = 2,
    kEnemyShielded = 3,
};

// One enemy. Booleans are -1/0.
struct Enemy {
    int16_t InUse = 0;     // holds an enemy, live or dying
    int16_t WallBound = 0; // rides the walls; never hits the ship's body
    int32_t State = kEnemyFree;
    int32_t HitPoints = 0;
    int32_t ScoreValue = 0;
    int32_t Type = 0;
    int32_t Param = 0; // behaviour variant
    float X = 0;
    float Y = 0;
    int32_t Width = 0; // drawn size, also the off-screen margin
    int32_t Height = 0;
    int32_t HitWidth = 0; // hit box centred on (X, Y)
    int32_t HitHeight = 0;
    float VX = 0;
    float VY = 0;
    int32_t Facing = 0; // whole degrees
    float Speed = 0;
    int32_t Frame = 0;
    int32_t MaxFrame = 0;
    int16_t RemoveOffscreen = 0;
    int32_t SpawnFrame = 0;
    int32_t DeathFrame = 0;
    int32_t PartCount = 0; // armed parts still alive
    // Indices into the part pool in creation order; -1 is an empty slot, so a cleared pool
    // holds enemies without parts.
    std::array<int32_t, 16> PartSlots{-1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 16> Work{}; // the behaviour's timers, counters, angles and flags
};

// Work value 15 is read outside the behaviour that writes it: the sprite passes take it as a
// picture selector (late_boss::kTurnedOver, ring_cruiser::kLevel, beam_cruiser::kMirrored,
// ring_tower::kPicture), the walls as the mark that their successor is placed
// (wall::kSuccessorSpawned), the satellites as their leader's index (satellite::kLeader).
constexpr int32_t kSharedWorkSlot = 15;

// The live count is the number of records whose State is not Free.
extern Pool<Enemy, 64> Enemies;

// The hit points an enemy or part is made with: a quarter more on HARD.
int32_t HitPointsForDifficulty(int32_t hitPoints);
// Frees an enemy's record (its parts are the caller's business); the record keeps its values.
void FreeEnemy(Enemy& e);
