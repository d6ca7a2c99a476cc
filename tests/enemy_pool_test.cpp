/*
 * Tests the enemy pool. SpawnEnemy takes the lowest free record, counting dying records as taken.
 * It overwrites that record whole and fills in type-table sizes, states and parts, raises hit
 * points on hard, and starts the boss timer. UpdateEnemies then walks the records in index order,
 * testing off-screen removal before it moves each one and running behaviours that may spawn more
 * enemies. The tests set globals such as Enemies, EnemyParts, FrameCounter, Difficulty and
 * WallScrollSpeed directly before each call. Snapshots from RandomStateForTest prove that a given
 * path draws no random numbers.
 */
#include "fixture.h"

#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "enemies/part_kinds.h"
#include "enemies/parts.h"
#include "enemies/small_flier_slots.h"
#include "persist/config.h"
#include "player/collisions.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "render/effects.h"

#include <cmath>

namespace {

// Fixture whose helpers keep spawn calls short: only type and position usually matter, and each
// enemy is worth 100 points.
class EnemyPoolTest : public GameTest {
  protected:
    static void Spawn(int32_t type, float x = 320, float y = 100, int32_t hitPoints = 10,
                      int16_t shielded = 0, int16_t removeOffscreen = 0) {
        SpawnEnemy({.Type = type,
                    .X = x,
                    .Y = y,
                    .HitPoints = hitPoints,
                    .ScoreValue = 100,
                    .Shielded = shielded,
                    .RemoveOffscreen = removeOffscreen});
    }
    // Frees by index so tests can punch holes in the pool at known slots.
    static void Free(int32_t i) { FreeEnemy(Enemies[i]); }
};

TEST_F(EnemyPoolTest, NewEnemyTakesTheLowestFreeSlot) {
    // Fills slots 0 to 9, giving each enemy a distinct x so the records can be told apart.
    for (int32_t i = 0; i < 10; ++i)
        Spawn(0, static_cast<float>(i));
    Free(4);
    Enemies[7].State = kEnemyDying; // dying records still hold their slot
    // The spawn records this frame, checked below as SpawnFrame 33.
    FrameCounter = 33;
    SpawnEnemy({.Type = kEnemyWeaver,
                .Param = 5,
                .X = 11,
                .Y = 22,
                .HitPoints = 7,
                .ScoreValue = 300,
                .RemoveOffscreen = -1});

    // Ten spawned, one freed and one added gives 10 again; slot 7, though dying, still counts.
    EXPECT_EQ(Enemies.live, 10);
    const Enemy& e = Enemies[4];
    EXPECT_EQ(e.InUse, -1);
    EXPECT_EQ(e.Type, 3);
    EXPECT_EQ(e.Param, 5);
    EXPECT_EQ(e.State, kEnemyVulnerable);
    EXPECT_EQ(e.X, 11.0f);
    EXPECT_EQ(e.Y, 22.0f);
    EXPECT_EQ(e.HitPoints, 7);
    EXPECT_EQ(e.ScoreValue, 300);
    EXPECT_EQ(e.RemoveOffscreen, -1);
    EXPECT_EQ(e.SpawnFrame, 33);
    // Width, hit box and MaxFrame come from the weaver's type entry, since the spawn call gives
    // none of them.
    EXPECT_EQ(e.Width, 48);
    EXPECT_EQ(e.HitWidth, 36);
    EXPECT_EQ(e.HitHeight, 44);
    EXPECT_EQ(e.MaxFrame, 17);
    // With slot 4 refilled and slot 7 still dying, the next free record is slot 10.
    SpawnEnemy({.Type = kEnemyWeaver, .X = 0, .Y = 0, .HitPoints = 1, .ScoreValue = 1});
    EXPECT_EQ(Enemies[10].Type, 3);
}

TEST_F(EnemyPoolTest, ReusedRecordIsOverwrittenWhole) {
    Spawn(17);
    Enemy& old = Enemies[0];
    // Dirties fields that the next spawn does not set, so the test can show they are reset rather
    // than left over.
    old.VX = 5;
    old.Speed = 3;
    old.Work.fill(9);
    old.PartSlots.fill(4);
    old.DeathFrame = 77;
    old.Facing = 123;
    Free(0);

    SpawnEnemy({.Type = kEnemySatellite,
                .X = 1,
                .Y = 2,
                .HitPoints = 10,
                .ScoreValue = 400,
                .WorkValue = 7,
                .WorkIndex = 15});
    const Enemy& e = Enemies[0];
    EXPECT_EQ(e.VX, 0.0f);
    EXPECT_EQ(e.Speed, 0.0f);
    EXPECT_EQ(e.DeathFrame, 0);
    EXPECT_EQ(e.Facing, 0);
    EXPECT_EQ(e.Frame, 0);
    // Work slots 0 to 14 must read zero; only the shared work slot receives WorkValue.
    for (int32_t k = 0; k < 15; ++k)
        EXPECT_EQ(e.Work[k], 0) << k;
    EXPECT_EQ(e.Work[kSharedWorkSlot], 7);
    // A satellite has no parts, so every slot reads -1, which is the "no part" mark.
    for (int32_t slot : e.PartSlots)
        EXPECT_EQ(slot, -1);
}

TEST_F(EnemyPoolTest, FullPoolDropsTheSpawnSilently) {
    // Fills all 64 records, so the next spawn has nowhere to go.
    for (int32_t i = 0; i < 64; ++i)
        Spawn(0, static_cast<float>(i));
    // A dropped spawn must leave the random state untouched, so it must not draw.
    const uint64_t random = RandomStateForTest();
    Spawn(200, 1, 1);
    EXPECT_EQ(Enemies.live, 64);
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(Enemies[i].Type, 0);
    EXPECT_EQ(BossTimer.Shown, 0) << "a boss that was never made starts no timer";
    EXPECT_EQ(RandomStateForTest(), random);

    // A live count that says full wins even over a free record.
    Free(9);
    // Slot 9 is free, but the live count is pushed back to 64, so the spawn below is refused. This
    // shows that the full check reads the count, not the records.
    ++Enemies.live;
    Spawn(1);
    EXPECT_EQ(Enemies[9].Type, 0);
    EXPECT_EQ(Enemies[9].State, kEnemyFree);
}

TEST_F(EnemyPoolTest, HardRaisesHitPointsByAQuarterRoundedHalfToEven) {
    struct Case {
        int32_t type, given, expected;
    };
    // Each case is {type, given, expected}. On hard, 10 × 1.25 = 12.5 rounds to 12 and 6 × 1.25 =
    // 7.5 rounds to 8, both halves going to even; 30 gives 37.5, rounded to 38; 25 gives 31.25,
    // rounded to 31. Types 300 and 401 keep their 10, so the raise depends on type.
    const Case cases[] = {{0, 10, 12}, {0, 30, 38},  {0, 25, 31},   {200, 500, 625},
                          {299, 2, 2}, {0, 6, 8},    {300, 10, 10}, {401, 10, 10},
                          {912, 1, 1}, {150, 25, 31}};
    Difficulty = 2;
    for (const Case& c : cases) {
        // Clearing before each case puts the spawn at index 0.
        Enemies.Clear();
        Spawn(c.type, 0, 0, c.given);
        EXPECT_EQ(Enemies[0].HitPoints, c.expected) << "type " << c.type << ", " << c.given;
    }
    // Difficulty 1 leaves the given 25 unchanged.
    Difficulty = 1;
    Enemies.Clear();
    Spawn(0, 0, 0, 25);
    EXPECT_EQ(Enemies[0].HitPoints, 25);
}

TEST_F(EnemyPoolTest, TypeDecidesStateWallBindingAndSize) {
    struct Case {
        int32_t type;
        int16_t shielded;
        int32_t state;
        int16_t wallBound;
        int32_t width, height, hitWidth, hitHeight, start, limit;
    };
    // Each row is type, Shielded, expected State, WallBound, Width, Height, HitWidth, HitHeight,
    // the start value for both Facing and Frame, then MaxFrame. A nonzero Shielded gives state 3,
    // and so do types 912 and 1000 without it; rows with all-zero sizes are types that get no
    // size.
    const Case cases[] = {
        {0, 0, 2, 0, 48, 48, 34, 46, 3, 6},      {1, -1, 3, 0, 48, 48, 40, 40, 90, 0},
        {50, 0, 2, -1, 80, 80, 72, 72, 90, 0},   {98, 0, 2, -1, 0, 0, 0, 0, 0, 0},
        {99, 0, 2, 0, 32, 32, 24, 24, 90, 0},    {149, 0, 2, 0, 320, 160, 112, 96, 0, 0},
        {150, 0, 2, -1, 160, 160, 80, 80, 0, 0}, {249, 0, 2, 0, 0, 0, 0, 0, 0, 0},
        {250, 0, 2, -1, 0, 0, 0, 0, 0, 0},       {299, 0, 2, -1, 0, 0, 0, 0, 0, 0},
        {205, 0, 2, 0, 80, 80, 36, 36, 3, 6},    {120, 0, 2, 0, 0, 0, 0, 0, 0, 0},
        {912, 0, 3, 0, 640, 480, 0, 0, 0, 0},    {1000, 0, 3, 0, 0, 0, 0, 0, 0, 0},
        {114, 1, 3, 0, 256, 180, 160, 80, 0, 0}, // any nonzero value shields
        {301, -1, 3, 0, 64, 64, 56, 56, 0, 7},
    };
    for (const Case& c : cases) {
        Enemies.Clear();
        SpawnEnemy({.Type = c.type,
                    .X = 0,
                    .Y = 0,
                    .HitPoints = 1,
                    .ScoreValue = 1,
                    .Shielded = c.shielded});
        const Enemy& e = Enemies[0];
        SCOPED_TRACE(c.type);
        EXPECT_EQ(e.State, c.state);
        EXPECT_EQ(e.WallBound, c.wallBound);
        EXPECT_EQ(e.Width, c.width);
        EXPECT_EQ(e.Height, c.height);
        EXPECT_EQ(e.HitWidth, c.hitWidth);
        EXPECT_EQ(e.HitHeight, c.hitHeight);
        // Facing and Frame start from the same table value, for example 3 for type 0 and 90 for
        // type 1.
        EXPECT_EQ(e.Facing, c.start);
        EXPECT_EQ(e.Frame, c.start);
        EXPECT_EQ(e.MaxFrame, c.limit);
    }
}

TEST_F(EnemyPoolTest, PartsAreCreatedInTableOrderWithTheirSlots) {
    // The Spawn(0) at index 0 is there so that Owner below must read 1, proving parts record their
    // owner's index.
    Spawn(0); // index 0, so the craft below is index 1 and owns its parts as such
    SpawnEnemy(
        {.Type = kEnemyArmouredRover, .X = 320, .Y = 100, .HitPoints = 80, .ScoreValue = 1600});
    const Enemy& craft = Enemies[1];
    // Three armed parts are counted, but four part records exist: the fourth, with zone 1 and no
    // hit points or score, is a hit zone only.
    EXPECT_EQ(craft.PartCount, 3);
    EXPECT_EQ(EnemyParts.live, 4);
    const std::array<int32_t, 16> expected{0,  1,  2,  3,  -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(craft.PartSlots, expected);
    struct Want {
        int32_t zone, kind, variant;
        float x, y;
        int32_t hitPoints, score, held;
    };
    // Positions are offsets from the craft at (320, 100): the holder at +32 down, the twin turrets
    // 19 to either side and 22 up, and the zone 29 up. The left turret has variant 1 and the right
    // has variant 0.
    const Want want[] = {{0, kPartRoverHolder, 0, 320, 132, 60, 800, 0},
                         {0, kPartTwinTurret, 1, 301, 78, 30, 400, 1},
                         {0, kPartTwinTurret, 0, 339, 78, 30, 400, 1},
                         {1, 0, 0, 320, 71, 0, 0, 0}};
    for (int32_t k = 0; k < 4; ++k) {
        const EnemyPart& p = EnemyParts[craft.PartSlots[k]];
        SCOPED_TRACE(k);
        EXPECT_EQ(p.Owner, 1);
        EXPECT_EQ(p.HitZone, want[k].zone);
        EXPECT_EQ(p.Kind, want[k].kind);
        EXPECT_EQ(p.Variant, want[k].variant);
        EXPECT_EQ(p.X, want[k].x);
        EXPECT_EQ(p.Y, want[k].y);
        EXPECT_EQ(p.HitPoints, want[k].hitPoints);
        EXPECT_EQ(p.ScoreValue, want[k].score);
        EXPECT_EQ(p.Held, want[k].held);
    }
    // The zone part's hit box comes from the table as well.
    EXPECT_EQ(EnemyParts[3].HitWidth, 40);
    EXPECT_EQ(EnemyParts[3].HitHeight, 56);

    // Zones only: no armed parts to count.
    SpawnEnemy(
        {.Type = kEnemyCarrierHulk, .X = 320, .Y = 100, .HitPoints = 80, .ScoreValue = 1600});
    // The hulk's parts continue in the part pool from slot 4, so its third one lands at 6. It has
    // zones only, so PartCount stays 0.
    EXPECT_EQ(Enemies[2].PartCount, 0);
    EXPECT_EQ(Enemies[2].PartSlots[2], 6);
}

TEST_F(EnemyPoolTest, FullPartPoolLeavesEmptySlotsButKeepsTheCount) {
    // Fills part slots 0 to 29 with parts owned by index 63, so the boss below finds only two
    // free.
    for (int32_t k = 0; k < 30; ++k)
        CreateEnemyPart({.HitZone = 1, .X = 0, .Y = 0, .Owner = 63, .HitWidth = 8, .HitHeight = 8});
    SpawnEnemy(
        {.Type = kEnemyStage3Boss, .X = 320, .Y = -96, .HitPoints = 500, .ScoreValue = 5000});
    // Only two more parts fit. The remaining slots stay -1 while PartCount still reports the
    // table's 4, and the boss itself is still made.
    EXPECT_EQ(Enemies[0].PartSlots[0], 30);
    EXPECT_EQ(Enemies[0].PartSlots[1], 31);
    EXPECT_EQ(Enemies[0].PartSlots[2], -1);
    EXPECT_EQ(Enemies[0].PartSlots[3], -1);
    EXPECT_EQ(Enemies[0].PartCount, 4);
    EXPECT_EQ(Enemies.live, 1);
}

TEST_F(EnemyPoolTest, BossSpawnStartsTheTimeLimit) {
    // StartFrame is read from the frame counter at the moment of the spawn.
    FrameCounter = 500;
    Spawn(0);
    SpawnEnemy({.Type = kEnemyStage2Boss,
                .X = 320,
                .Y = -96,
                .HitPoints = 400,
                .ScoreValue = 5000,
                .Shielded = -1});
    EXPECT_EQ(Enemies[1].State, kEnemyShielded);
    // A boss spawn shows the timer and points it at the boss's index, with its own time limit and
    // its spawn hit points as full strength.
    EXPECT_EQ(BossTimer.Shown, -1);
    EXPECT_EQ(BossTimer.BossIndex, 1);
    EXPECT_EQ(BossTimer.SecondsLeft, 141);
    EXPECT_EQ(BossTimer.FullStrength, 400);
    EXPECT_EQ(BossTimer.StartFrame, 500);

    // A second boss takes the timer over; HARD's raised hit points are its full strength.
    Difficulty = 2;
    FrameCounter = 510;
    SpawnEnemy({.Type = kEnemyFinalBoss, .X = 320, .Y = -96, .HitPoints = 500, .ScoreValue = 5000});
    EXPECT_EQ(BossTimer.BossIndex, 2);
    EXPECT_EQ(BossTimer.SecondsLeft, 301);
    // 500 × 1.25 on hard gives 625, and the timer stores that raised value.
    EXPECT_EQ(BossTimer.FullStrength, 625);
    EXPECT_EQ(BossTimer.StartFrame, 510);

    // The stage-4 harasser has no time limit.
    SpawnEnemy({.Type = kEnemyHarasser,
                .X = 320,
                .Y = -96,
                .HitPoints = 500,
                .ScoreValue = 5000,
                .Shielded = -1});
    // BossIndex still names the final boss, so the harasser left the timer alone.
    EXPECT_EQ(BossTimer.BossIndex, 2);
}

} // namespace

namespace {

class EnemyPassTest : public GameTest {
  protected:
    // Advances FrameCounter after each pass, so behaviours that count frames see time move as in
    // play.
    static void RunFrames(int32_t n) {
        for (int32_t k = 0; k < n; ++k) {
            UpdateEnemies();
            ++FrameCounter;
        }
    }
};

TEST_F(EnemyPassTest, OffScreenTestIsStrictAndUsesLastFramesPosition) {
    struct Case {
        float x, y;
        bool removed;
    };
    // Type 12 is 48 x 48 and has no behaviour.
    const Case cases[] = {
        {-48, 100, false}, {-48.5f, 100, true}, {688, 100, false}, {688.5f, 100, true},
        {100, -48, false}, {100, -48.5f, true}, {100, 528, false}, {100, 528.5f, true},
        {-48, -48, false}, {689, 529, true},
    };
    for (const Case& c : cases) {
        Enemies.Clear();
        SpawnEnemy({.Type = kEnemyHoverer,
                    .X = c.x,
                    .Y = c.y,
                    .HitPoints = 1,
                    .ScoreValue = 1,
                    .RemoveOffscreen = -1});
        UpdateEnemies();
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(Enemies.live, c.removed ? 0 : 1);
        // InUse reads -1 for a live record and 0 once freed.
        EXPECT_EQ(Enemies[0].InUse, c.removed ? 0 : -1);
        EXPECT_EQ(Enemies[0].State, c.removed ? kEnemyFree : kEnemyVulnerable);
    }

    // Without the flag an enemy may wander anywhere.
    Enemies.Clear();
    // Far off screen, but RemoveOffscreen is unset, so the enemy stays.
    SpawnEnemy({.Type = kEnemyHoverer, .X = -1000, .Y = 5000, .HitPoints = 1, .ScoreValue = 1});
    UpdateEnemies();
    EXPECT_EQ(Enemies.live, 1);

    // The test sees where the enemy stood before this frame's move: out by this move, it goes
    // on the next frame.
    Enemies.Clear();
    SpawnEnemy({.Type = kEnemyHoverer,
                .X = -48,
                .Y = 100,
                .HitPoints = 1,
                .ScoreValue = 1,
                .RemoveOffscreen = -1});
    Enemies[0].VX = -1;
    UpdateEnemies();
    // The first pass tests x = -48, which stays, and then moves to -49.
    EXPECT_EQ(Enemies[0].X, -49.0f);
    EXPECT_EQ(Enemies.live, 1);
    UpdateEnemies();
    // The second pass tests -49 and frees the enemy before moving it, so X stays -49.
    EXPECT_EQ(Enemies.live, 0);
    EXPECT_EQ(Enemies[0].X, -49.0f);
}

TEST_F(EnemyPassTest, RemovalOffScreenTakesThePartsQuietly) {
    // At y 700 this gunship is off screen and flagged for removal on the first pass.
    SpawnEnemy({.Type = kEnemyGunship,
                .X = 320,
                .Y = 700,
                .HitPoints = 30,
                .ScoreValue = 600,
                .RemoveOffscreen = -1});
    SpawnEnemy({.Type = kEnemyOpeningPod,
                .X = 320,
                .Y = 300,
                .HitPoints = 30,
                .ScoreValue = 600}); // stays, and so do its parts
    ASSERT_EQ(EnemyParts.live, 4);
    const uint64_t random = RandomStateForTest();
    UpdateEnemies();
    EXPECT_EQ(Enemies.live, 1);
    // The gunship's two parts, in slots 0 and 1, are freed with it.
    EXPECT_EQ(EnemyParts.live, 2);
    EXPECT_EQ(EnemyParts[0].InUse, 0);
    EXPECT_EQ(EnemyParts[1].InUse, 0);
    EXPECT_EQ(Enemies[1].PartCount, 2);
    // An off-screen removal makes no effects or explosions and draws no random numbers, unlike a
    // kill.
    EXPECT_EQ(Effects.live + Explosions.live, 0);
    EXPECT_EQ(RandomStateForTest(), random);
    EXPECT_EQ(Enemies[0].PartSlots[0], 0) << "a freed record keeps its slots";
}

TEST_F(EnemyPassTest, PassMovesActiveEnemiesByVelocityAndWallScroll) {
    // A wall-bound enemy also moves by the wall scroll, here 2 down per frame.
    WallScrollSpeed = 2;
    NextWall = -1;
    SpawnEnemy({.Type = kEnemyHoverer,
                .X = 100,
                .Y = 100,
                .HitPoints = 1,
                .ScoreValue = 1}); // free flier, no behaviour
    SpawnEnemy({.Type = kEnemyWallGun,
                .X = 200,
                .Y = 100,
                .HitPoints = 1,
                .ScoreValue = 1,
                .Shielded = -1}); // wall-bound, shielded
    SpawnEnemy({.Type = kEnemyHoverer,
                .X = 300,
                .Y = 100,
                .HitPoints = 1,
                .ScoreValue = 1}); // dying: left alone
    SpawnEnemy({.Type = kEnemyWall + 1,
                .Param = 5,
                .X = 320,
                .Y = 100,
                .HitPoints = 1,
                .ScoreValue = 1}); // a wall moves only itself
    for (int32_t i = 0; i < 4; ++i) {
        Enemies[i].VX = 1.5f;
        Enemies[i].VY = -3;
    }
    Enemies[2].State = kEnemyDying;
    UpdateEnemies();
    // Free flier: 100 + 1.5 = 101.5 and 100 − 3 = 97.
    EXPECT_EQ(Enemies[0].X, 101.5f);
    EXPECT_EQ(Enemies[0].Y, 97.0f);
    // Wall-bound: y is 100 − 3 + 2 = 99, velocity plus scroll.
    EXPECT_EQ(Enemies[1].X, 201.5f);
    EXPECT_EQ(Enemies[1].Y, 99.0f);
    // The dying enemy is skipped, and the wall ignores the velocity set on it.
    EXPECT_EQ(Enemies[2].X, 300.0f);
    EXPECT_EQ(Enemies[3].X, 320.0f);
    EXPECT_EQ(Enemies[3].Y, 100.0f);

    // A pass whose live count says empty does nothing.
    Enemies.live = 0;
    UpdateEnemies();
    EXPECT_EQ(Enemies[0].X, 101.5f);
}

TEST_F(EnemyPassTest, TypesWithoutBehaviourKeepTheirVelocity) {
    WallScrollSpeed = 1;
    // Each of these types has no behaviour, so only velocity and, for wall-bound types, the scroll
    // of 1 change its position.
    for (int32_t type : {12, 18, 19, 50, 55, 105, 150, 204, 206, 300, 301, 400, 120, 499}) {
        Enemies.Clear();
        SpawnEnemy({.Type = type, .X = 300, .Y = 200, .HitPoints = 1, .ScoreValue = 1});
        Enemies[0].VX = 1;
        Enemies[0].VY = 2;
        const uint64_t random = RandomStateForTest();
        UpdateEnemies();
        SCOPED_TRACE(type);
        // Reads the type table, so the expected y includes the scroll only where the type is
        // wall-bound.
        const float scroll = EnemyTypeOf(type).WallBound ? 1.0f : 0.0f;
        EXPECT_EQ(Enemies[0].X, 301.0f);
        EXPECT_EQ(Enemies[0].Y, 202.0f + scroll);
        EXPECT_EQ(Enemies[0].VX, 1.0f);
        EXPECT_EQ(Enemies[0].VY, 2.0f);
        EXPECT_EQ(RandomStateForTest(), random);
    }
}

TEST_F(EnemyPassTest, SatelliteBelowItsLeaderMissesItsFirstFrameSetUp) {
    for (int32_t i = 0; i < 10; ++i)
        SpawnEnemy({.Type = kEnemyHoverer, .X = 0, .Y = 0, .HitPoints = 1, .ScoreValue = 1});
    SpawnEnemy({.Type = kEnemyFormationLeader,
                .X = 320,
                .Y = 100,
                .HitPoints = 10,
                .ScoreValue = 400}); // leader at index 10
    // Opens slot 3 below the leader, so one satellite lands there and the rest land above index
    // 10.
    FreeEnemy(Enemies[3]);

    RunFrames(1); // the leader places four satellites: index 3 and then 11, 12, 13
    ASSERT_EQ(Enemies.live, 14);
    for (int32_t i : {3, 11, 12, 13}) {
        EXPECT_EQ(Enemies[i].Type, 5);
        EXPECT_EQ(Enemies[i].Work[satellite::kLeader], 10);
    }
    // The ones above the leader ran in the same pass, measuring from the leader after its own
    // move of 3 down: (304, 100) from (320, 103) lies at 190.6 degrees, 16.3 pixels away.
    EXPECT_EQ(Enemies[11].Work[satellite::kOrbitStep], 4);
    // The facing is the rounded 191 degrees plus the orbit step 4. The speed is the distance
    // sqrt(16² + 3²) = sqrt(265) plus the same 4.
    EXPECT_EQ(Enemies[11].Facing, 191 + 4);
    EXPECT_FLOAT_EQ(Enemies[11].Speed, std::sqrt(265.0f) + 4);
    // The low satellite stays at 320 + 16 where the leader placed it, because the pass had already
    // gone by index 3.
    EXPECT_EQ(Enemies[3].X, 336.0f);

    RunFrames(2);
    const Enemy& low = Enemies[3];
    // Having missed that first-frame set-up, the low satellite shows a different state from its
    // siblings: orbit step 0, facing 0 and speed 8.
    EXPECT_EQ(low.Work[satellite::kOrbitStep], 0);
    EXPECT_EQ(low.Facing, 0);
    EXPECT_FLOAT_EQ(low.Speed, 8);
    // Straight out to the right of where the leader stood before its own move.
    EXPECT_FLOAT_EQ(low.X, Enemies[10].X + 4);
    EXPECT_FLOAT_EQ(low.Y, Enemies[10].Y - 3);
}

} // namespace
