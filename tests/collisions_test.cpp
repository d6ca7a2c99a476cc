/*
 * Checks the game's collision passes and the per-frame steps after them: player shots against
 * enemy parts and enemies, enemy bullets and enemy bodies against the ship, grazing and its
 * sparks, the shield restore and the boss clock. The fixture writes entries straight into the
 * global pools and marks them live. It sets the frame counter to 500, so recorded frames such as
 * DeathFrame or InvulnerableSince differ from their zero defaults. Tests that run a whole frame
 * call the passes for parts, enemies, bullets and contact in that order, then UpdateBossTimer,
 * UpdateInvulnerability and ShieldRestore. The saved-ship test depends on the restore coming after
 * the passes and before UpdateShipDeath.
 */
#include "fixture.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "persist/config.h"
#include "player/boss_time_limit.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/math.h"
#include "records/play_state.h"
#include "render/effects.h"
#include "render/text.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"

#include <cmath>

namespace {

class CollisionsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        Stage = 1;
        Score = 0;
        GameOver = 0;
        FrameCounter = 500;
        // A normal ship takes hits and grazes; an invulnerable one takes neither, as
        // AnInvulnerableShipIsNeitherHitNorGrazing shows.
        PlayerShip.State = kShipNormal;
    }
    // Places a live enemy with a 40 by 40 hit box centred on (x, y), so one at x 300 spans
    // 280..320. Recount comes after the fields are set so the pool sees the new entry.
    static Enemy& PlaceEnemy(size_t i, float x, float y, int32_t hitPoints, int32_t score,
                             int32_t state = kEnemyVulnerable) {
        Enemy& e = Enemies[i];
        e.InUse = -1;
        e.State = state;
        e.X = x;
        e.Y = y;
        e.Width = e.Height = 40;
        e.HitWidth = e.HitHeight = 40;
        e.HitPoints = hitPoints;
        e.ScoreValue = score;
        e.Type = 0;
        Enemies.Recount();
        return e;
    }
    // A part with a 20 by 20 hit box. owner is the Enemies slot it belongs to; hitZone 1 sends
    // damage to that owner, while 0 keeps it on the part's own hit points, as the two part tests
    // show.
    static EnemyPart& PlacePart(size_t i, int32_t owner, int32_t hitZone, float x, float y,
                                int32_t hitPoints, int32_t score) {
        EnemyPart& p = EnemyParts[i];
        p.InUse = -1;
        p.HitZone = hitZone;
        p.Owner = owner;
        p.X = x;
        p.Y = y;
        p.HitWidth = p.HitHeight = 20;
        p.HitPoints = hitPoints;
        p.ScoreValue = score;
        EnemyParts.Recount();
        return p;
    }
    static void PlaceShot(size_t i, float x, float y, int32_t damage = 1) {
        // The shot's hit box is 28 wide, reaching 14 either side of its centre. LiveShots is
        // raised by hand to match the shot written into the pool, and tests read it back to count
        // spent shots.
        PlayerShots[i] = {-1, damage, x, y, 32, 32, 28, 28, 0, -20, 2};
        ++PlayerShip.LiveShots;
    }
    // Bullets default to an 8 by 8 box, 4 either side, so one at x 350 covers 346..354.
    static EnemyShot& PlaceBullet(size_t i, float x, float y, int32_t size = 8) {
        EnemyShot& s = EnemyShots[i];
        s.InUse = -1;
        s.X = x;
        s.Y = y;
        s.Width = s.Height = size;
        s.HitWidth = s.HitHeight = size;
        EnemyShots.Recount();
        return s;
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> t;
        for (const FloatingText& f : FloatingTexts.items)
            if (f.InUse) t.push_back(f.Text);
        return t;
    }
    // Runs the four passes in one fixed order, the same order as a frame in the tests below.
    static void RunCollisions() {
        ShotsHitParts();
        ShotsHitEnemies();
        ShotsHitShip();
        EnemiesHitShip();
    }
};

// Every overlapping shot of the pass lands. Hit points go 1, 0, -1, -2, -3, and each landing
// scores 150 and steps the combo, so four shots give 600 and combo 4.
TEST_F(CollisionsTest, AVolleyScoresAWeakEnemyOncePerShot) {
    PlaceEnemy(3, 300, 200, 1, 150);
    for (size_t i = 0; i < 4; ++i)
        PlaceShot(i, 290 + 6 * static_cast<float>(i), 230);
    PlaceShot(4, 300, 300); // misses: the box edges are 14 + 20 from the centres
    ShotsHitEnemies();
    EXPECT_EQ(Enemies[3].State, kEnemyDying);
    EXPECT_EQ(Enemies[3].DeathFrame, 500);
    EXPECT_EQ(Enemies[3].HitPoints, -3);
    EXPECT_EQ(Score, 600);
    EXPECT_EQ(Combo, 4);
    EXPECT_EQ(MaxCombo, 4);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"X 1", "X 2", "X 3", "X 4"}));
    // The combo text is centred on the wreck: "X 4" is 56 wide.
    EXPECT_EQ(FloatingTexts[3].X, 272);
    EXPECT_EQ(FloatingTexts[3].Y, 188);
    // Five shots were placed and four spent, which leaves one.
    EXPECT_EQ(PlayerShip.LiveShots, 1);
    EXPECT_TRUE(PlayerShots[4].InUse);
}

// Overlap is inclusive: edges meeting at exactly 320 count, while a half-pixel gap (220.5 against
// 220) does not.
TEST_F(CollisionsTest, BoxEdgesTouchingCountAsAHit) {
    PlaceEnemy(0, 300, 200, 5, 10); // box 280..320, shot box half 14
    PlaceShot(0, 334, 200);         // left edge 320
    PlaceShot(1, 300, 234.5f);      // top edge 220.5: misses
    ShotsHitEnemies();
    EXPECT_EQ(Enemies[0].HitPoints, 4);
    EXPECT_FALSE(PlayerShots[0].InUse);
    EXPECT_TRUE(PlayerShots[1].InUse);
}

// Both enemies sit under the one shot and neither state takes damage, so the shot stays live.
TEST_F(CollisionsTest, ShieldedAndDyingEnemiesLetShotsThrough) {
    PlaceEnemy(0, 300, 200, 5, 10, kEnemyShielded);
    PlaceEnemy(1, 300, 200, 5, 10, kEnemyDying);
    PlaceShot(0, 300, 200);
    ShotsHitEnemies();
    EXPECT_TRUE(PlayerShots[0].InUse);
    EXPECT_EQ(Enemies[0].HitPoints, 5);
    EXPECT_EQ(Enemies[1].HitPoints, 5);
}

// A kill worth -100 from a score of 30 would give -70. The score stops at 0, and the kill still
// steps the combo.
TEST_F(CollisionsTest, AKillNeverMakesTheScoreNegative) {
    Score = 30;
    PlaceEnemy(0, 300, 200, 1, -100);
    PlaceShot(0, 300, 200);
    ShotsHitEnemies();
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(Combo, 1);
}

TEST_F(CollisionsTest, HitZonesPassDamageToTheOwnerWhoseKillHasNoComboStep) {
    Enemy& boss = PlaceEnemy(5, 300, 100, 2, 5000, kEnemyShielded);
    boss.Type = 200;
    // Hit zone 1 with zero hit points: shots on this part go to the owner in slot 5.
    PlacePart(0, 5, 1, 300, 150, 0, 0);
    // Lists part 0 among the boss's parts, so it is cleared when the boss falls.
    boss.PartSlots[3] = 0;
    PlaceShot(0, 300, 150);
    PlaceShot(1, 305, 150);
    PlaceShot(2, 310, 150);
    // A bullet far from everything, placed only so the check on EnemyShots.live has something for
    // the fallen boss to clear.
    PlaceBullet(9, 100, 100);
    ShotsHitParts();
    // The third shot finds the owner already dying and scores it again.
    EXPECT_EQ(boss.HitPoints, -1);
    EXPECT_EQ(boss.State, kEnemyDying);
    EXPECT_EQ(boss.DeathFrame, 500);
    // Two scorings of 5000: the kill at 0 hit points and the third shot at -1. An owner killed
    // through a hit zone gives no combo step and no text.
    EXPECT_EQ(Score, 10000);
    EXPECT_EQ(Combo, 0);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(PlayerShip.LiveShots, 0);
    EXPECT_FALSE(EnemyParts[0].InUse); // the fallen owner's parts go with it
    EXPECT_EQ(EnemyShots.live, 0);     // and a boss takes its bullets along
}

// Zone 0 keeps damage on the part. The first 2-damage shot takes it from 2 to 0 and the second
// lands too, which gives two scorings of 300 and two combo steps, while the owner keeps its 50.
TEST_F(CollisionsTest, ArmedPartsHaveTheirOwnHitPointsAndGiveComboSteps) {
    PlaceEnemy(5, 300, 100, 50, 5000, kEnemyShielded);
    PlacePart(2, 5, 0, 250, 150, 2, 300);
    PlaceShot(0, 250, 150, 2);
    PlaceShot(1, 250, 150, 2);
    ShotsHitParts();
    EXPECT_EQ(Enemies[5].HitPoints, 50);
    EXPECT_EQ(Score, 600);
    EXPECT_EQ(Combo, 2);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"X 1", "X 2"}));
    EXPECT_FALSE(EnemyParts[2].InUse);
}

// Both enemies overlap the only shot. Once that shot is spent the pass stops, so the second enemy
// stays vulnerable.
TEST_F(CollisionsTest, PassesStopWhenNoShotIsLeft) {
    PlaceEnemy(0, 300, 200, 1, 10);
    PlaceEnemy(1, 300, 200, 1, 10);
    PlaceShot(0, 300, 200);
    ShotsHitEnemies();
    EXPECT_EQ(Enemies[0].State, kEnemyDying);
    EXPECT_EQ(Enemies[1].State, kEnemyVulnerable);
}

// Every way a hit can land, by bullet and by contact.
TEST_F(CollisionsTest, HitsCostShieldsHalveTheComboAndRespectTheEasyGuard) {
    struct Case {
        const char* name;
        bool contact;
        int16_t difficulty, guard;
        int32_t shields, combo;
        int32_t wantShields, wantCombo, wantState;
        int16_t wantGuard;
    };
    // Columns give difficulty, guard, starting shields and combo, then the expected shields,
    // combo, state and guard. A hit halves the combo, rounding down (7 to 3, 9 to 4). Difficulty 2
    // takes two shields at 5 and one at 4, and a hit that leaves no shields starts dying. At
    // difficulty 0 a set guard takes the hit instead and is cleared.
    const Case cases[] = {
        {"normal bullet", false, 1, -1, 8, 7, 7, 3, kShipInvulnerable, -1},
        {"normal contact", true, 1, -1, 8, 1, 7, 0, kShipInvulnerable, -1},
        {"hard at 5 takes 2", false, 2, -1, 5, 4, 3, 2, kShipInvulnerable, -1},
        {"hard at 4 takes 1", true, 2, -1, 4, 0, 3, 0, kShipInvulnerable, -1},
        {"hard at 1 is fatal", false, 2, -1, 1, 9, 0, 4, kShipDying, -1},
        {"last shield by contact", true, 1, -1, 1, 0, 0, 0, kShipDying, -1},
        {"easy guard absorbs a bullet", false, 0, -1, 8, 7, 8, 7, kShipInvulnerable, 0},
        {"easy guard absorbs contact", true, 0, -1, 8, 7, 8, 7, kShipNormal, 0},
        {"easy without guard", false, 0, 0, 3, 5, 2, 2, kShipInvulnerable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pools are cleared for each case so the previous case's enemy or bullet cannot hit again.
        EnemyShots.Clear();
        Enemies.Clear();
        PlayerShip.State = kShipNormal;
        PlayerShip.Shields = c.shields;
        PlayerShip.EasyGuard = c.guard;
        PlayerShip.InvulnerableSince = 0;
        PlayerShip.DyingSince = 0;
        Difficulty = c.difficulty;
        Combo = c.combo;
        MaxCombo = 20;
        // Cleared for each case so the sound count below sees only this case.
        headless::ClearSoundLog();
        // The enemy at (330, 350) and the bullet at (324, 364) both overlap the ship's centre at
        // (320, 360), which these tests use throughout.
        if (c.contact)
            PlaceEnemy(7, 330, 350, 10, 10);
        else
            PlaceBullet(40, 324, 364);
        PlaceBullet(100, 50, 50); // far away: only a hit that leaves shields clears it
        RunCollisions();
        EXPECT_EQ(PlayerShip.Shields, c.wantShields);
        EXPECT_EQ(Combo, c.wantCombo);
        EXPECT_EQ(MaxCombo, 20);
        EXPECT_EQ(PlayerShip.State, c.wantState);
        EXPECT_EQ(PlayerShip.EasyGuard, c.wantGuard);
        EXPECT_EQ(Enemies[7].HitPoints, c.contact ? 10 : 0); // contact costs the enemy nothing
        if (!c.contact) {
            EXPECT_FALSE(EnemyShots[40].InUse);
        }
        // Only an outcome of invulnerability counts as cleared: it plays one sound and clears the
        // far bullet. A dying ship or an absorbed contact does neither.
        const bool cleared = c.wantState == kShipInvulnerable;
        EXPECT_EQ(PlayerShip.InvulnerableSince, cleared ? 500 : 0);
        EXPECT_EQ(PlayerShip.DyingSince, c.wantState == kShipDying ? 500 : 0);
        EXPECT_EQ(headless::SoundLog().size(), cleared ? 1u : 0u);
        EXPECT_EQ(EnemyShots[100].InUse != 0, !cleared);
        if (cleared) {
            EXPECT_EQ(headless::SoundLog()[0].a, 5);
        }
    }
}

// At difficulty 0 the first frame's contact is absorbed without invulnerability. The same enemy,
// still on the centre, then lands in frame 501 and costs a shield.
TEST_F(CollisionsTest, AnAbsorbedContactHitsInTheNextFrame) {
    Difficulty = 0;
    PlaceEnemy(0, 320, 360, 10, 10);
    EnemiesHitShip();
    EXPECT_EQ(PlayerShip.Shields, 8);
    EXPECT_EQ(PlayerShip.State, kShipNormal);
    FrameCounter = 501;
    EnemiesHitShip();
    EXPECT_EQ(PlayerShip.Shields, 7);
    EXPECT_EQ(PlayerShip.State, kShipInvulnerable);
    EXPECT_EQ(PlayerShip.InvulnerableSince, 501);
}

// A WallBound enemy on the centre costs nothing. Of two ordinary enemies on the centre only one
// hit lands, taking shields from 8 to 7.
TEST_F(CollisionsTest, OnlyTheFirstEnemyOnTheCentreCountsAndWallsNeverHit) {
    PlaceEnemy(0, 320, 360, 10, 10).WallBound = -1;
    EnemiesHitShip();
    EXPECT_EQ(PlayerShip.Shields, 8);
    EXPECT_EQ(PlayerShip.State, kShipNormal);
    PlaceEnemy(1, 320, 360, 10, 10);
    PlaceEnemy(2, 320, 360, 10, 10);
    EnemiesHitShip();
    EXPECT_EQ(PlayerShip.Shields, 7);
}

// The first bullet takes the last shield and halves combo 6 to 3. Dying does not stop the second
// bullet, which takes shields to -1 and combo to 1, and both bullets are spent.
TEST_F(CollisionsTest, ASecondBulletOnTheCentreAfterAFatalHitHitsAgain) {
    PlayerShip.Shields = 1;
    Combo = 6;
    PlaceBullet(0, 320, 360);
    PlaceBullet(1, 321, 359);
    ShotsHitShip();
    EXPECT_EQ(PlayerShip.Shields, -1);
    EXPECT_EQ(Combo, 1);
    EXPECT_EQ(PlayerShip.State, kShipDying);
    EXPECT_EQ(PlayerShip.DyingSince, 500);
    EXPECT_EQ(EnemyShots.live, 0);
}

// The graze box reaches 32 either side of the centre (320, 360). A bullet whose box touches it
// grazes once and is flagged in Grazed.
TEST_F(CollisionsTest, GrazingFillsTheGaugeUpToItsTarget) {
    PlaceBullet(0, 350, 360); // graze box reaches x 352; bullet box 346..354
    PlaceBullet(1, 358, 360); // box 354..362: outside
    PlaceBullet(2, 320, 394); // box 390..398 reaches the graze box's bottom 392
    FrameCounter = 502;       // no spark on frames not divisible by 3
    ShotsHitShip();
    EXPECT_EQ(GrazeCount, 2);
    EXPECT_EQ(EnemyShots[0].Grazed, -1);
    EXPECT_EQ(EnemyShots[1].Grazed, 0);
    EXPECT_EQ(EnemyShots[2].Grazed, -1);
    EXPECT_EQ(PlayerShip.State, kShipNormal);

    // From one short of the target, another pass leaves the count exactly at GrazeTarget.
    GrazeCount = GrazeTarget - 1;
    ShotsHitShip();
    EXPECT_EQ(GrazeCount, GrazeTarget);
}

// A graze throws one spark on every third frame, flung from the ship through the bullet at an
// angle off by -45..44 degrees; each spark is one random draw.
TEST_F(CollisionsTest, GrazeSparksComeEveryThirdFrameWithOneDrawEach) {
    PlaceBullet(0, 350, 360); // right of the centre: 0 degrees
    PlaceBullet(1, 320, 390); // below it: 90 degrees
    for (int32_t frame : {502, 503, 504}) {
        Explosions.Clear();
        FrameCounter = frame;
        // Reseeding each frame makes DrawsSinceSeed count only this frame's draws.
        SeedRandom(11);
        ShotsHitShip();
        // Of the three frames only 504 is divisible by 3, and it throws one spark per bullet.
        const int32_t sparks = frame % 3 == 0 ? 2 : 0;
        EXPECT_EQ(DrawsSinceSeed(11), sparks) << frame;
        ASSERT_EQ(Explosions.live, sparks) << frame;
    }
    // The sparks of frame 504 remain. Spark i belongs to bullet i, which lies at 0 or 90 degrees
    // from the centre.
    const double base[] = {0, 90};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Explosion& e = Explosions[i];
        EXPECT_EQ(e.Kind, 3);
        EXPECT_EQ(e.X, EnemyShots[i].X);
        EXPECT_EQ(e.Y, EnemyShots[i].Y);
        EXPECT_EQ(e.Lifetime, 10);
        EXPECT_NEAR(std::hypot(e.VX, e.VY), 6, 1e-4);
        // remainder folds the difference into -180..180, so a spark at 350 degrees from base 0
        // reads as -10 rather than 350.
        const double off = std::remainder(std::atan2(e.VY, e.VX) * 180 / M_PI - base[i], 360.0);
        EXPECT_GE(off, -45.001);
        EXPECT_LE(off, 44.001);
    }
}

// The EASY guard's spray: 16..23 sparks at the centre, four draws each after the count.
TEST_F(CollisionsTest, TheEasyGuardSpraysSixteenToTwentyThreeSparks) {
    Difficulty = 0;
    // Each seed can spray a different count. Every spark starts on the centre, lives 10..29 frames
    // and moves at a speed from 4 up to just below 8.
    for (int32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Explosions.Clear();
        EnemyShots.Clear();
        PlayerShip.State = kShipNormal;
        PlayerShip.EasyGuard = -1;
        PlaceBullet(0, 320, 360);
        SeedRandom(seed);
        ShotsHitShip();
        const int32_t n = Explosions.live;
        EXPECT_GE(n, 16);
        EXPECT_LE(n, 23);
        // One draw picks the count, then each spark takes four: 16 sparks make 65 draws.
        EXPECT_EQ(DrawsSinceSeed(seed), 1 + 4 * n);
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            const Explosion& e = Explosions[i];
            EXPECT_TRUE(e.Kind == 0 || e.Kind == 1);
            EXPECT_GE(e.Lifetime, 10);
            EXPECT_LE(e.Lifetime, 29);
            EXPECT_EQ(e.X, 320);
            EXPECT_EQ(e.Y, 360);
            const double speed = std::hypot(e.VX, e.VY);
            EXPECT_GE(speed, 4 - 1e-4);
            EXPECT_LT(speed, 8);
        }
    }
}

// With MatchLess set, the bullet on the centre only grazes and stays live, and the enemy on the
// centre costs nothing.
TEST_F(CollisionsTest, MatchLessTurnsHitsIntoGrazes) {
    MatchLess = -1;
    PlaceBullet(0, 320, 360);
    PlaceEnemy(0, 320, 360, 10, 10);
    ShotsHitShip();
    EnemiesHitShip();
    EXPECT_EQ(PlayerShip.Shields, 8);
    EXPECT_EQ(PlayerShip.State, kShipNormal);
    EXPECT_EQ(GrazeCount, 1);
    EXPECT_TRUE(EnemyShots[0].InUse);
}

TEST_F(CollisionsTest, AnInvulnerableShipIsNeitherHitNorGrazing) {
    PlayerShip.State = kShipInvulnerable;
    PlaceBullet(0, 320, 360);
    PlaceEnemy(0, 320, 360, 10, 10);
    RunCollisions();
    EXPECT_EQ(PlayerShip.Shields, 8);
    EXPECT_EQ(GrazeCount, 0);
    EXPECT_EQ(EnemyShots[0].Grazed, 0);
}

// A stage starts invulnerable at frame 0: the first hit can land in frame 102.
TEST_F(CollisionsTest, AStagesFirstHitComesAtFrame102) {
    ResetGameState();
    int32_t hitFrame = -1;
    // The increment runs only after the check, so hitFrame holds the frame in which the shield was
    // lost.
    for (FrameCounter = 0; FrameCounter < 200 && hitFrame < 0; ++FrameCounter) {
        // The bullet is put back whenever its slot is empty, so one always sits on the centre.
        if (!EnemyShots[0].InUse) PlaceBullet(0, 320, 360);
        RunCollisions();
        if (PlayerShip.Shields < 8) hitFrame = FrameCounter;
        UpdateBossTimer();
        UpdateInvulnerability();
        ShieldRestore();
    }
    EXPECT_EQ(hitFrame, 102);
}

// A graze fills the gauge in the frame of a fatal hit: the restore runs after the collision
// passes, gives the point back and saves the ship.
TEST_F(CollisionsTest, AGaugeFilledInTheFrameOfAFatalHitSavesTheShip) {
    PlayerShip.Shields = 1;
    GrazeCount = GrazeTarget - 1;
    // This bullet spans 341..349, inside the graze box that reaches 352, and fills the gauge; the
    // centre bullet takes the last shield.
    PlaceBullet(0, 345, 360); // graze
    PlaceBullet(1, 320, 360); // centre
    ShotsHitShip();
    EnemiesHitShip();
    ASSERT_EQ(PlayerShip.State, kShipDying);
    UpdateBossTimer();
    UpdateInvulnerability();
    // The restore raises shields from 0 to 1, makes the ship invulnerable from frame 500 and
    // resets the gauge with a new target of 450. As a result, the ship is still present after
    // UpdateShipDeath.
    ShieldRestore();
    UpdateShipDeath();
    EXPECT_EQ(PlayerShip.Shields, 1);
    EXPECT_EQ(PlayerShip.State, kShipInvulnerable);
    EXPECT_EQ(PlayerShip.InvulnerableSince, 500);
    EXPECT_EQ(PlayerShip.Present, -1);
    EXPECT_EQ(RestoreCount, 1);
    EXPECT_EQ(GrazeCount, 0);
    EXPECT_EQ(GrazeTarget, 450);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Shield Restore !"});
}

TEST_F(CollisionsTest, TheBossRunsOutOfTimeWithoutScoring) {
    // 400 hit points and no shots: the boss can only die by the clock.
    Enemy& boss = PlaceEnemy(2, 320, 100, 400, 50000);
    boss.Type = 200;
    // With these fields the first update at frame 100 shows 80 seconds, and the clock counts one
    // second every 40 frames.
    BossTimer = {-1, 400, 2, 81, 100};
    Combo = 3;
    int32_t diedAt = -1;
    for (FrameCounter = 100; FrameCounter < 4000 && diedAt < 0; ++FrameCounter) {
        UpdateBossTimer();
        if (FrameCounter == 100) {
            EXPECT_EQ(BossTimer.SecondsLeft, 80);
        }
        if (boss.State == kEnemyDying) diedAt = FrameCounter;
    }
    // 81 seconds counted at frames 100, 140, ..., 3300; out of time one frame later.
    EXPECT_EQ(diedAt, 3301);
    // Running out of time sets hit points to 0 without scoring or touching the combo.
    EXPECT_EQ(boss.HitPoints, 0);
    EXPECT_EQ(boss.DeathFrame, 3301);
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(Combo, 3);
}

TEST_F(CollisionsTest, TheBossClockStandsStillAfterGameOver) {
    PlaceEnemy(0, 320, 100, 400, 50000);
    BossTimer = {-1, 400, 0, 50, 100};
    GameOver = -1;
    // Frame 140 is 40 after 100, a counting frame, yet game over holds the clock at 50.
    FrameCounter = 140;
    UpdateBossTimer();
    EXPECT_EQ(BossTimer.SecondsLeft, 50);
    GameOver = 0;
    UpdateBossTimer();
    EXPECT_EQ(BossTimer.SecondsLeft, 49);
    // With Shown cleared, the counting frame 180 takes nothing off either.
    BossTimer.Shown = 0;
    FrameCounter = 180;
    UpdateBossTimer();
    EXPECT_EQ(BossTimer.SecondsLeft, 49);
}

} // namespace
