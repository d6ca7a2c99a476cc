/*
 * Builds at compile time the table of properties for each enemy type number and spawns enemies
 * from it. kRanges gives defaults for whole ranges of type numbers; Row starts each listed type
 * from its range's row and adds sprite and hit-box sizes, frames and behaviour, and wrappers such
 * as WithParts and WithTime adjust the result. MakeIndex turns kTypes into a 500-entry lookup from
 * type number to entry, which EnemyTypeOf reads before falling back to the range row. SpawnEnemy
 * takes a free slot, creates the row's parts, fills the enemy from the row and the spawn request,
 * and starts the boss timer when the row asks for it.
 */
#include "enemies/enemy.h"

#include <array>
#include <climits>
#include <iterator>

#include "enemies/enemy_types.h"
#include "enemies/part_kinds.h"
#include "enemies/parts.h"
#include "records/boss_timer.h"
#include "records/play_state.h"

namespace {

// Flags on enemies and on the boss timer are stored as -1 for true and 0 for false.
constexpr int16_t kTrue = -1;

// What a type number's range decides, for the types in it without a row of their own and as the
// start of every row in it.
struct TypeRange {
    // Bounds are inclusive; kRanges must cover every int32 value without gaps or overlaps, since
    // RangeOf returns the first range that holds the type.
    int32_t First, Last; // inclusive
    EnemyTypeRow Row;
};

// Fields not set here keep EnemyTypeRow's defaults; bossTimer and deathRing default to false, so
// only the two boss ranges pass the first and only the two lowest non-negative ranges pass the
// second.
constexpr EnemyTypeRow RangeRow(bool wallBound, bool hard, bool clearsShots, DeathSequence death,
                                bool bossTimer = false, bool deathRing = false) {
    EnemyTypeRow row;
    row.WallBound = wallBound;
    row.HardHitPoints = hard;
    row.KillClearsShots = clearsShots;
    row.Death = death;
    row.StartsBossTimer = bossTimer;
    row.DeathRing = deathRing;
    return row;
}

// Wall rows keep the spawn's hit points unscaled, clear shots when killed, have no death sequence
// and carry a fixed behaviour and size; SpawnEnemy always makes them shielded.
constexpr EnemyTypeRow WallRange(EnemyBehaviour behaviour, int32_t width, int32_t height) {
    EnemyTypeRow row = RangeRow(false, false, true, DeathSequence::kNone);
    row.Wall = true;
    row.Behaviour = behaviour;
    row.Width = width;
    row.Height = height;
    return row;
}

constexpr int32_t kLowest = INT32_MIN;
constexpr int32_t kHighest = INT32_MAX;
using D = DeathSequence;

// Example: type 120 falls in 100..149, so unless it has a row of its own it gets scaled hit
// points, no shot clearing and the mid-size death sequence; types 1000 and up share a wall row
// with no behaviour and zero size.
constexpr TypeRange kRanges[] = {
    {kLowest, -1, RangeRow(false, true, false, D::kNone)},
    {0, 49, RangeRow(false, true, false, D::kSmall, false, true)}, // small fliers
    {50, 98, RangeRow(true, true, false, D::kSmall, false, true)}, // wall-bound emplacements
    {99, 99, RangeRow(false, true, false, D::kSmall)},             // the seeker
    {100, 149, RangeRow(false, true, false, D::kMidSize)},         // mid-size craft
    {150, 199, RangeRow(true, true, false, D::kMidSize)},          // large wall-bound structures
    {200, 249, RangeRow(false, true, true, D::kBoss, true)},       // bosses
    {250, 299, RangeRow(true, true, true, D::kBoss, true)},        // wall-bound bosses
    {300, 399, RangeRow(false, false, true, D::kNone)},            // small animated objects
    {400, 499, RangeRow(false, false, true, D::kLargeCraft)},      // large craft
    {500, 899, RangeRow(false, false, true, D::kNone)},
    {900, 999, WallRange(EnemyBehaviour::kWallFamily, 640, 480)}, // walls
    {1000, kHighest, WallRange(EnemyBehaviour::kNone, 0, 0)},
};

// A linear scan, used at compile time by Row and at run time by EnemyTypeOf; the final return is
// reached only if kRanges leaves a gap.
constexpr const EnemyTypeRow& RangeOf(int32_t type) {
    for (const TypeRange& r : kRanges)
        if (type >= r.First && type <= r.Last) return r.Row;
    return kRanges[0].Row;
}

// Shorthands for the part lists of the type table.
constexpr EnemyPartEntry Armed(int32_t kind, int32_t variant, int32_t dx, int32_t dy,
                               int32_t hitPoints, int32_t score, bool held = false) {
    // Armed and Zone fill EnemyPartEntry in its field order: a leading true marks a hit zone,
    // which has only a size and offset, while an armed part has a kind, variant, hit points, score
    // and held flag.
    return {false, kind, variant, dx, dy, hitPoints, score, 0, 0, held};
}
constexpr EnemyPartEntry Zone(int32_t width, int32_t height, int32_t dx, int32_t dy) {
    return {true, 0, 0, dx, dy, 0, 0, width, height, false};
}

struct TypeEntry {
    EnemyType Type;
    EnemyTypeRow Row;
};

using B = EnemyBehaviour;

// A type's row: its range's, with its sprite, hit box, first frame, frame limit and behaviour.
constexpr TypeEntry Row(EnemyType type, B behaviour, int32_t w, int32_t h, int32_t hw, int32_t hh,
                        int32_t start = 0, int32_t limit = 0) {
    // Starting from the range row keeps that range's flags, such as wall-bound or boss timer,
    // unless a wrapper below changes them.
    EnemyTypeRow row = RangeOf(type);
    row.Behaviour = behaviour;
    row.Width = w;
    row.Height = h;
    row.HitWidth = hw;
    row.HitHeight = hh;
    row.Start = start;
    row.Limit = limit;
    return {type, row};
}

template <class... P>
constexpr TypeEntry WithParts(TypeEntry entry, int32_t partCount, P... parts) {
    // PartCountAtSpawn counts every entry listed, all of which SpawnEnemy creates, while PartCount
    // is stored on the enemy as given; in every row of kTypes it equals the number of Armed
    // entries, so the armoured rover lists four entries but counts three.
    entry.Row.Parts = {parts...};
    entry.Row.PartCountAtSpawn = sizeof...(P);
    entry.Row.PartCount = partCount;
    return entry;
}

// Seconds for the boss timer that SpawnEnemy starts when the row's StartsBossTimer is set.
constexpr TypeEntry WithTime(TypeEntry entry, int32_t seconds) {
    entry.Row.BossSeconds = seconds;
    return entry;
}

// These set or clear one flag after Row, overriding whatever the range row gave.
constexpr TypeEntry NoBossTimer(TypeEntry entry) {
    entry.Row.StartsBossTimer = false;
    return entry;
}
constexpr TypeEntry LetsStageGoOn(TypeEntry entry) {
    entry.Row.DeathLetsStageGoOn = true;
    return entry;
}
constexpr TypeEntry SpeedsStars(TypeEntry entry) {
    entry.Row.DeathSpeedsStars = true;
    return entry;
}

// Entry order does not matter for lookup, since MakeIndex places each entry by its type number;
// each type must be below kIndexed and the table must stay under 128 entries, as the index holds
// int8_t.
constexpr TypeEntry kTypes[] = {
    Row(kEnemyDiver, B::kSmallFlier, 48, 48, 34, 46, 3, 6),
    Row(kEnemyCircler, B::kSmallFlier, 48, 48, 40, 40, 90, 0),
    Row(kEnemyDasher, B::kSmallFlier, 48, 48, 40, 48, 90, 0),
    Row(kEnemyWeaver, B::kSmallFlier, 48, 48, 36, 44, 0, 17),
    Row(kEnemyWanderer, B::kSmallFlier, 48, 48, 42, 42, 0, 17),
    Row(kEnemySatellite, B::kSmallFlier, 48, 48, 38, 42, 0, 8),
    Row(kEnemySpinner, B::kSmallFlier, 48, 48, 38, 38, 0, 17),
    Row(kEnemyDrifter, B::kSmallFlier, 48, 48, 38, 38, 0, 17),
    Row(kEnemyTracker, B::kSmallFlier, 48, 48, 40, 40, 0, 17),
    Row(kEnemyCurvingGunner, B::kSmallFlier, 48, 48, 40, 40),
    Row(kEnemyUTurner, B::kSmallFlier, 48, 48, 38, 38),
    Row(kEnemyOpener, B::kSmallFlier, 48, 48, 42, 42, 0, 17),
    Row(kEnemyHoverer, B::kNone, 48, 48, 40, 40, 3, 6),
    Row(kEnemySideRunner, B::kSmallFlier, 48, 48, 40, 40),
    Row(kEnemySideBraker, B::kSmallFlier, 64, 64, 56, 64, 3, 6),
    Row(kEnemyTumbler, B::kSmallFlier, 64, 64, 48, 64, 0, 17),
    Row(kEnemyFormationLeader, B::kSmallFlier, 64, 64, 48, 64, 3, 6),
    Row(kEnemyRisingHunter, B::kSmallFlier, 64, 64, 48, 48, 3, 6),
    Row(kEnemyMarker, B::kNone, 0, 0, 0, 0),
    Row(kEnemyGlider, B::kNone, 64, 64, 48, 48),
    Row(kEnemyWallGun, B::kNone, 80, 80, 72, 72, 90, 0),
    Row(kEnemyBeamTank, B::kWallFamily, 80, 80, 72, 72, 90, 0),
    WithParts(Row(kEnemyShellBase, B::kWallFamily, 80, 80, 72, 72), 1,
              Armed(kPartShellBaseTurret, 0, 0, 0, 16, 400)),
    WithParts(Row(kEnemyTwinColumnTank, B::kWallFamily, 80, 80, 72, 72), 1,
              Armed(kPartTwinColumnTurret, 0, 0, 0, 55, 400)),
    WithParts(Row(kEnemyQuadBase, B::kWallFamily, 80, 80, 72, 72), 1,
              Armed(kPartQuadBaseTurret, 0, 0, 0, 16, 400)),
    Row(kEnemyWallHatch, B::kNone, 80, 80, 72, 72),
    Row(kEnemySideGun, B::kWallFamily, 80, 80, 72, 72),
    Row(kEnemyBeamTurret, B::kWallFamily, 80, 80, 72, 72, 90, 0),
    Row(kEnemySeeker, B::kSmallFlier, 32, 32, 24, 24, 90, 0),
    WithParts(Row(kEnemyGunship, B::kMidSizeCraft, 96, 128, 40, 96, 1, 2), 0, Zone(16, 88, -34, 0),
              Zone(16, 88, 34, 0)),
    WithParts(Row(kEnemyHeavyGunship, B::kMidSizeCraft, 96, 128, 56, 92, 1, 2), 0,
              Zone(16, 56, -42, 0), Zone(16, 56, 41, 0)),
    WithParts(Row(kEnemyBeamGunship, B::kMidSizeCraft, 96, 128, 56, 96, 1, 2), 0,
              Zone(88, 32, 0, -32)),
    WithParts(Row(kEnemyTurretCarrier, B::kMidSizeCraft, 96, 128, 40, 40), 2,
              Armed(kPartTwinTurret, 0, -14, 32, 15, 400, true),
              Armed(kPartTwinTurret, 1, 13, 32, 15, 400, true)),
    WithParts(Row(kEnemyArmouredRover, B::kMidSizeCraft, 96, 128, 0, 0), 3,
              Armed(kPartRoverHolder, 0, 0, 32, 60, 800),
              Armed(kPartTwinTurret, 1, -19, -22, 30, 400, true),
              Armed(kPartTwinTurret, 0, 19, -22, 30, 400, true), Zone(40, 56, 0, -29)),
    Row(kEnemyEmptyHull, B::kNone, 0, 0, 0, 0),
    Row(kEnemyTwinMuzzleCraft, B::kMidSizeCraft, 96, 96, 64, 48, 3, 6),
    Row(kEnemyRingCruiser, B::kMidSizeCraft, 96, 96, 40, 40, 3, 6),
    Row(kEnemyCurvingCraft, B::kMidSizeCraft, 96, 96, 42, 42, 3, 6),
    WithParts(Row(kEnemyOpeningPod, B::kMidSizeCraft, 96, 128, 64, 96), 2,
              Armed(kPartLeftArm, 0, -22, 6, 60, 400), Armed(kPartRightArm, 0, 22, 6, 60, 400)),
    Row(kEnemySlab, B::kWallFamily, 256, 180, 160, 80),
    WithParts(Row(kEnemyRisingCarrier, B::kMidSizeCraft, 160, 192, 64, 176), 0,
              Zone(144, 48, 0, 0)),
    WithParts(Row(kEnemyRisingGunship, B::kMidSizeCraft, 192, 192, 96, 192), 0,
              Zone(176, 64, 0, 0)),
    WithParts(Row(kEnemyBeamCruiser, B::kMidSizeCraft, 128, 232, 48, 144), 0,
              Zone(112, 48, 0, -64)),
    LetsStageGoOn(WithParts(Row(kEnemyMidBoss, B::kPhaseEnemy, 320, 160, 112, 96), 0,
                            Zone(80, 80, -101, 0), Zone(80, 80, 101, 0))),
    Row(kEnemyBlockhouse, B::kNone, 160, 160, 80, 80),
    Row(kEnemyRingTower, B::kWallFamily, 80, 160, 80, 160),
    // Its turret and zones come later, from itself.
    Row(kEnemyFortress, B::kWallFamily, 100, 160, 32, 160),
    Row(kEnemyFallingBlock, B::kWallFamily, 80, 80, 64, 64),
    WithTime(WithParts(Row(kEnemyStage1Boss, B::kStage1Boss, 144, 192, 44, 160), 2,
                       Zone(128, 32, 0, -36), Armed(kPartCannon, 2, -35, 8, 60, 400),
                       Armed(kPartCannon, 3, 32, 7, 60, 400)),
             81),
    WithTime(WithParts(Row(kEnemyStage2Boss, B::kStage2Boss, 144, 192, 64, 160), 2,
                       Armed(kPartTwinTurret, 0, 34, 29, 150, 600, true),
                       Armed(kPartTwinTurret, 1, -34, 29, 150, 600, true)),
             141),
    WithTime(WithParts(Row(kEnemyStage3Boss, B::kStage3Boss, 216, 256, 32, 44), 4,
                       Armed(kPartCannon, 4, -73, -62, 100, 800, true),
                       Armed(kPartCannon, 5, 72, -62, 100, 800, true),
                       Armed(kPartTwinTurret, 1, -47, -12, 100, 800, true),
                       Armed(kPartTwinTurret, 0, 46, -11, 100, 800, true)),
             201),
    SpeedsStars(WithTime(Row(kEnemyFinalBoss, B::kFinalBoss, 384, 352, 64, 160), 301)),
    Row(kEnemyBossMarker, B::kNone, 0, 0, 0, 0),
    NoBossTimer(Row(kEnemyHarasser, B::kPhaseEnemy, 80, 80, 36, 36, 3, 6)),
    Row(kEnemyBossShadow, B::kNone, 0, 0, 0, 0),
    Row(kEnemySmallRock, B::kNone, 32, 32, 28, 28, 0, 7),
    Row(kEnemyLargeRock, B::kNone, 64, 64, 56, 56, 0, 7),
    WithParts(Row(kEnemyCarrierHulk, B::kNone, 192, 400, 50, 150), 0, Zone(64, 64, 0, 126),
              Zone(50, 192, 0, 0), Zone(96, 88, 0, -133)),
    WithParts(Row(kEnemySideCruiser, B::kMidSizeCraft, 160, 240, 32, 64), 0, Zone(44, 64, 0, 61),
              Zone(32, 64, 0, 0), Zone(96, 72, 0, -76)),
};

// Type numbers 0..kIndexed-1 look their row up here; -1: no row of their own.
constexpr int32_t kIndexed = 500;
// Every slot starts at -1 and each kTypes entry writes its position at its type number, so a
// repeated type keeps the later position; built once at compile time into kIndex.
constexpr std::array<int8_t, kIndexed> MakeIndex() {
    std::array<int8_t, kIndexed> index{};
    index.fill(-1);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTypes)); ++i)
        index[static_cast<size_t>(kTypes[i].Type)] = static_cast<int8_t>(i);
    return index;
}
constexpr std::array<int8_t, kIndexed> kIndex = MakeIndex();

} // namespace

// Types 0..499 with their own row take one array read; anything else, such as a type 310 without a
// row or type 600, falls back to its range's row through RangeOf.
const EnemyTypeRow& EnemyTypeOf(int32_t type) {
    if (type >= 0 && type < kIndexed) {
        const int8_t i = kIndex[static_cast<size_t>(type)];
        if (i >= 0) return kTypes[i].Row;
    }
    return RangeOf(type);
}

void SpawnEnemy(const EnemySpawn& spawn) {
    const int32_t type = spawn.Type;
    const float x = spawn.X;
    const float y = spawn.Y;
    const int32_t i = Enemies.Acquire([](const Enemy& e) { return e.State != kEnemyFree; });
    // With no slot found nothing is spawned and no part is created.
    if (i < 0) return;

    const EnemyTypeRow& row = EnemyTypeOf(type);
    // Parts first: they only need the slot index, and a full part pool leaves -1 in the slot.
    std::array<int32_t, 16> slots;
    slots.fill(-1);
    // Each part is placed at the spawn point plus its offset and given slot i as owner; entries of
    // slots past PartCountAtSpawn stay -1.
    for (int32_t p = 0; p < row.PartCountAtSpawn; ++p) {
        const EnemyPartEntry& s = row.Parts[p];
        const float px = x + static_cast<float>(s.Dx);
        const float py = y + static_cast<float>(s.Dy);
        slots[p] = s.Zone ? CreateEnemyPart({.HitZone = 1,
                                             .X = px,
                                             .Y = py,
                                             .Owner = i,
                                             .HitWidth = static_cast<float>(s.Width),
                                             .HitHeight = static_cast<float>(s.Height)})
                          : CreateEnemyPart({.Kind = s.Kind,
                                             .Variant = s.Variant,
                                             .X = px,
                                             .Y = py,
                                             .Owner = i,
                                             .HitPoints = s.HitPoints,
                                             .ScoreValue = s.Score,
                                             .Held = s.Held ? 1 : 0});
    }

    Enemy& e = Enemies[i];
    e.InUse = kTrue;
    e.Type = type;
    e.Param = spawn.Param;
    // The spawn's Shielded request sets the state, but a wall row forces shielded whatever was
    // asked.
    e.State = spawn.Shielded != 0 ? kEnemyShielded : kEnemyVulnerable;
    if (row.Wall) e.State = kEnemyShielded;
    e.WallBound = row.WallBound ? kTrue : 0;
    // Ranges marked hard pass the spawn's hit points through HitPointsForDifficulty; the others,
    // such as the 300 and 400 ranges and the walls, store them unchanged.
    e.HitPoints = row.HardHitPoints ? HitPointsForDifficulty(spawn.HitPoints) : spawn.HitPoints;
    e.ScoreValue = spawn.ScoreValue;
    e.X = x;
    e.Y = y;
    e.Width = row.Width;
    e.Height = row.Height;
    e.HitWidth = row.HitWidth;
    e.HitHeight = row.HitHeight;
    // Facing and Frame both start at the row's first frame, and MaxFrame is the row's limit, zero
    // when Row was not given one.
    e.Facing = row.Start;
    e.Frame = row.Start;
    e.MaxFrame = row.Limit;
    e.Speed = 0;
    e.VX = 0;
    e.VY = 0;
    e.SpawnFrame = FrameCounter;
    e.DeathFrame = 0;
    e.RemoveOffscreen = spawn.RemoveOffscreen;
    e.PartCount = row.PartCount;
    // Work is cleared before the one optional preset, so a WorkIndex outside 0..15, such as -1,
    // leaves all sixteen values at zero.
    e.Work.fill(0);
    e.PartSlots = slots;
    if (spawn.WorkIndex >= 0 && spawn.WorkIndex < 16) e.Work[spawn.WorkIndex] = spawn.WorkValue;

    // The timer's full strength is the hit points after scaling; a later boss spawn overwrites the
    // index, seconds and start frame.
    if (row.StartsBossTimer) {
        BossTimer.Shown = kTrue;
        BossTimer.FullStrength = e.HitPoints;
        BossTimer.BossIndex = i;
        BossTimer.SecondsLeft = row.BossSeconds;
        BossTimer.StartFrame = FrameCounter;
    }
}
