/*
 * Counts the boss's time limit down while its bar is shown and, once it runs out, kills the boss
 * where it stands, strips its parts and clears the enemy bullets.
 */
#include "player/boss_time_limit.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "records/play_state.h"

void UpdateBossTimer() {
    if (!BossTimer.Shown) return;
    if (BossTimer.SecondsLeft <= 0) {
        Enemy& boss = Enemies[static_cast<size_t>(BossTimer.BossIndex)];
        boss.HitPoints = 0;
        boss.State = kEnemyDying;
        boss.DeathFrame = FrameCounter;
        RemoveAllParts(boss);
        ClearEnemyShots();
        return;
    }
    // Counts down only on frames a multiple of 40 after StartFrame, and never during GameOver.
    if (!GameOver && (FrameCounter - BossTimer.StartFrame) % 40 == 0) BossTimer.SecondsLeft -= 1;
}
