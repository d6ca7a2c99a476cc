#pragma once
// The player's shots and the volley timing.
#include <cstdint>

#include "base/pool.h"

// One shot of a volley.
struct PlayerShot {
    int16_t InUse = 0;
    int32_t Damage = 0;
    float X = 0;
    float Y = 0;
    int32_t Width = 0; // drawn size, also the off-screen margin
    int32_t Height = 0;
    int32_t HitWidth = 0; // hit box centred on (X, Y)
    int32_t HitHeight = 0;
    float VX = 0;
    float VY = 0;
    int32_t Frame = 0; // sprite 0..4: 0, 1 lean left, 2 straight, 3, 4 lean right
};

// The pool's own live count is not used: PlayerShip.LiveShots counts the shots in use, and the
// pool's size is PlayerShip.ShotCapacity.
extern Pool<PlayerShot, 24> PlayerShots;

extern int32_t FireInterval;    // a volley needs more than this many frames since the last
extern int32_t LastVolleyFrame; // FrameCounter of the last volley

// Opens a volley when a shot key is held and the interval has passed.
void FirePlayerShots();
void MovePlayerShots();
