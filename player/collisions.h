#pragma once
// The boss time limit, run alongside the collision passes.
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

// The four collision passes, in the order the frame runs them.
void ShotsHitParts();
void ShotsHitEnemies();
void ShotsHitShip();
void EnemiesHitShip();
// After the dying-enemy pass: counts the boss's time down and ends its fight when it runs out.
void UpdateBossTimer();
// Turns a full graze gauge into shield points or score.
void ShieldRestore();
