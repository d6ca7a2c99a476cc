#pragma once
// The rule forms every stage script is written in: frame windows, every-k frames, chances out of
// nine, random ranges, rows of enemies and ramps, plus the opening and the boss approach that
// stages 1 to 3 share. A script is a table of rows run top to bottom each frame; the few rules
// that are not rows are small functions the table calls in its own place.
#include "audio/music_pieces.h"
#include "enemies/enemy.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// Frames first..last (inclusive) with f mod every = offset.
struct FrameWindow {
    int32_t first = 0;
    int32_t last = 0;
    int32_t every = 1;
    int32_t offset = 0;

    bool Holds(int32_t f) const { return f >= first && f <= last && f % every == offset; }
};

constexpr FrameWindow At(int32_t frame) {
    return {frame, frame, 1, 0};
}
constexpr FrameWindow Every(int32_t first, int32_t last, int32_t every, int32_t offset = 0) {
    return {first, last, every, offset};
}
constexpr FrameWindow From(int32_t first, int32_t every = 1) {
    return {first, std::numeric_limits<int32_t>::max(), every, 0};
}

enum class Edge : int32_t { None, Width, Height };

// One coordinate of a spawn: base, plus W or H, plus step for each enemy before it in a row,
// plus perFrame for each frame since the window opened, plus a random real in [lo, hi) when the
// range is not empty. The random part is drawn when the spawn is made.
struct Coord {
    float base = 0;
    Edge edge = Edge::None;
    float lo = 0;
    float hi = 0;
    float perFrame = 0;
};

constexpr Coord Fixed(float v) {
    return {v, Edge::None, 0, 0, 0};
}
// W + v, H + v.
constexpr Coord FromRight(float v) {
    return {v, Edge::Width, 0, 0, 0};
}
constexpr Coord FromBottom(float v) {
    return {v, Edge::Height, 0, 0, 0};
}
// A random real in [lo, hi).
constexpr Coord Range(float lo, float hi) {
    return {0, Edge::None, lo, hi, 0};
}
// base + a random real in [lo, hi).
constexpr Coord Jitter(float base, float lo, float hi) {
    return {base, Edge::None, lo, hi, 0};
}

// One SpawnEnemy of a row (or `count` of them, `step` apart in x). With a chance c of 1..9 each
// enemy first draws a whole number 1..9 and is made only when it is at most c; its x and then
// its y are drawn after that, and only when it is made.
struct Spawn {
    int32_t type = 0;
    int32_t param = 0;
    Coord x;
    Coord y;
    int32_t hitPoints = 0;
    int32_t score = 0;
    int32_t chance = 0; // 0: always
    int16_t shielded = 0;
    int16_t kept = 0; // not removed off screen
    int32_t count = 1;
    float step = 0;

    constexpr Spawn Chance(int32_t c) const {
        Spawn s = *this;
        s.chance = c;
        return s;
    }
    constexpr Spawn Shielded() const {
        Spawn s = *this;
        s.shielded = -1;
        return s;
    }
    constexpr Spawn Kept() const {
        Spawn s = *this;
        s.kept = -1;
        return s;
    }
    constexpr Spawn Row(int32_t n, float stepX) const {
        Spawn s = *this;
        s.count = n;
        s.step = stepX;
        return s;
    }
};

// One spawn of a row. Most come in from the top edge with 2 hit points for 200 points.
constexpr Spawn Foe(int32_t type, int32_t param, Coord x, Coord y = Fixed(-24),
                    int32_t hitPoints = 2, int32_t score = 200) {
    Spawn s;
    s.type = type;
    s.param = param;
    s.x = x;
    s.y = y;
    s.hitPoints = hitPoints;
    s.score = score;
    return s;
}

// A row of a stage table: on the frames of its window its spawns are made in order, then its
// rule (for what a row of spawns cannot say) runs with the frame number.
struct StageRow {
    FrameWindow when;
    std::vector<Spawn> spawns;
    void (*rule)(int32_t f) = nullptr;
};

// A value that moves by step on each frame of the window while it is still short of the limit
// (below it for a positive step, above it for a negative one). It is never set back.
struct Ramp {
    FrameWindow when;
    float* value = nullptr;
    double step = 0; // the sum is taken in double and stored back as a float
    float limit = 0;
};

// Where rows send their spawns: SpawnEnemy, unless a test listens in.
using SpawnSink = void (*)(const EnemySpawn& spawn);
extern SpawnSink StageSpawnSink;

// Draws a whole number 1..9 and tells whether it is at most c.
bool ChanceHit(int32_t c);
// The value of a coordinate on frame f of a window opening at `first` (draws its random part).
float Evaluate(const Coord& c, int32_t f, int32_t first);
// Makes one spawn entry (all its enemies, with their draws).
void MakeSpawn(const Spawn& s, int32_t f, int32_t windowFirst);
// Runs every row whose window holds f, top to bottom.
void RunRows(std::span<const StageRow> rows, int32_t f);
void ApplyRamp(const Ramp& ramp, int32_t f);

// What the opening and the boss approach of stages 1 to 3 need to know about a stage.
struct StageFrame {
    int32_t starCount = 0;
    float starSpeedFrom = 0; // vertical speed range of the star field
    float starSpeedTo = 0;
    MusicPiece music = kMusicStage1;
    int32_t bossFrame = 0; // B
    float starLimit = 0;   // StarSpeed ramps up to this from B - 100
    int32_t rampEvery = 1; // 2: on even frames only
    Spawn boss;
};

// f = 0: star field, stage start banner, stage music.
void RunOpening(const StageFrame& stage, int32_t f);
// From B - 200: music fade and warning, engine flame, star ramp, boss music, the boss.
void RunBossApproach(const StageFrame& stage, int32_t f);
// The whole script of a stage in the common form: opening, rows, boss approach.
void RunCommonStage(const StageFrame& stage, std::span<const StageRow> rows, int32_t f);
