#pragma once
// The steering of the scripted pilot that flies whole stages in the flight tests and the late
// stage benchmark: it follows the biggest enemy on screen and weaves when there is none.
#include "enemies/enemy.h"
#include "platform/headless/headless.h"
#include "player/ship.h"

#include <cstdint>

inline bool IsBigEnemy(int32_t type) {
    switch (type) {
    case kEnemyMidBoss:
    case kEnemyStage1Boss:
    case kEnemyStage2Boss:
    case kEnemyStage3Boss:
    case kEnemyFinalBoss:
    case kEnemyBossMarker:
    case kEnemyHarasser:
        return true;
    default:
        return false;
    }
}

// Holds left or right for this frame toward the last big enemy on screen.
inline void SteerAtTheBigEnemy(int64_t frame) {
    float target = -1;
    for (const Enemy& e : Enemies.items)
        if ((e.State == kEnemyVulnerable || e.State == kEnemyShielded) && IsBigEnemy(e.Type) &&
            e.Y > 0 && e.Y < 480)
            target = e.X;
    if (target < 0) target = frame % 240 < 120 ? 160.0f : 480.0f;
    headless::SetKey(VK_LEFT, PlayerShip.X > target + 8);
    headless::SetKey(VK_RIGHT, PlayerShip.X < target - 8);
}
