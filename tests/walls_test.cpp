/*
 * Drives wall chains and ground enemies through UpdateEnemies one frame at a time and checks their
 * positions, shots, shields and parts. Step runs one update pass and only then advances
 * FrameCounter, so behaviour keyed to the frame sees the counter before the increment. Each wall
 * adds the next wall in the chain as it passes Y 240, taking the type from NextWall. Where a new
 * enemy lands in the pool decides whether it also moves in the pass that made it.
 */
#include "fixture.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/part_kinds.h"
#include "enemies/parts.h"
#include "enemies/wall_slots.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"

#include <vector>

namespace {

class WallsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // NextWall -1 means no successor, so no chain grows unless a test names one.
        FrameCounter = 1;
        WallScrollSpeed = 0;
        NextWall = -1;
    }
    static void Step() {
        UpdateEnemies();
        ++FrameCounter;
    }
    // One-hit wall of kind n at X 320; the chain tests rely on its RemoveOffscreen flag being set.
    static void Wall(int32_t n, float y) {
        SpawnEnemy({.Type = kEnemyWall + n,
                    .X = 320,
                    .Y = y,
                    .HitPoints = 1,
                    .ScoreValue = 1,
                    .RemoveOffscreen = -1});
    }
};

TEST_F(WallsTest, WallPlacesItsSuccessorOneHeightAboveOnAWholePixel) {
    WallScrollSpeed = 2;
    NextWall = 3;
    Wall(0, 239.5f);
    Step();
    // The wall moves 2 to 241.5, passing 240 by 1.5, and in that pass adds exactly one successor.
    ASSERT_EQ(Enemies.live, 2);
    EXPECT_EQ(Enemies[0].Y, 241.5f);
    // The flag stops this wall from adding a second successor on later frames.
    EXPECT_EQ(Enemies[0].Work[wall::kSuccessorSpawned], 1);
    EXPECT_EQ(Enemies[0].VY, 2.0f);
    const Enemy& next = Enemies[1];
    // The successor's type follows NextWall: 903 for NextWall 3.
    EXPECT_EQ(next.Type, 903);
    EXPECT_EQ(next.X, 320.0f);
    EXPECT_EQ(next.Y, -238.0f + 2) << "placed at R(1.5) - 240, then moved in the same pass";
    EXPECT_EQ(next.State, kEnemyShielded);
    EXPECT_EQ(next.RemoveOffscreen, -1);

    // Only once, and the chain repeats the named wall until it is changed.
    Step();
    EXPECT_EQ(Enemies.live, 2);
    // NextWall is still 3, so the successor adds another 903 once it too passes 240.
    while (Enemies[1].Y < 240)
        Step();
    EXPECT_EQ(Enemies.live, 3);
    EXPECT_EQ(Enemies[2].Type, 903);
}

TEST_F(WallsTest, ChainWithoutSuccessorScrollsAwayAndEnds) {
    WallScrollSpeed = 24;
    Wall(5, 240);
    Step();
    // With NextWall -1 the wall marks its turn as taken without adding anything.
    EXPECT_EQ(Enemies.live, 1);
    EXPECT_EQ(Enemies[0].Work[wall::kSuccessorSpawned], 1);
    NextWall = 2; // too late: this wall has had its turn
    int32_t frames = 0;
    while (Enemies.live > 0 && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(Enemies.live, 0);
    // The freed slot keeps its last Y: removal came on the first step past 960, at most one
    // 24-pixel move beyond it.
    EXPECT_GT(Enemies[0].Y, 960.0f);
    EXPECT_LE(Enemies[0].Y, 960.0f + 24);
}

TEST_F(WallsTest, SuccessorAtALowerIndexLagsOneFrameOfScroll) {
    WallScrollSpeed = 2;
    NextWall = 1;
    SpawnEnemy({.Type = kEnemyHoverer,
                .X = 0,
                .Y = 0,
                .HitPoints = 1,
                .ScoreValue = 1}); // keeps index 0 until freed below
    Wall(0, 239);
    // Freeing slot 0 after the wall took slot 1 puts the successor at index 0, ahead of the wall
    // in update order.
    FreeEnemy(Enemies[0]);
    Step();
    ASSERT_EQ(Enemies[0].Type, 901);
    EXPECT_EQ(Enemies[1].Y, 241.0f);
    EXPECT_EQ(Enemies[0].Y, -239.0f) << "not moved in the pass that made it";
    Step();
    // Placed at 1 - 240 = -239 and not moved that pass, the successor sits exactly 480 above the
    // wall, and both then move alike.
    EXPECT_EQ(Enemies[1].Y - Enemies[0].Y, 480.0f);
}

TEST_F(WallsTest, FullPoolEndsTheGround) {
    NextWall = 1;
    WallScrollSpeed = 1;
    for (int32_t i = 0; i < 63; ++i)
        SpawnEnemy({.Type = kEnemyHoverer, .X = 0, .Y = 0, .HitPoints = 1, .ScoreValue = 1});
    Wall(0, 240);
    Step();
    // 63 hoverers and the wall fill all 64 slots, so no successor can be made; the flag is set
    // anyway, so the wall does not try again.
    EXPECT_EQ(Enemies.live, 64);
    EXPECT_EQ(Enemies[63].Work[wall::kSuccessorSpawned], 1);
}

TEST_F(WallsTest, BeamTankDrivesSwingsItsGunAndStreams) {
    SpawnEnemy({.Type = kEnemyBeamTank, .X = 100, .Y = 200, .HitPoints = 10, .ScoreValue = 100});
    Enemy& e = Enemies[0];
    for (int32_t k = 0; k < 17; ++k)
        Step();
    // 17 steps at 6 pixels take the tank from 100 to 202.
    EXPECT_EQ(e.X, 100.0f + 17 * 6);
    Step(); // stops
    EXPECT_EQ(e.VX, 0.0f);
    // Turning stops as soon as the gun is within 3 degrees of 324: at 326, after 17 steps.
    std::vector<int32_t> facings;
    for (int32_t k = 0; k < 17; ++k) {
        Step();
        facings.push_back(e.Facing);
    }
    // The gun turns 2 degrees a step down from 360: 358 after the first step, 326 after the
    // seventeenth.
    EXPECT_EQ(facings.front(), 358);
    EXPECT_EQ(facings.back(), 326);
    EXPECT_EQ(EnemyShots.live, 0);
    for (int32_t k = 1; k <= 4; ++k) {
        Step();
        ASSERT_EQ(EnemyShots.live, k);
    }
    EXPECT_EQ(e.Facing, 326);
    // Each shot starts 48 pixels out from the tank along its facing.
    const Offset o = PolarOffset(326, 48);
    EXPECT_EQ(EnemyShots[0].Kind, kShotMedium);
    EXPECT_EQ(EnemyShots[0].Angle, 326);
    EXPECT_EQ(EnemyShots[0].X, e.X + o.dx);
}

TEST_F(WallsTest, EmplacementFiresAtMostThreeTimesAndDropsItsShieldWithTheTurret) {
    PlayerShip.X = 320;
    PlayerShip.Y = 400;
    SpawnEnemy({.Type = kEnemyShellBase,
                .Param = 1,
                .X = 320,
                .Y = 100,
                .HitPoints = 16,
                .ScoreValue = 400,
                .Shielded = -1});
    Enemy& base = Enemies[0];
    ASSERT_GE(base.PartSlots[0], 0);
    EnemyPart& turret = EnemyParts[base.PartSlots[0]];
    WallScrollSpeed = 1;
    Step();
    EXPECT_EQ(base.Frame, 2);
    EXPECT_EQ(turret.X, 320.0f);
    EXPECT_EQ(turret.Y, 100.0f) << "placed before the base rides the walls";
    EXPECT_EQ(base.Y, 101.0f);
    // Facing 90 points straight down at the player, so angles grow with Y downward.
    EXPECT_EQ(turret.Facing, 90);
    WallScrollSpeed = 0;
    for (int32_t k = 0; k < 2000; ++k)
        Step();
    // With the scroll stopped, 2000 frames still give only three large shells, each starting 48
    // below the base.
    EXPECT_EQ(EnemyShots.live, 3);
    EXPECT_EQ(EnemyShots[0].Kind, kShotLarge);
    EXPECT_EQ(EnemyShots[0].Y, 101.0f + 48);
    EXPECT_EQ(base.State, kEnemyShielded);

    RemoveEnemyPart(base.PartSlots[0], 0);
    // Removing the turret drops the shield on the next step and stops the firing, whatever the
    // shell count.
    base.Work[shell_base::kShellsLeft] = 3; // even with rounds left it stays silent
    Step();
    EXPECT_EQ(base.State, kEnemyVulnerable);
    for (int32_t k = 0; k < 200; ++k)
        Step();
    EXPECT_EQ(EnemyShots.live, 3);
}

TEST_F(WallsTest, TwinColumnTankOnlyDrivesUntilItStopsEvenWithoutItsTurret) {
    PlayerShip.X = 202;
    PlayerShip.Y = 400;
    SpawnEnemy({.Type = kEnemyTwinColumnTank,
                .X = 100,
                .Y = 200,
                .HitPoints = 30,
                .ScoreValue = 400,
                .Shielded = -1});
    Enemy& tank = Enemies[0];
    ASSERT_EQ(tank.Frame, 0);
    for (int32_t k = 0; k < 6; ++k)
        Step();
    EXPECT_EQ(tank.Frame, 2);
    // The turret goes mid-drive, yet the tank drives all 17 steps to the player's X and stays
    // shielded.
    RemoveEnemyPart(tank.PartSlots[0], 0);
    for (int32_t k = 6; k < 17; ++k)
        Step();
    EXPECT_EQ(tank.X, 100.0f + 17 * 6);
    EXPECT_EQ(tank.State, kEnemyShielded) << "no shield drop while driving";
    Step(); // t = 17: stops
    EXPECT_EQ(tank.VX, 0.0f);
    EXPECT_EQ(tank.X, 202.0f);
    EXPECT_EQ(tank.State, kEnemyShielded);
    Step();
    // The shield drops only on the step after the tank stops, and a tank without its turret never
    // fires.
    EXPECT_EQ(tank.State, kEnemyVulnerable);
    EXPECT_EQ(tank.X, 202.0f);
    EXPECT_EQ(EnemyShots.live, 0);
}

TEST_F(WallsTest, TwinColumnTankFiresTwoStringsBesideItsTurret) {
    PlayerShip.X = 400;
    PlayerShip.Y = 400;
    SpawnEnemy({.Type = kEnemyTwinColumnTank,
                .Param = 1,
                .X = 400,
                .Y = 100,
                .HitPoints = 30,
                .ScoreValue = 400,
                .Shielded = -1});
    const Enemy& tank = Enemies[0];
    while (EnemyShots.live == 0 && FrameCounter < 200)
        Step();
    // FrameCounter is incremented after the pass, so 1 mod 40 afterwards means the firing pass ran
    // at 0 mod 40.
    ASSERT_EQ(FrameCounter % 40, 1) << "fires on frames with FC mod 40 = 0";
    EXPECT_EQ(EnemyShots.live, 16);
    // Param 1 drives left: 400 - 17 x 6 = 298.
    EXPECT_EQ(tank.X, 400.0f - 17 * 6);
    const int32_t f = EnemyParts[tank.PartSlots[0]].Facing;
    EXPECT_EQ(f, RoundEven(AngleTo(tank.X, tank.Y, 400, 400)));
    // Each shot starts 12 pixels to the side at f + 90, then 48 out along f + 15; the string at f
    // - 15 begins at shot 8.
    const Offset side = PolarOffset(f + 90, 12), out = PolarOffset(f + 15, 48);
    EXPECT_EQ(EnemyShots[0].Angle, f + 15);
    EXPECT_EQ(EnemyShots[0].X, tank.X + side.dx + out.dx);
    EXPECT_EQ(EnemyShots[0].Y, tank.Y + side.dy + out.dy);
    EXPECT_EQ(EnemyShots[8].Angle, f - 15);
}

TEST_F(WallsTest, FortressSweepsItsTurretBetweenTheSidesAndOpensWhenItFalls) {
    PlayerShip.X = 100; // down and to the left: the sweep goes 90 -> 180 -> 270
    PlayerShip.Y = 400;
    SpawnEnemy({.Type = kEnemyFortress,
                .X = 320,
                .Y = 10,
                .HitPoints = 25,
                .ScoreValue = 800,
                .Shielded = -1,
                .RemoveOffscreen = -1});
    Enemy& fort = Enemies[0];
    Step();
    EXPECT_EQ(fort.Work[fortress::kSweepStep], 2);
    ASSERT_EQ(fort.PartCount, 1);
    EnemyPart& turret = EnemyParts[fort.PartSlots[0]];
    EXPECT_EQ(turret.Kind, kPartThreePhaseGun);
    EXPECT_EQ(turret.Variant, 99);
    // After one step the turret sits 2 left of the fortress and 41 above it: (318, -31).
    EXPECT_EQ(turret.X, 318.0f);
    EXPECT_EQ(turret.Y, -31.0f);
    std::vector<int32_t> sweep;
    for (int32_t k = 0; k < 180; ++k) {
        Step();
        sweep.push_back(turret.Facing);
    }
    // The sweep moves 2 degrees a step from 90 up to 270 and back, 180 steps a round trip, so the
    // next step is at 92 again.
    EXPECT_EQ(sweep[0], 92);
    EXPECT_EQ(sweep[44], 180);
    EXPECT_EQ(sweep[89], 270);
    EXPECT_EQ(sweep[90], 268);
    EXPECT_EQ(sweep[179], 90);
    Step();
    EXPECT_EQ(turret.Facing, 92);
    EXPECT_EQ(turret.Y, fort.Y - 41);
    EXPECT_GT(EnemyShots.live, 0);
    EXPECT_EQ(EnemyShots[0].Kind, kShotTrailing);

    RemoveEnemyPart(fort.PartSlots[0], 0);
    Step();
    EXPECT_EQ(fort.State, kEnemyVulnerable);
    ASSERT_GE(fort.PartSlots[2], 0);
    // Losing the turret drops the shield and adds hit-zone parts in slots 1 and 2, one 70 wide and
    // one 92 high.
    EXPECT_EQ(EnemyParts[fort.PartSlots[1]].HitWidth, 70);
    EXPECT_EQ(EnemyParts[fort.PartSlots[2]].HitHeight, 92);
    const int32_t parts = EnemyParts.live;
    Step();
    EXPECT_EQ(EnemyParts.live, parts) << "the zones are made once";
}

TEST_F(WallsTest, SideGunFiresItsSixShellsOnceBelowAThird) {
    WallScrollSpeed = 4;
    SpawnEnemy({.Type = kEnemySideGun, .X = 320, .Y = 150, .HitPoints = 10, .ScoreValue = 100});
    const Enemy& e = Enemies[0];
    std::vector<float> firedAt;
    for (int32_t k = 0; k < 20; ++k) {
        const int32_t before = EnemyShots.live;
        const float y = e.Y;
        Step();
        if (EnemyShots.live != before) {
            EXPECT_EQ(EnemyShots.live - before, 6);
            firedAt.push_back(y);
        }
    }
    ASSERT_EQ(firedAt.size(), 1u);
    // Scroll 4 from 150 gives 150, 154, 158, 162: the gun fires on the step that starts at 162,
    // the first Y past 160, and never again.
    EXPECT_EQ(firedAt[0], 162.0f); // 150, 154, 158 are not below 160
    EXPECT_EQ(EnemyShots[0].Kind, kShotReaiming);
    // The six shells start 8 pixels either side of X 320: shot 0 at 312, shot 3 at 328.
    EXPECT_EQ(EnemyShots[0].X, 312.0f);
    EXPECT_EQ(EnemyShots[3].X, 328.0f);
    EXPECT_EQ(EnemyShots[5].Angle, 315);
}

TEST_F(WallsTest, SlabsFollowTheWallsOrClimbAway) {
    WallScrollSpeed = 3;
    SpawnEnemy({.Type = kEnemySlab,
                .X = 320,
                .Y = 100,
                .HitPoints = 1,
                .ScoreValue = 1,
                .Shielded = -1,
                .RemoveOffscreen = -1});
    SpawnEnemy({.Type = kEnemySlab,
                .Param = 1,
                .X = 320,
                .Y = 100,
                .HitPoints = 1,
                .ScoreValue = 1,
                .Shielded = -1,
                .RemoveOffscreen = -1});
    Step();
    EXPECT_EQ(Enemies[0].Y, 103.0f);
    // Param 0 rides down with the scroll at 3 a step, while Param 1 climbs at the same rate.
    EXPECT_EQ(Enemies[1].Y, 97.0f);
    while (Enemies[1].Y > 80)
        Step();
    Step();
    // Once the climbing slab passes Y 80, it speeds up to more than 3 pixels a step.
    EXPECT_LT(Enemies[1].VY, -3.0f) << "speeds away over the top";
}

} // namespace
