// The four collision passes with every pool full and nothing destroyed, so each frame does all
// the box tests it can: 24 shots against 32 parts and 64 enemies, 768 bullets in the graze box.
#include "bench_setup.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "platform/headless/headless.h"
#include "player/collisions.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/play_state.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"

#include <benchmark/benchmark.h>

namespace {

// Slots are marked in use directly rather than spawned, and each pool is recounted after its loop
// so its count covers the slots set by hand.
void FillPools() {
    headless::Reset();
    ResetGameState();
    Stage = 1;
    PlayerShip.State = kShipNormal;
    FillPlayerShots(40);
    // Enemies form a row at y 200, one every 10 units with 40-wide boxes; enemy 63 sits at x 630.
    for (size_t i = 0; i < 64; ++i) {
        Enemy& e = Enemies[i];
        e.InUse = -1;
        e.State = kEnemyVulnerable;
        e.X = 10.0f * static_cast<float>(i);
        e.Y = 200;
        e.HitWidth = e.HitHeight = 40;
        e.HitPoints = 10;
    }
    Enemies.Recount();
    // Parts form a second row at y 120, one every 20 units; part 31 sits at x 620.
    for (size_t i = 0; i < 32; ++i) {
        EnemyPart& p = EnemyParts[i];
        p.InUse = -1;
        p.X = 20.0f * static_cast<float>(i);
        p.Y = 120;
        p.HitWidth = p.HitHeight = 20;
        p.HitPoints = 10;
    }
    EnemyParts.Recount();
    // Bullets are packed into an 8 by 5 cluster; bullet 13 lands at (295 + 13 % 8, 340 + 13 % 5) =
    // (300, 343).
    for (size_t i = 0; i < 768; ++i) {
        EnemyShot& s = EnemyShots[i];
        s.InUse = -1;
        s.X = 295.0f + static_cast<float>(i % 8);
        s.Y = 340.0f + static_cast<float>(i % 5);
        s.HitWidth = s.HitHeight = 8;
    }
    EnemyShots.Recount();
}

void BM_CollisionPassesFullPools(benchmark::State& state) {
    FillPools();
    for (auto _ : state) {
        FrameCounter += 1;
        ShotsHitParts();
        ShotsHitEnemies();
        ShotsHitShip();
        EnemiesHitShip();
        // Marks the live shot count as used so the passes' work cannot be optimised away.
        benchmark::DoNotOptimize(PlayerShip.LiveShots);
    }
    // Checked once after the loop. A lost shot or a changed ship state means some pass found a
    // hit, so the timed frames did not run every test.
    if (PlayerShip.LiveShots != 24 || PlayerShip.State != kShipNormal)
        state.SkipWithError("something was hit: the frame is not the worst case");
}
BENCHMARK(BM_CollisionPassesFullPools)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
