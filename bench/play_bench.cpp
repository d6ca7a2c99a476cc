// A whole play frame at its worst (every pool full) and a headless flight without drawing, on the
// real generated assets with the headless display and clock.
#include "../tests/replay_check/scripted_flight.h"
#include "bench_setup.h"

#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "render/effects.h"
#include "render/stars.h"
#include "render/text.h"
#include "screens/play_frame.h"
#include "shell/assets.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"

#include <benchmark/benchmark.h>

namespace {

// Prepares the machine: headless reset, practice and replay off, music and sound effects on, then
// the real assets and the headless display.
void SetUpMachine() {
    ResetHeadlessMachine();
    ReleaseMode = -1;
    FullScreen = 0;
    Difficulty = 1;
    MusicOn = -1;
    SoundEffectsOn = -1;
    ReplayMode = kReplayOff;
    PracticeMode = 0;
    ResetGameState();
    SoundEffectCheck();
    LoadAssetsAndOpenDisplay();
}

// Everything a frame can hold, spread over the playfield; nothing dies of one frame's shots.
PoolSnapshot FillEveryPool() {
    // Starts a play before the pools are filled, with the frame counter at 1, the value each timed
    // frame restarts from.
    PreparePlay();
    FrameCounter = 1;
    SetUpStarField(96, 8, 632, 8, 472, 0, 0, 1, 3);
    const int32_t types[] = {0, 1, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14, 16, 17, 50, 52, 100, 103};
    // Enemies cycle through the 18 types and spread over x 40..599, y 60..359; enemy 20 lands at
    // (40 + 740 % 560, 60 + 1060 % 300) = (220, 220).
    for (int32_t i = 0; i < 64; ++i) {
        const float x = 40.0f + static_cast<float>((i * 37) % 560);
        const float y = 60.0f + static_cast<float>((i * 53) % 300);
        SpawnEnemy({.Type = types[i % 18],
                    .X = x,
                    .Y = y,
                    .HitPoints = 100000,
                    .ScoreValue = 10,
                    .WorkValue = -1});
    }
    for (int32_t i = 0; i < 32; ++i) {
        const int32_t index = CreateEnemyPart({.Kind = i % 4,
                                               .X = 50.0f + 17.0f * static_cast<float>(i),
                                               .Y = 200,
                                               .Owner = i,
                                               .HitPoints = 100000,
                                               .ScoreValue = 10,
                                               .HitWidth = 24,
                                               .HitHeight = 24,
                                               .Held = 1,
                                               .WorkValue = -1});
        // Part i is stored as enemy i's first part slot only when creation returned a slot; a
        // negative index leaves that enemy without it.
        if (index >= 0) Enemies[static_cast<size_t>(i)].PartSlots[0] = index;
    }
    // Bullets everywhere but on the ship's centre: every one is tested and drawn, none hits (a
    // hit would clear them all).
    for (int32_t i = 0; i < 768; ++i) {
        const float x = 20.0f + static_cast<float>((i * 7) % 600);
        float y = 40.0f + static_cast<float>((i * 11) % 400);
        // Bullets in the box around the ship's centre are moved 120 up; bullet 210 lands at (290,
        // 350) and is moved to (290, 230).
        if (x > 280 && x < 360 && y > 320) y -= 120;
        FireShot({.Kind = i % 8, .X = x, .Y = y, .Angle = (i * 13) % 360, .Speed = 0.5f});
    }
    for (int32_t i = 0; i < 256; ++i)
        SpawnExplosion(i % 3, 320, 240, (i * 7) % 360, 1.0f, 1000);
    for (int32_t i = 0; i < 512; ++i)
        SpawnEffect(i % 5, static_cast<float>((i * 5) % 640), static_cast<float>((i * 3) % 480),
                    0.2f, i % 360);
    for (int32_t i = 0; i < 32; ++i)
        SpawnFloatingText({.Text = "COMBO 12",
                           .X = static_cast<float>(20 * i),
                           .Y = 300,
                           .Lifetime = 1000,
                           .Spacing = 16,
                           .Centred = -1});
    PlayerShip.State = kShipNormal;
    PlayerShip.Shields = 8;
    FillPlayerShots(460);
    // Every timed frame is restored from this snapshot.
    PoolSnapshot full;
    full.Take();
    return full;
}

void BM_PlayFrameWorstCase(benchmark::State& state) {
    SetUpMachine();
    const PoolSnapshot full = FillEveryPool();
    for (auto _ : state) {
        // Restoring the pools, resetting the frame number and clearing the logs are untimed, so
        // each timed frame starts from the same full pools. The draw log read after the loop then
        // holds only the last frame's blits.
        state.PauseTiming();
        full.Restore();
        FrameCounter = 1;
        headless::ClearDrawLog();
        headless::ClearSoundLog();
        state.ResumeTiming();
        RunPlayFrame(timeGetTime());
        benchmark::DoNotOptimize(headless::DrawLog().size());
    }
    state.counters["blits"] = static_cast<double>(headless::DrawLog().size());
    state.counters["enemies"] = full.enemies.live;
    state.counters["enemy_shots"] = full.enemyShots.live;
    // Set beside enemy_shots, this count shows how the last frame changed the bullet pool.
    state.counters["enemy_shots_after"] = EnemyShots.live;
    state.counters["effects"] = full.effects.live;
    state.counters["sparks"] = full.explosions.live;
}
BENCHMARK(BM_PlayFrameWorstCase)->Unit(benchmark::kMillisecond);

// Each iteration flies the scripted flight for at most 4000 frames, with drawing and hashing off.
// The frames flown are summed, so the items rate gives frames per second and the counter gives the
// mean per flight.
void BM_HeadlessFlight(benchmark::State& state) {
    SetUpMachine();
    int64_t frames = 0;
    for (auto _ : state) {
        FlightOptions options;
        options.maxFrames = 4000;
        options.draw = false;
        options.hash = false;
        int32_t flown = 0;
        options.framesFlown = &flown;
        FlyScriptedFlight(options);
        frames += flown;
    }
    state.SetItemsProcessed(frames);
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessFlight)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
