// One frame of the enemy side with every pool full: the logic (enemies, parts, bullets with
// steering and trails, sparks, effects) and the drawing of all of it through the software
// blitter on the real generated sheets. The pools are put back before each frame, untimed, so
// every measured frame starts from the same crowded state.
#include "bench_setup.h"

#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "render/effects.h"
#include "render/sprites.h"
#include "screens/play_frame.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kFrame = 1000;

// Puts back the state a frame changes: the pools, the frame number and the random generator.
void RestoreFrame(const PoolSnapshot& pools) {
    pools.Restore();
    FrameCounter = kFrame;
    SeedRandom(kFrame);
}

float Spread(int32_t i, int32_t n, float from, float to) {
    return from + (to - from) * static_cast<float>(i % n) / static_cast<float>(n);
}

// Fills the part pool up with kinds that have a behaviour of their own (the logic frame) or a
// picture (the drawing frame), owned round the enemy pool.
void FillParts(bool drawable) {
    static constexpr int32_t kLogicKinds[][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 0},  {1, 1},
                                                 {5, 0}, {5, 1}, {6, 0}, {6, 2}, {50, 0}, {54, 0}};
    static constexpr int32_t kDrawKinds[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 50, 51, 52, 53};
    for (int32_t i = 0; EnemyParts.live < EnemyParts.kCapacity; ++i) {
        const float x = Spread(i, 8, 60, 580);
        const float y = 60.0f + 50.0f * static_cast<float>(i / 8);
        const int32_t owner = i % Enemies.kCapacity;
        if (drawable) {
            const int32_t kind = kDrawKinds[i % 13];
            const int32_t part = CreateEnemyPart({.Kind = kind,
                                                  .Variant = 99,
                                                  .X = x,
                                                  .Y = y,
                                                  .Owner = owner,
                                                  .HitPoints = 100,
                                                  .ScoreValue = 100,
                                                  .Held = 1,
                                                  .WorkValue = i % 2,
                                                  .WorkIndex = 15});
            EnemyParts[static_cast<size_t>(part)].Facing = (i * 37) % 360;
        } else {
            const auto& kv = kLogicKinds[i % 12];
            CreateEnemyPart({.Kind = kv[0],
                             .Variant = kv[1],
                             .X = x,
                             .Y = y,
                             .Owner = owner,
                             .HitPoints = 100,
                             .ScoreValue = 100});
        }
    }
}

// 768 bullets of every kind: an eighth are trail pieces that end this frame, and half steer,
// re-aim or trail, so the frame frees slots and refills them with new trail pieces.
void FillShots() {
    static constexpr int32_t kKinds[] = {7, 8, 9, 10, 6, 0, 1, 3};
    for (int32_t i = 0; i < EnemyShots.kCapacity; ++i) {
        const int32_t kind = kKinds[i % 8];
        const float x = Spread(i * 7, 97, 20, 620);
        const float y = Spread(i * 3, 89, 20, 460);
        FrameCounter = kind == 7 ? kFrame - 5 : kind == 10 ? kFrame - 15 : kFrame - 30;
        FireShot({.Kind = kind, .X = x, .Y = y, .Angle = (i * 13) % 360, .Speed = 3});
    }
    // Two shells that burst this frame and a heavy shell splashing at the bottom.
    for (size_t i : {100u, 300u, 500u}) {
        EnemyShot& s = EnemyShots[i];
        s.Kind = i == 500 ? 5 : 2;
        s.Burst = -1;
        s.SpawnFrame = kFrame - 20;
        if (i == 500) s.Y = 470;
    }
    FrameCounter = kFrame;
}

void FillSparksAndEffects() {
    for (int32_t i = 0; i < Explosions.kCapacity; ++i)
        SpawnExplosion(i % 4, Spread(i * 5, 101, 0, 640), Spread(i * 3, 83, 0, 480), i % 360, 2,
                       40);
    for (int32_t i = 0; i < Effects.kCapacity; ++i)
        SpawnEffect(i % 5, Spread(i * 5, 103, 0, 640), Spread(i * 7, 79, 0, 480),
                    static_cast<float>(i % 3), i % 360);
}

void StartFrameState() {
    ResetHeadlessMachine();
    Difficulty = 1;
    ResetGameState();
    HitBoxOverlay = 0;
    Stage = 1;
    FrameCounter = kFrame;
    PlayerShip.State = kShipNormal;
    PlayerShip.X = 320;
    PlayerShip.Y = 360;
}

// Small fliers of every kind that aims and fires, spread over the upper playfield.
void SetUpLogicFrame(PoolSnapshot& pools) {
    StartFrameState();
    SeedRandom(1);
    for (int32_t i = 0; i < Enemies.kCapacity; ++i) {
        const int32_t type = i % 12;
        SpawnEnemy({.Type = type,
                    .Param = i % 6,
                    .X = Spread(i, 16, 40, 600),
                    .Y = 40.0f + 20.0f * static_cast<float>(i / 16),
                    .HitPoints = 10,
                    .ScoreValue = 100});
    }
    // A few frames so that the behaviours are past their set-up.
    for (int32_t f = 0; f < 3; ++f) {
        UpdateEnemies();
        FrameCounter += 1;
    }
    FrameCounter = kFrame;
    EnemyParts.Clear();
    FillParts(false);
    EnemyShots.Clear();
    FillShots();
    Explosions.Clear();
    Effects.Clear();
    FillSparksAndEffects();
    pools.Take();
}

void BM_EnemyLogicFullPools(benchmark::State& state) {
    PoolSnapshot pools;
    SetUpLogicFrame(pools);
    for (auto _ : state) {
        state.PauseTiming();
        RestoreFrame(pools);
        state.ResumeTiming();
        UpdateEnemies();
        UpdateEnemyParts();
        MoveEnemyShots();
        UpdateExplosions();
        MoveEffects();
    }
    if (Enemies.live < 32 || EnemyShots.live < 700)
        state.SkipWithError("the pools emptied: the frame measured is not a full one");
    // What one frame leaves: live records after it, and the trail pieces it made.
    int32_t trails = 0;
    for (const EnemyShot& s : EnemyShots.items)
        if (s.InUse && s.Kind == 7 && s.SpawnFrame == kFrame) ++trails;
    state.counters["enemies"] = Enemies.live;
    state.counters["parts"] = EnemyParts.live;
    state.counters["shots"] = EnemyShots.live;
    state.counters["new_trails"] = trails;
}
BENCHMARK(BM_EnemyLogicFullPools)->Unit(benchmark::kMicrosecond);

// Every drawing pass with a picture: two walls, a boss, mid-size craft, emplacements, rocks and
// small fliers make up the 64 enemies.
void SetUpDrawFrame(PoolSnapshot& pools) {
    StartFrameState();
    LoadAssetsAndOpenDisplay();
    static constexpr int32_t kTypes[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,
                                         11,  12,  13,  14,  15,  16,  17,  19,  99,  50,  51,
                                         52,  55,  56,  57,  100, 101, 102, 110, 111, 112, 113,
                                         115, 116, 117, 149, 151, 300, 301, 401, 200};
    SpawnEnemy({.Type = kEnemyWall, .X = 320, .Y = 240, .HitPoints = 1, .Shielded = -1});
    SpawnEnemy({.Type = kEnemyWall + 1, .X = 320, .Y = -240 + 100, .HitPoints = 1, .Shielded = -1});
    for (int32_t i = 0; Enemies.live < Enemies.kCapacity; ++i)
        SpawnEnemy({.Type = kTypes[i % 42],
                    .X = Spread(i * 7, 61, 60, 580),
                    .Y = Spread(i * 5, 47, 60, 420),
                    .HitPoints = 10,
                    .ScoreValue = 100});
    FillParts(true);
    FillShots();
    FillSparksAndEffects();
    pools.Take();
}

void DrawEnemySide() {
    DrawWallsAndEnemies();
    DrawExplosions();
    DrawLargeEffects();
    DrawEnemyShots();
    DrawSmallEffects();
}

bool BackBufferHasPixels() {
    for (uint32_t p : headless::Surfaces().BackBuffer().pixels)
        if (p != 0) return true;
    return false;
}

void BM_EnemyDrawFullPools(benchmark::State& state) {
    PoolSnapshot pools;
    SetUpDrawFrame(pools);
    if (!headless::MessageBoxes().empty() || !headless::DisplayOpen()) {
        state.SkipWithError("the sheets could not be loaded: build the assets first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        RestoreFrame(pools);
        headless::ClearDrawLog();
        state.ResumeTiming();
        DrawEnemySide();
    }
    if (!BackBufferHasPixels()) state.SkipWithError("nothing reached the back buffer");
    state.counters["blits"] = static_cast<double>(headless::DrawLog().size());
}
BENCHMARK(BM_EnemyDrawFullPools)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
