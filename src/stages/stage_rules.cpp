/*
 * Runs the stage tables each frame. RunRows tests every row's window and, on a hit, makes its
 * spawns in order through MakeSpawn, then calls the row's rule. MakeSpawn draws each enemy's
 * chance, then its x and y via Evaluate, and hands the enemy to StageSpawnSink. RunCommonStage
 * orders the frame-0 opening, the rows and the boss approach.
 */
#include "stages/stage_rules.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/stage_state.h"
#include "records/stars.h"

// Every row and rule spawns through this pointer, so reassigning it reroutes all of their spawns
// at once.
SpawnSink StageSpawnSink = &SpawnEnemy;

bool ChanceHit(int32_t c) {
    return RandomInt(1, 10) <= c;
}

float Evaluate(const Coord& c, int32_t f, int32_t first) {
    float v = c.base;
    if (c.edge == Edge::Width) v += PlayfieldWidth;
    if (c.edge == Edge::Height) v += PlayfieldHeight;
    if (c.perFrame != 0) v += c.perFrame * static_cast<float>(f - first);
    if (c.lo != c.hi) v += RandomFloat(c.lo, c.hi);
    return v;
}

void MakeSpawn(const Spawn& s, int32_t f, int32_t windowFirst) {
    for (int32_t k = 0; k < s.count; ++k) {
        // A skipped enemy still uses up its index k, so the enemies that are made keep their
        // places in the row.
        if (s.chance != 0 && !ChanceHit(s.chance)) continue;
        Coord cx = s.x;
        // Row(5, 120) from base 80 puts the five at x 80, 200, 320, 440 and 560.
        cx.base += s.step * static_cast<float>(k);
        const float x = Evaluate(cx, f, windowFirst);
        const float y = Evaluate(s.y, f, windowFirst);
        StageSpawnSink({.Type = s.type,
                        .Param = s.param,
                        .X = x,
                        .Y = y,
                        .HitPoints = s.hitPoints,
                        .ScoreValue = s.score,
                        .Shielded = s.shielded,
                        .RemoveOffscreen = s.kept ? int16_t{0} : int16_t{-1}});
    }
}

void RunRows(std::span<const StageRow> rows, int32_t f) {
    for (const StageRow& row : rows) {
        if (!row.when.Holds(f)) continue;
        for (const Spawn& s : row.spawns)
            MakeSpawn(s, f, row.when.first);
        if (row.rule) row.rule(f);
    }
}

void ApplyRamp(const Ramp& ramp, int32_t f) {
    if (!ramp.when.Holds(f)) return;
    float& v = *ramp.value;
    // The sign of the step decides which side counts as short of the limit; once the value is past
    // the limit, nothing here moves it back.
    const bool short_of_limit = ramp.step > 0 ? v < ramp.limit : v > ramp.limit;
    if (short_of_limit) AddInDouble(v, ramp.step);
}

void RunOpening(const StageFrame& stage, int32_t f) {
    if (f != 0) return;
    SetUpStarField(stage.starCount, 8, PlayfieldWidth - 8, 8, PlayfieldHeight - 8, 0, 0,
                   stage.starSpeedFrom, stage.starSpeedTo);
    StageStartFrame = 0;
    LoadMusic(stage.music);
    StartMusic(-1, 0);
}

void RunBossApproach(const StageFrame& stage, int32_t f) {
    const int32_t b = stage.bossFrame;
    if (f == b - 200) {
        StopMusic(3000);
        WarningFrame = f;
        PlaySoundEffect(kSoundStageEvent);
    }
    if (f == b - 100) {
        PlayerShip.EngineFlame = -1;
        SoundTimes(kSoundEngineFlame, 2);
    }
    // For stage 3, B is 6200, so from frame 6100 StarSpeed gains 0.1 each frame while it is below
    // 4.
    ApplyRamp({From(b - 100, stage.rampEvery), &StarSpeed, 0.1, stage.starLimit}, f);
    if (f == b - 50) {
        LoadMusic(kMusicBoss);
        StartMusic(-1, 1500);
    }
    if (f == b) {
        PlaySoundEffect(kSoundEngineFlame);
        // The window start equals f, so any perFrame part of the boss's coordinates adds nothing.
        MakeSpawn(stage.boss, f, f);
    }
}

void RunCommonStage(const StageFrame& stage, std::span<const StageRow> rows, int32_t f) {
    RunOpening(stage, f);
    RunRows(rows, f);
    RunBossApproach(stage, f);
}
