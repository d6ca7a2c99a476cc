#pragma once
// The player's one ship, as every layer reads it. Booleans are -1/0.
#include "base/shell_flags.h"

#include <cstdint>

enum ShipState : int32_t {
    kShipDestroyed = 0,
    kShipDying = 1,
    kShipNormal = 2,
    kShipInvulnerable = 3,
};

// The defaults are the ship's start values, the one place they are written: a new play starts
// from them and a continue puts the ship back to them.
struct PlayerShipRecord {
    int16_t Present = -1;              // exists and is drawn
    int32_t State = kShipInvulnerable; // ShipState
    int32_t Shields = 8;
    float X = PlayfieldWidth / 2; // centre; also the only point that can be hit
    float Y = PlayfieldHeight / 4 * 3;
    int32_t Width = 64;
    int32_t Height = 64;
    int32_t GrazeWidth = 64; // graze box around the centre
    int32_t GrazeHeight = 64;
    float SpeedX = 5.0f; // pixels per frame while a direction is held
    float SpeedY = 5.0f;
    int32_t BankFrame = 3; // 0 full left bank .. 3 level .. 6 full right bank
    int16_t EngineFlame = 0;
    int32_t FlameFrame = 0;        // 0..2
    int32_t InvulnerableSince = 0; // FrameCounter values
    int32_t DyingSince = 0;
    int32_t DestroyedSince = 0;
    int16_t EasyGuard = -1;    // on EASY, absorbs the next hit
    int32_t LiveShots = 0;     // player shots in use
    int32_t ShotCapacity = 24; // size of the player shot pool
};

extern PlayerShipRecord PlayerShip;
