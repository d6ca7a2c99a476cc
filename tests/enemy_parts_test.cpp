/*
 * Tests enemy parts: how they are created, sized and placed in slots, how difficulty scales their
 * hit points, how removal changes the owner's PartCount and sets off effects, how parts follow
 * their owner, and how held parts wait until ActivatePart. It also tests the turning and firing
 * pattern of each gun kind and the sprite each draw pass blits. The test sets FrameCounter and
 * steps it by hand around each UpdateEnemyParts call, because both firing and animation are keyed
 * to the global frame. Bullets land in the EnemyShots pool and are checked there.
 */
#include "fixture.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/part_kinds.h"
#include "enemies/part_slots.h"
#include "enemies/parts.h"
#include "persist/config.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "render/effects.h"
#include "render/sprites.h"

#include <cmath>
#include <vector>

using headless::DrawCall;

class EnemyPartsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        FrameCounter = 200;
        PlayerShip.X = 320;
        PlayerShip.Y = 400;
        SeedRandom(5);
    }
    // An owner at slot `index`, standing still, listing no parts yet.
    static Enemy& Owner(int32_t index, float x = 320, float y = 100) {
        // Recount is needed after the slot is marked in use, so that the pool's live count matches
        // the slots.
        Enemy& e = Enemies[static_cast<size_t>(index)];
        e.InUse = -1;
        e.State = kEnemyVulnerable;
        e.X = x;
        e.Y = y;
        Enemies.Recount();
        return e;
    }
    static int32_t Armed(int32_t kind, int32_t variant, float x, float y, int32_t owner,
                         int32_t held = 0) {
        // Every armed test part gets the same 15 hit points and a score of 400, and is held only
        // when `held` is nonzero.
        return CreateEnemyPart({.Kind = kind,
                                .Variant = variant,
                                .X = x,
                                .Y = y,
                                .Owner = owner,
                                .HitPoints = 15,
                                .ScoreValue = 400,
                                .Held = held});
    }
    static void RunFrames(int32_t n) {
        for (int32_t f = 0; f < n; ++f) {
            UpdateEnemyParts();
            FrameCounter += 1;
        }
    }
};

TEST_F(EnemyPartsTest, CreationTakesSizesFromTheKindAndTheLowestFreeSlots) {
    Owner(5);
    // Width, height, hit size and a starting facing of 90 all come from the rover holder's kind;
    // the caller passes none of them.
    const int32_t a = Armed(kPartRoverHolder, 0, 300, 132, 5);
    // A hit zone has no kind, so its drawn size stays 0 and it keeps the hit size it was given.
    const int32_t zone = CreateEnemyPart({.HitZone = 1,
                                          .X = 320,
                                          .Y = 71,
                                          .Owner = 5,
                                          .HitPoints = 30,
                                          .ScoreValue = 99,
                                          .HitWidth = 40.5f,
                                          .HitHeight = 56});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(zone, 1);
    const EnemyPart& p = EnemyParts[0];
    EXPECT_EQ(p.Width, 56);
    EXPECT_EQ(p.Height, 88);
    EXPECT_EQ(p.HitWidth, 32);
    EXPECT_EQ(p.HitHeight, 88);
    EXPECT_EQ(p.Facing, 90);
    EXPECT_EQ(p.SpawnFrame, 200);
    EXPECT_EQ(p.Owner, 5);
    const EnemyPart& z = EnemyParts[1];
    EXPECT_EQ(z.Width, 0);
    EXPECT_EQ(z.HitWidth, 40); // as passed, rounded to even
    EXPECT_EQ(z.HitHeight, 56);
    EXPECT_EQ(EnemyParts.live, 2);

    // A freed record is reused first; its old work values are gone.
    EnemyParts[0].Work[3] = 77;
    RemoveEnemyPart(0, 0);
    // The freed slot 0 is the lowest free one again, and WorkValue is written into
    // Work[WorkIndex].
    EXPECT_EQ(CreateEnemyPart({.Kind = kPartSpinningRing,
                               .X = 0,
                               .Y = 0,
                               .Owner = 5,
                               .HitPoints = 1,
                               .ScoreValue = 1,
                               .WorkValue = -4,
                               .WorkIndex = 2}),
              0);
    EXPECT_EQ(EnemyParts[0].Work[3], 0);
    EXPECT_EQ(EnemyParts[0].Work[2], -4);
    // The spinning ring kind gives MaxFrame 5.
    EXPECT_EQ(EnemyParts[0].MaxFrame, 5);
}

TEST_F(EnemyPartsTest, WallTurretHitBoxDoublesOnlyWithAPositiveFlagInWorkValueFifteen) {
    struct Case {
        int32_t kind, value, index, hit;
    };
    // The hit box doubles only when WorkIndex is kDoubleSize, the value is positive and the kind
    // is a wall gun: 40 becomes 80 and 48 becomes 96. The twin turret keeps 16.
    for (const Case c : {Case{kPartThreePhaseGun, 1, kDoubleSize, 80},
                         Case{kPartThreePhaseGun, 0, kDoubleSize, 40},
                         Case{kPartThreePhaseGun, 1, kDoubleSize - 1, 40},
                         Case{kPartTwinColumnTurret, 2, kDoubleSize, 96},
                         Case{kPartTwinTurret, 1, kDoubleSize, 16}}) {
        EnemyParts.Clear();
        CreateEnemyPart({.Kind = c.kind,
                         .X = 0,
                         .Y = 0,
                         .Owner = 0,
                         .HitPoints = 1,
                         .ScoreValue = 1,
                         .Held = 1,
                         .WorkValue = c.value,
                         .WorkIndex = c.index});
        EXPECT_EQ(EnemyParts[0].HitWidth, c.hit) << c.kind << " " << c.value;
        EXPECT_EQ(EnemyParts[0].HitHeight, c.hit) << c.kind << " " << c.value;
    }
}

TEST_F(EnemyPartsTest, HardRaisesHitPointsOfEveryPartAndTheFullPoolRefuses) {
    Difficulty = 2;
    const PartSpawn turret{.Kind = kPartTwinTurret, .HitPoints = 15, .ScoreValue = 1};
    EXPECT_EQ(CreateEnemyPart(turret), 0);
    // Hard multiplies hit points by 1.25, so 15 gives 18.75, which rounds to 19.
    EXPECT_EQ(EnemyParts[0].HitPoints, 19); // 18.75
    CreateEnemyPart({.Kind = 99, .X = 0, .Y = 0, .Owner = 0, .HitPoints = 10, .ScoreValue = 1});
    EXPECT_EQ(EnemyParts[1].HitPoints, 12); // 12.5 rounds to even
    CreateEnemyPart({.HitZone = 1, .X = 0, .Y = 0, .Owner = 0, .HitWidth = 8, .HitHeight = 8});
    // A hit zone given no hit points stays at 0 even on Hard.
    EXPECT_EQ(EnemyParts[2].HitPoints, 0);
    for (int32_t i = 3; i < 32; ++i)
        CreateEnemyPart({.HitZone = 1, .X = 0, .Y = 0, .Owner = 0, .HitWidth = 8, .HitHeight = 8});
    // With all 32 slots in use, creation returns -1 and the live count stays at 32.
    EXPECT_EQ(CreateEnemyPart(turret), -1);
    EXPECT_EQ(EnemyParts.live, 32);
}

TEST_F(EnemyPartsTest, RemovalLowersPartCountOnlyForArmedPartsAndExplodesOnRequest) {
    Enemy& owner = Owner(4);
    owner.PartCount = 3;
    const int32_t quiet = Armed(kPartTwinTurret, 0, 10, 10, 4);
    const int32_t zone = CreateEnemyPart(
        {.HitZone = 1, .X = 10, .Y = 10, .Owner = 4, .HitWidth = 8, .HitHeight = 8});
    const int32_t loud = Armed(kPartRoverHolder, 0, 100, 50, 4);

    // A second argument of 0 removes the part without any explosion.
    RemoveEnemyPart(quiet, 0);
    RemoveEnemyPart(zone, -1);
    // Only the armed turret lowered PartCount from 3; removing the hit zone neither lowered it nor
    // exploded, even though an explosion was asked for.
    EXPECT_EQ(owner.PartCount, 2);
    EXPECT_EQ(Effects.live, 0);
    EXPECT_EQ(Explosions.live, 0);
    RemoveEnemyPart(quiet, -1); // already free: nothing at all
    EXPECT_EQ(owner.PartCount, 2);
    EXPECT_EQ(EnemyParts.live, 1);

    // The spark kind and count are drawn first and the seed is then reset, so the removal below
    // makes exactly these draws.
    SeedRandom(9);
    const int32_t kind = RandomInt(0, 2);
    const int32_t sparks = RandomInt(8, 12);
    SeedRandom(9);
    RemoveEnemyPart(loud, -1);
    EXPECT_EQ(owner.PartCount, 1);
    EXPECT_EQ(EnemyParts.live, 0);
    // One large fireball, then a ring of 8 spokes with speeds 10, 9 and 8.
    ASSERT_EQ(Effects.live, 25);
    EXPECT_EQ(Effects[0].Kind, 1);
    EXPECT_EQ(Effects[0].VX, 0);
    EXPECT_EQ(Effects[1].Kind, 0);
    EXPECT_FLOAT_EQ(Effects[3].VX, 8);
    EXPECT_FLOAT_EQ(Effects[4].X, 100);
    ASSERT_EQ(Explosions.live, sparks);
    EXPECT_EQ(Explosions[0].Kind, kind);
}

TEST_F(EnemyPartsTest, PartsFollowTheirOwnerAndHeldPartsWaitForActivation) {
    Enemy& owner = Owner(2);
    owner.VX = 1.5f;
    owner.VY = -2;
    const int32_t held = Armed(kPartTwinTurret, 0, 50, 60, 2, 1);
    const int32_t zone = CreateEnemyPart(
        {.HitZone = 1, .X = 70, .Y = 60, .Owner = 2, .HitWidth = 8, .HitHeight = 8});
    // The held part moves with its owner, to (51.5, 58), but neither turns nor fires even on a
    // firing frame.
    FrameCounter = 4; // a firing frame for a running turret
    UpdateEnemyParts();
    EXPECT_FLOAT_EQ(EnemyParts[held].X, 51.5f);
    EXPECT_FLOAT_EQ(EnemyParts[held].Y, 58);
    EXPECT_FLOAT_EQ(EnemyParts[zone].X, 71.5f);
    EXPECT_EQ(EnemyParts[held].Facing, 90);
    EXPECT_EQ(EnemyShots.live, 0);

    FrameCounter = 8;
    // Activation clears Held and restarts SpawnFrame at the current frame, and a slot of -1 is
    // ignored.
    ActivatePart(held);
    ActivatePart(-1); // an owner's slot for a part that was never made
    EXPECT_EQ(EnemyParts[held].Held, 0);
    EXPECT_EQ(EnemyParts[held].SpawnFrame, 8);
    UpdateEnemyParts();
    // Once running, the turret turns 5 degrees and fires its pair on frame 8.
    EXPECT_EQ(EnemyParts[held].Facing, 95);
    EXPECT_EQ(EnemyShots.live, 2);
}

TEST_F(EnemyPartsTest, TwinTurretFiresTwoParallelBulletsEightPixelsApart) {
    Owner(0);
    // Frame 12 is a firing frame, as are 4 and 8; frame 13 below is not.
    FrameCounter = 12;
    Armed(kPartTwinTurret, 1, 100, 100, 0);
    UpdateEnemyParts();
    EXPECT_EQ(EnemyParts[0].Facing, 85); // variant 1 spins the other way
    ASSERT_EQ(EnemyShots.live, 2);
    const EnemyShot& a = EnemyShots[0];
    const EnemyShot& b = EnemyShots[1];
    EXPECT_EQ(a.Angle, 85);
    EXPECT_EQ(b.Angle, 85);
    EXPECT_EQ(a.Speed, b.Speed);
    EXPECT_GE(a.Speed, 4);
    EXPECT_LT(a.Speed, 6);
    // The two bullets lie 8 pixels apart, with the part's centre halfway between them.
    EXPECT_NEAR(std::hypot(a.X - b.X, a.Y - b.Y), 8, 1e-4);
    EXPECT_NEAR((a.X + b.X) / 2, 100, 1e-4);
    EXPECT_NEAR((a.Y + b.Y) / 2, 100, 1e-4);
    // Off the firing frames it only turns.
    FrameCounter = 13;
    UpdateEnemyParts();
    EXPECT_EQ(EnemyParts[0].Facing, 80);
    EXPECT_EQ(EnemyShots.live, 2);
}

TEST_F(EnemyPartsTest, SweepingCannonTurnsBackAtTheEdgesOfTheLowerHalf) {
    Owner(0);
    // The facing starts at 90 and drops 5 each frame, so update 18 reaches 0 and the sweep turns
    // back, then rises to 180 at update 54 (index 53) and turns again. Shots fall every fourth
    // frame from frame 4.
    FrameCounter = 1;
    const int32_t part = Armed(kPartCannon, 5, 100, 100, 0);
    std::vector<int32_t> facings;
    std::vector<int32_t> firingFrames;
    for (int32_t f = 0; f < 60; ++f) {
        const int32_t before = EnemyShots.live;
        UpdateEnemyParts();
        if (EnemyShots.live > before) firingFrames.push_back(FrameCounter);
        facings.push_back(EnemyParts[part].Facing);
        FrameCounter += 1;
    }
    EXPECT_EQ(facings[16], 5);
    EXPECT_EQ(facings[17], 0); // after 18 frames
    EXPECT_EQ(facings[18], 5);
    EXPECT_EQ(facings[53], 180);
    EXPECT_EQ(facings[54], 175);
    EXPECT_EQ(firingFrames.front(), 4);
    for (size_t i = 1; i < firingFrames.size(); ++i)
        EXPECT_EQ(firingFrames[i] - firingFrames[i - 1], 4);
    // Re-activated every frame it never gets to turn back.
    EnemyParts[part].Facing = 5;
    // Activating the cannon each frame carries the facing from 5 through 0 on to 355, with no turn
    // back at the edge.
    ActivatePart(part);
    UpdateEnemyParts();
    ActivatePart(part);
    UpdateEnemyParts();
    EXPECT_EQ(EnemyParts[part].Facing, 355);
}

TEST_F(EnemyPartsTest, AimingCannonsFaceTheShipAndFireOnlyFromTheirSide) {
    Owner(0, 320, 100);
    // Variants 2 and 3 sit left and right of the owner. With the ship level to the left, both face
    // 180, but only the left one at x 285 fires.
    const int32_t left = Armed(kPartCannon, 2, 285, 108, 0);
    const int32_t right = Armed(kPartCannon, 3, 352, 107, 0);
    PlayerShip.X = 100; // left of the owner
    PlayerShip.Y = 108;
    for (FrameCounter = 0; FrameCounter < 400; ++FrameCounter)
        UpdateEnemyParts();
    EXPECT_EQ(EnemyParts[left].Facing, 180);
    EXPECT_EQ(EnemyParts[right].Facing, 180);
    ASSERT_GT(EnemyShots.live, 0);
    for (const EnemyShot& s : EnemyShots.items) {
        if (s.InUse) {
            EXPECT_FLOAT_EQ(s.X, 285);
        }
    }
}

TEST_F(EnemyPartsTest, ColumnSpinnerFiresThirtyBulletsAFrameFromItsSecondFrame) {
    Owner(0);
    Armed(kPartColumnSpinner, 0, 320, 100, 0);
    // The spinner is silent on its first frame.
    UpdateEnemyParts();
    EXPECT_EQ(EnemyShots.live, 0);
    FrameCounter += 1;
    UpdateEnemyParts();
    ASSERT_EQ(EnemyShots.live, 30);
    // Shots 0, 10 and 20 point 25 degrees apart, centred on 0, and shot 9 moves at speed 5.
    EXPECT_EQ(EnemyShots[0].Angle, 335); // -25 brought into range
    EXPECT_EQ(EnemyShots[10].Angle, 0);
    EXPECT_EQ(EnemyShots[20].Angle, 25);
    EXPECT_FLOAT_EQ(EnemyShots[9].Speed, 5);
    FrameCounter += 1;
    UpdateEnemyParts();
    // One frame later the fan has turned 20 degrees: 335 becomes 315 and 0 becomes 340.
    EXPECT_EQ(EnemyShots[30].Angle, 315);
    EXPECT_EQ(EnemyShots[40].Angle, 340);
}

// Bullets fired in one frame, with the frame they were fired in.
struct Volley {
    // The frame on which UpdateEnemyParts made these shots.
    int32_t frame;
    // Pointers into the shot pool for the shots whose SpawnFrame is that frame.
    std::vector<const EnemyShot*> shots;
};

// Runs `frames` updates and records a Volley only for frames that raised the live shot count,
// finding the new shots by their SpawnFrame.
std::vector<Volley> RunAndCollect(int32_t frames) {
    std::vector<Volley> out;
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t before = EnemyShots.live;
        UpdateEnemyParts();
        if (EnemyShots.live > before) {
            Volley v{FrameCounter, {}};
            for (int32_t i = 0; i < EnemyShots.kCapacity; ++i)
                if (EnemyShots[i].InUse && EnemyShots[i].SpawnFrame == FrameCounter)
                    v.shots.push_back(&EnemyShots[i]);
            out.push_back(v);
        }
        FrameCounter += 1;
    }
    return out;
}

TEST_F(EnemyPartsTest, SpreadGunFiresThreeSpreadsThenPauses) {
    Owner(0);
    FrameCounter = 0;
    Armed(kPartSpreadGun, 0, 320, 100, 0); // the ship is straight below: it keeps facing 90
    const auto volleys = RunAndCollect(75 + 30 + 50);
    ASSERT_EQ(volleys.size(), 3u);
    EXPECT_EQ(volleys[0].frame, 75); // 75 frames of countdown, then every 15th global frame
    EXPECT_EQ(volleys[1].frame, 90);
    EXPECT_EQ(volleys[2].frame, 105);
    const auto& spread = volleys[0].shots;
    ASSERT_EQ(spread.size(), 3u);
    EXPECT_EQ(spread[0]->Angle, 100);
    EXPECT_EQ(spread[1]->Angle, 90);
    EXPECT_EQ(spread[2]->Angle, 80);
    // The first shot of the spread starts 14 pixels out at 190 degrees, beside the muzzle; the
    // middle shot starts at the gun.
    const Offset side = PolarOffset(190, 14);
    EXPECT_FLOAT_EQ(spread[0]->X, 320 + side.dx);
    EXPECT_FLOAT_EQ(spread[0]->Y, 100 + side.dy);
    EXPECT_FLOAT_EQ(spread[1]->X, 320);
    EXPECT_FLOAT_EQ(spread[0]->Speed, 6);
}

TEST_F(EnemyPartsTest, FourGunFiresEveryTenthFrameWhileTurning) {
    Owner(0);
    Armed(kPartFourGun, 0, 200, 200, 0);
    const auto volleys = RunAndCollect(21);
    ASSERT_EQ(volleys.size(), 2u);
    // The first volley comes on frame 210, ten frames after creation at frame 200.
    EXPECT_EQ(volleys[0].frame, 210);
    EXPECT_EQ(volleys[1].frame, 220);
    const auto& four = volleys[0].shots;
    ASSERT_EQ(four.size(), 4u);
    // Facing 150 after ten turns of 6.
    EXPECT_EQ(four[0]->Angle, 150);
    EXPECT_EQ(four[1]->Angle, 170);
    EXPECT_EQ(four[2]->Angle, 150);
    EXPECT_EQ(four[3]->Angle, 130);
    // The side shots start 16 pixels out, 110 degrees either side of the facing (150 + 110 = 260,
    // 150 - 110 = 40).
    EXPECT_FLOAT_EQ(four[1]->X, 200 + PolarOffset(260, 16).dx);
    EXPECT_FLOAT_EQ(four[3]->Y, 200 + PolarOffset(40, 16).dy);
    EXPECT_FLOAT_EQ(four[0]->Speed, 5);
}

TEST_F(EnemyPartsTest, ThreePhaseGunSweepsWithTwoPhasesOfFireThenFallsSilent) {
    Owner(0);
    FrameCounter = 0;
    const int32_t gun = Armed(kPartThreePhaseGun, 0, 320, 100, 0);
    const EnemyPart& p = EnemyParts[gun];
    // For its first three frames the gun only sets up: it marks double size and draws a random run
    // length from 150 to 249.
    const auto volleys = RunAndCollect(3);
    EXPECT_TRUE(volleys.empty());
    EXPECT_EQ(p.Work[kDoubleSize], 1); // shown at double size
    const int32_t length = p.Work[three_phase_gun::kRunLength];
    EXPECT_GE(length, 150);
    EXPECT_LT(length, 250);

    // Phase 0 runs from frame 3: a large bullet from the muzzle every third frame and a ring of
    // trailing bullets every thirtieth.
    const auto phase0 = RunAndCollect(length);
    EXPECT_EQ(p.Work[three_phase_gun::kPhase], 1);
    EXPECT_EQ(phase0.front().frame, 3);
    const EnemyShot& first = *phase0.front().shots[0];
    EXPECT_EQ(first.Kind, kShotLarge);
    // The large bullet starts 90 pixels out along 275 degrees.
    EXPECT_EQ(first.Angle, 275);
    EXPECT_FLOAT_EQ(first.X, 320 + PolarOffset(275, 90).dx);
    int32_t rings = 0;
    for (const Volley& v : phase0)
        if (v.shots.size() > 1) {
            ++rings;
            EXPECT_EQ(v.frame % 30, 0);
            EXPECT_EQ(v.shots.back()->Kind, kShotTrailing);
        }
    // The rings fall on multiples of 30 between frames 3 and length + 1, so there are (length + 1)
    // / 30 of them, with frame 0 never in range.
    EXPECT_EQ(rings, (length + 1) / 30); // frames 3 .. length + 1

    // Phase 1: trailing bullets from the muzzle and rings of shells, then only the phase number
    // moves on, so the last phase never sets up and the gun stops firing.
    const auto rest = RunAndCollect(600);
    bool shells = false;
    for (const Volley& v : rest)
        for (const EnemyShot* s : v.shots)
            shells = shells || s->Kind == kShotShell;
    EXPECT_TRUE(shells);
    EXPECT_EQ(p.Work[three_phase_gun::kPhase], 3);
    // Firing stops before phase 1 could run past the longest run length of 250 frames.
    EXPECT_LT(rest.back().frame, 3 + length + 2 + 250);
}

class EnemyPartDrawTest : public EnemyPartsTest {
  protected:
    void SetUp() override {
        EnemyPartsTest::SetUp();
        OpenDisplayWithAssets();
        headless::ClearDrawLog();
    }
};

TEST_F(EnemyPartDrawTest, EachPassDrawsItsKindsAndSkipsHitZones) {
    Owner(0);
    Armed(kPartShellBaseTurret, 0, 100, 100, 0, 1);
    CreateEnemyPart({.Kind = kPartThreePhaseGun,
                     .X = 200,
                     .Y = 200.5f,
                     .Owner = 0,
                     .HitPoints = 1,
                     .ScoreValue = 1,
                     .Held = 1,
                     .WorkValue = 1,
                     .WorkIndex = kDoubleSize});
    CreateEnemyPart(
        {.HitZone = 1, .X = 300, .Y = 300, .Owner = 0, .HitWidth = 50, .HitHeight = 50});
    CreateEnemyPart({.X = 50, .Y = 60, .Owner = 0, .HitPoints = 1, .ScoreValue = 1, .Held = 1});
    Armed(kPartTwinTurret, 0, 50, 60, 0, 1);
    Armed(kPartUnpictured, 0, 50, 60, 0, 1);
    Armed(kPartMine, 0, 50, 60, 0, 1);
    EnemyParts[0].Facing = 250; // cell 25: column 1, row 4
    EnemyParts[3].Facing = 357; // 60 directions: cell 59
    EnemyParts[4].Facing = 66;

    // The wall pass draws only the two wall guns. The shell-base turret sits at 100 - 48 using
    // 96-pixel cells; the double-size gun is stretched from a 90-pixel cell to 180 at 200.5 - 90,
    // which rounds to 110.
    DrawWallParts();
    EXPECT_EQ(headless::DrawLog(), (std::vector<DrawCall>{
                                       {DrawCall::Blit, 52, 52, 96, 96, 16, 96, 384, 96, 96},
                                       {DrawCall::Stretch, 110, 110, 180, 180, 15, 270, 90, 90, 90},
                                   }));
    headless::ClearDrawLog();
    DrawEnemyParts();
    // The hit zone and the unpictured kind add no blit; the kind-less part is drawn 48 pixels
    // square at 50 - 24 and 60 - 24.
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{
                  {DrawCall::Blit, 26, 36, 48, 48, 9, 432, 240, 48, 48},
                  {DrawCall::Blit, 34, 44, 32, 32, 9, 32, 321, 32, 32},
                  {DrawCall::Blit, 16, 26, 64, 64, 42, 64, 192, 64, 64}, // frame 1, 2 up and left
              }));
}

TEST_F(EnemyPartDrawTest, SpinningRingStepsOnEvenFramesAndWrapsBothWays) {
    Owner(0);
    CreateEnemyPart({.Kind = kPartSpinningRing,
                     .X = 100,
                     .Y = 100,
                     .Owner = 0,
                     .HitPoints = 1,
                     .ScoreValue = 1,
                     .Held = 1,
                     .WorkValue = -1,
                     .WorkIndex = kFrameStep});
    std::vector<int32_t> frames;
    // Frame 10 is even, so the first draw already steps, taking the frame below 0 so that it wraps
    // to MaxFrame 5.
    for (FrameCounter = 10; FrameCounter < 16; ++FrameCounter) {
        DrawEnemyParts();
        frames.push_back(EnemyParts[0].Frame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{5, 5, 4, 4, 3, 3}));
    const auto& log = headless::DrawLog();
    EXPECT_EQ(log[0].sx, 321 + 2 * 48); // frame 5 is on the second row
    EXPECT_EQ(log[0].sy, 378 + 48);
    // Picture 3 is the first column of that same row, so each row holds three pictures.
    EXPECT_EQ(log[5].sx, 321);
    EXPECT_EQ(log[5].sy, 378 + 48);
}
