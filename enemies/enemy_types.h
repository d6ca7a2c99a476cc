#pragma once
// The enemy type table: fixed properties chosen by an enemy's type number.
#include <array>
#include <cstdint>

// One part an enemy type creates at spawn, offset (Dx, Dy) from the spawn point.
struct EnemyPartEntry {
    bool Zone = false; // hit zone of Width x Height; otherwise an armed part
    int32_t Kind = 0;
    int32_t Variant = 0;
    int32_t Dx = 0;
    int32_t Dy = 0;
    int32_t HitPoints = 0;
    int32_t Score = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Held = false; // inactive until its owner activates it
};

struct EnemyTypeRow {
    int32_t Width, Height;       // drawn size
    int32_t HitWidth, HitHeight; // hit box
    int32_t Start;               // first Facing and Frame
    int32_t Limit;               // MaxFrame
    std::array<EnemyPartEntry, 4> Parts;
    int32_t PartCountAtSpawn; // entries of Parts in use, in PartSlots order
    int32_t PartCount;        // armed parts the enemy starts with
    int32_t BossSeconds;      // boss time limit
};

// The row of `type`; types without a row of their own get a 0 x 0 sprite and hit box.
EnemyTypeRow EnemyTypeRowOf(int32_t type);
bool IsWallBoundType(int32_t type);
