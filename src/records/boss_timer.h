#pragma once
// The boss time limit's record: the enemy pool starts it at a boss's spawn, the collision
// passes count it down and the HUD draws it.
#include <cstdint>

// The running boss's clock and the gauge the HUD draws for it.
struct BossTimerRecord {
    int16_t Shown = 0;        // the timer runs and the boss gauge is drawn
    int32_t FullStrength = 0; // the boss's hit points at its spawn
    int32_t BossIndex = -1;   // enemy index of the boss
    int32_t SecondsLeft = 0;
    int32_t StartFrame = 0; // FrameCounter at the boss's spawn
};

extern BossTimerRecord BossTimer;
