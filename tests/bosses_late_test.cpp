#include "enemies/behaviours.h"
#include "enemies/boss_slots_late.h"
#include "enemies/part_kinds.h"
#include "enemies/parts.h"
#include "fixture.h"
#include "lone_enemy.h"
#include "persist/config.h"
#include "player/ship.h"
#include "render/stars.h"

#include <cmath>
#include <vector>

namespace {

class StageThreeBoss : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SeedRandom(3);
        boss_ =
            PlaceLoneEnemy(&UpdateStage3Boss, kEnemyStage3Boss, 320, -128, 850, true, 216, 256, 4);
    }
    Enemy& e() { return boss_.e(); }
    int32_t form() { return e().Work[stage3boss::kFormNumber]; }
    int32_t step() { return e().Work[stage3boss::kTurnStepNumber]; }

    // Plays the boss from its entry to the start of its last stand, knocking out its guns and
    // body by hand; checks each form's timing on the way.
    void PlayToLastStand() {
        ASSERT_GT(boss_.RunUntil([&] { return e().Work[stage3boss::kEntered] == 1; }), 0);
        EXPECT_EQ(e().Y, 125.0f); // braked from 23 pixels a frame
        boss_.RunUntil([&] { return false; }, 200);
        EXPECT_EQ(form(), 0); // the four guns hold it still and shielded
        EXPECT_EQ(e().State, kEnemyShielded);
        EXPECT_EQ(e().VX, 0.0f);

        e().PartCount = 0;
        boss_.Frame();
        ASSERT_EQ(form(), 1);
        EXPECT_EQ(boss_.RunUntil([&] { return e().State == kEnemyVulnerable; }), 50);

        e().HitPoints = 341; // above 0.4 of 850
        boss_.RunUntil([&] { return false; }, 30);
        EXPECT_EQ(form(), 1);
        e().HitPoints = 340;
        boss_.Frame();
        ASSERT_EQ(form(), 2);
        EXPECT_EQ(e().State, kEnemyShielded);
        EXPECT_EQ(e().VX, 0.0f);

        // It sinks off the bottom, waits, and rises turned over, sprouting four guns mid-screen.
        ASSERT_GT(boss_.RunUntil([&] { return step() == 1; }), 0);
        EXPECT_GE(e().Y, 480 + 128.0f);
        EXPECT_EQ(boss_.RunUntil([&] { return e().Work[late_boss::kTurnedOver] == 1; }), 40);
        EXPECT_EQ(e().VY, -10.0f);
        ASSERT_GT(boss_.RunUntil([&] { return e().Work[stage3boss::kGunsSprouted] == 1; }), 0);
        EXPECT_LT(std::fabs(e().Y + 10 - 240), 10.0f); // before this frame's move of -10
        EXPECT_EQ(e().PartCount, 4);
        ASSERT_GT(boss_.RunUntil([&] { return step() == 2; }), 0);
        EXPECT_LE(e().Y, -128.0f);

        // Down from the top to y -30, where it waits for its two cannons to fall.
        ASSERT_GT(boss_.RunUntil([&] { return e().Work[stage3boss::kOnStation] == 1; }), 40);
        EXPECT_GE(e().Y, -30.0f);
        boss_.RunUntil([&] { return false; }, 100);
        EXPECT_EQ(step(), 2);
        e().PartCount = 2;
        boss_.Frame();
        ASSERT_EQ(step(), 3);
        ASSERT_GT(boss_.RunUntil([&] { return e().Work[stage3boss::kTurretsWoken] == 1; }), 20);
        EXPECT_GE(e().Y, 128.0f);
        EXPECT_EQ(std::fabs(e().VX), 2.0f);
        e().PartCount = 0;
        boss_.Frame();
        EXPECT_EQ(step(), 4);
        ASSERT_GT(boss_.RunUntil([&] { return form() == 3; }), 0);
        EXPECT_EQ(e().VX, 0.0f);
    }

    LoneEnemy boss_;
};

TEST_F(StageThreeBoss, WalksThroughItsFormsOnTime) {
    PlayToLastStand();
    // The last stand: off the top, back in upright and open to shots.
    ASSERT_GT(boss_.RunUntil([&] { return e().State == kEnemyVulnerable; }), 80);
    EXPECT_EQ(e().Work[late_boss::kTurnedOver], 0);
}

// With the part pool full its guns are missing (slots of -1): it waits for the count by hand all
// the same and never touches a part that is not there.
TEST_F(StageThreeBoss, FullPartPoolLeavesItsGunsMissing) {
    const PartSpawn turret{
        .Kind = kPartTwinTurret, .Owner = 63, .HitPoints = 10, .ScoreValue = 10, .Held = 1};
    for (int32_t i = 0; i < EnemyParts.kCapacity; ++i)
        CreateEnemyPart(turret);
    ASSERT_EQ(EnemyParts.live, EnemyParts.kCapacity);
    const auto before = EnemyParts;
    PlayToLastStand();
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(e().PartSlots[slot], -1);
    for (int32_t i = 0; i < EnemyParts.kCapacity; ++i) {
        EXPECT_EQ(EnemyParts[i].HitPoints, before[i].HitPoints);
        EXPECT_EQ(EnemyParts[i].Held, before[i].Held);
    }
}

TEST_F(StageThreeBoss, LastStandSpellsGrowBy20UpTo270) {
    PlayToLastStand();
    std::vector<int32_t> spells;
    int32_t start = -1;
    for (int32_t n = 0; n < 12000 && spells.size() < 16; ++n) {
        const bool wasMoving = e().VX != 0;
        boss_.Frame();
        const bool moving = e().VX != 0;
        if (!wasMoving && moving) start = FrameCounter;
        if (wasMoving && !moving && start >= 0) spells.push_back(FrameCounter - start - 1);
        if (e().Work[stage3boss::kReturnStep] == 2) { // it stays on screen, in the upper half
            ASSERT_GT(e().X, 0.0f);
            ASSERT_LT(e().X, 640.0f);
            ASSERT_GT(e().Y, 0.0f);
            ASSERT_LT(e().Y, 240.0f);
        }
    }
    const std::vector<int32_t> expected = {50,  50,  70,  90,  110, 130, 150, 170,
                                           190, 210, 230, 250, 270, 270, 270, 270};
    EXPECT_EQ(spells, expected);
}

class FinalBoss : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SeedRandom(4);
        StarSpeed = 6;
        boss_ =
            PlaceLoneEnemy(&UpdateFinalBoss, kEnemyFinalBoss, 320, 480 + 176, 1500, true, 384, 352);
    }
    Enemy& e() { return boss_.e(); }
    int32_t phase() { return e().Work[finalboss::kPhaseNumber]; }
    int32_t RunToPhase(int32_t p) {
        return boss_.RunUntil([&] { return phase() == p; });
    }
    // Frames from entering the current phase until its set-up has run.
    int32_t delay() { return e().Work[finalboss::kPhaseDelay]; }
    LoneEnemy boss_;
};

TEST_F(FinalBoss, OpensOnlyInItsThreeOpenPhases) {
    ASSERT_GT(RunToPhase(1), 0);
    EXPECT_LE(e().Y, -176.0f);
    ASSERT_GT(RunToPhase(2), 0);
    EXPECT_EQ(boss_.RunUntil([&] { return e().State == kEnemyVulnerable; }), 10);

    // Strength thresholds are shares of the full 1500: 0.9 closes phase 2, 0.2 phase 3.
    e().HitPoints = 1351;
    boss_.RunUntil([&] { return false; }, 20);
    EXPECT_EQ(phase(), 2);
    e().HitPoints = 1350;
    boss_.Frame();
    EXPECT_EQ(phase(), 3);
    EXPECT_EQ(e().State, kEnemyShielded);
    EXPECT_EQ(boss_.RunUntil([&] { return e().State == kEnemyVulnerable; }), 100);
    e().HitPoints = 300;
    boss_.Frame();
    EXPECT_EQ(phase(), 4);
    EXPECT_EQ(e().State, kEnemyShielded);

    // Through the rain, the dives and the reversal of the stars into the repeating loop.
    ASSERT_GT(RunToPhase(8), 0);
    ASSERT_GT(RunToPhase(9), 0);
    EXPECT_LE(StarSpeed, -4.0f);
    EXPECT_EQ(PlayerShip.EngineFlame, 0);
    std::vector<int32_t> order;
    std::vector<int32_t> openIn;
    int32_t last = phase();
    for (int32_t n = 0; n < 6000 && order.size() < 8; ++n) {
        boss_.Frame();
        if (phase() != last) {
            order.push_back(phase());
            last = phase();
        }
        if (e().State == kEnemyVulnerable && (openIn.empty() || openIn.back() != phase()))
            openIn.push_back(phase());
    }
    EXPECT_EQ(order, (std::vector<int32_t>{10, 11, 12, 13, 14, 9, 10, 11}));
    // Open from 10's set-up until 11's set-up shuts it.
    EXPECT_EQ(openIn, (std::vector<int32_t>{10, 11, 10, 11}));
}

TEST_F(FinalBoss, RainsFor300FramesGettingDenserEvery100) {
    ASSERT_GT(RunToPhase(2), 0);
    e().HitPoints = 1350;
    ASSERT_GT(RunToPhase(3), 0);
    boss_.RunUntil([&] { return e().State == kEnemyVulnerable; });
    e().HitPoints = 300;
    ASSERT_GT(RunToPhase(5), 0);
    ASSERT_EQ(boss_.RunUntil([&] { return e().Work[finalboss::kRainFrom] != 0; }),
              10);                         // rain starts after 10
    const int32_t start = boss_.age() - 1; // age at the set-up
    int32_t bands[4] = {};
    int32_t lastDraw = -1;
    while (phase() == 5) {
        const uint64_t before = RandomStateForTest();
        boss_.Frame();
        const uint64_t draws = DrawsBetween(before, RandomStateForTest());
        const int32_t d = boss_.age() - 1 - start;
        ASSERT_LE(draws, 1u);
        if (draws == 1) {
            bands[d / 100] += 1;
            lastDraw = d;
        }
    }
    EXPECT_EQ(boss_.age() - 1 - start, 300); // leaves the rain on d = 300
    EXPECT_GE(bands[0], 16);
    EXPECT_LE(bands[0], 17);
    EXPECT_EQ(bands[1], 25);
    EXPECT_EQ(bands[2], 50);
    EXPECT_EQ(bands[3], 0);
    EXPECT_GE(lastDraw, 298);
}

} // namespace

namespace {

std::vector<const Enemy*> Escorts() {
    std::vector<const Enemy*> out;
    for (const Enemy& e : Enemies.items)
        if (e.State != kEnemyFree && e.Type == kEnemyCurvingCraft) out.push_back(&e);
    return out;
}

using StageThreeBossOnHard = GameTest;

TEST_F(StageThreeBossOnHard, LateTurretsTake100HitPoints) {
    Difficulty = 2;
    SpawnEnemy({.Type = kEnemyStage3Boss,
                .X = 320,
                .Y = -128,
                .HitPoints = 850,
                .ScoreValue = 7500,
                .Shielded = -1});
    LoneEnemy boss{0, &UpdateStage3Boss};
    Enemy& e = boss.e();
    auto part = [&](int32_t slot) -> EnemyPart& { return EnemyParts[e.PartSlots[slot]]; };
    EXPECT_EQ(part(2).HitPoints, 125);
    ASSERT_GT(boss.RunUntil([&] { return part(0).Held == 0; }), 0); // the four guns wake
    EXPECT_EQ(part(3).Held, 0);
    for (int32_t slot = 0; slot < 4; ++slot)
        RemoveEnemyPart(e.PartSlots[slot], 0);
    ASSERT_GT(boss.RunUntil([&] { return e.State == kEnemyVulnerable; }), 0);
    e.HitPoints = 424; // below 0.4 of the 1062 it has on HARD
    ASSERT_GT(boss.RunUntil([&] { return e.Work[stage3boss::kGunsSprouted] == 1; }),
              0); // its second set of guns
    EXPECT_EQ(part(0).HitPoints, 125);
    EXPECT_EQ(part(2).HitPoints, 12499);
    EXPECT_NE(part(2).Held, 0);
    RemoveEnemyPart(e.PartSlots[0], 0);
    RemoveEnemyPart(e.PartSlots[1], 0);
    ASSERT_GT(boss.RunUntil([&] { return e.Work[stage3boss::kTurretsWoken] == 1; }), 0);
    EXPECT_EQ(part(2).HitPoints, 100);
    EXPECT_EQ(part(3).HitPoints, 100);
    EXPECT_EQ(part(2).Held, 0);
}

TEST_F(FinalBoss, BringsEscortsInPairsThenOneAtATimeFromAlternateSides) {
    ASSERT_GT(RunToPhase(2), 0);
    boss_.RunUntil([&] { return e().State == kEnemyVulnerable; });
    const int32_t from = boss_.age();
    boss_.RunUntil([&] { return false; }, 200);
    const auto pairs = Escorts();
    int32_t due = 0;
    for (int32_t t = from; t < from + 200; ++t)
        due += t % 50 == 0 ? 2 : 0;
    ASSERT_EQ(static_cast<int32_t>(pairs.size()), due);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Enemy& s = *pairs[i];
        EXPECT_EQ(s.Param, i % 2 == 0 ? 1 : 0); // left one first
        EXPECT_GE(s.X, i % 2 == 0 ? 100 : 400);
        EXPECT_LT(s.X, i % 2 == 0 ? 240 : 540);
        EXPECT_EQ(s.Y, -32.0f);
        EXPECT_EQ(s.HitPoints, 12);
        EXPECT_NE(s.RemoveOffscreen, 0);
    }

    for (Enemy& s : Enemies.items) // clear the sky for the next count
        if (s.Type == kEnemyCurvingCraft && s.InUse) FreeEnemy(s);
    ASSERT_EQ(Enemies.live, 1);
    e().HitPoints = 1350;
    ASSERT_GT(RunToPhase(3), 0);
    boss_.RunUntil([&] { return e().State == kEnemyVulnerable; });
    e().HitPoints = 450; // 0.3: escorts one at a time
    boss_.RunUntil([&] { return false; }, 120);
    std::vector<int32_t> params;
    for (const Enemy* s : Escorts())
        params.push_back(s->Param);
    EXPECT_EQ(params, (std::vector<int32_t>{1, 0, 1, 0}));
}

} // namespace
