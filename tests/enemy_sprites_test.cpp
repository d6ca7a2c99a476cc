/*
 * Checks the enemy draw passes against the headless draw log. Each test spawns enemies into the
 * shared pool, runs one or more passes, and compares the logged calls by sheet, screen position
 * and source cell. The fixture's SetUp must finish before any spawn, because the sheets the passes
 * draw from come from OpenDisplayWithAssets. The passes also step some animation frames, so
 * drawing the same enemy again shows how its frame moves.
 */
#include "fixture.h"

#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "enemies/midsize_slots.h"
#include "records/play_state.h"
#include "render/sprites.h"

#include <functional>
#include <vector>

using headless::DrawCall;

namespace {

class EnemySpritesTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        // Cleared after the display is set up so that each test's log starts empty and holds only
        // the calls its passes make.
        headless::ClearDrawLog();
    }
    // Scans the pool from its top index down and returns the first in-use enemy of the type, which
    // the tests treat as the one just spawned. It throws if there is none, for example when the
    // pool is full.
    static Enemy& Spawn(int32_t type, float x = 100, float y = 100, int32_t param = 0) {
        SpawnEnemy(
            {.Type = type, .Param = param, .X = x, .Y = y, .HitPoints = 5, .ScoreValue = 100});
        for (int32_t i = Enemies.kCapacity - 1; i >= 0; --i)
            if (Enemies[i].InUse && Enemies[i].Type == type) return Enemies[i];
        throw std::logic_error("spawn failed");
    }
    // The enemy passes in the order the play frame draws them.
    static void DrawEnemyPasses() {
        DrawWalls();
        DrawWallBosses();
        DrawLargeStructures();
        DrawEmplacements();
        DrawSmallObjects();
        DrawLargeCraft();
        DrawBosses();
        DrawMidSizeCraft();
        DrawSmallFliers();
    }
    // The sheet index (src) of every logged call, in the order the calls were made.
    static std::vector<int32_t> SheetsDrawn() {
        std::vector<int32_t> sheets;
        for (const DrawCall& c : headless::DrawLog())
            sheets.push_back(c.src);
        return sheets;
    }
    static DrawCall BlitOf(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sheet, int32_t sx,
                           int32_t sy) {
        // Gives the source the same width and height as the destination, so it describes an
        // unscaled copy; a Stretch call is any call whose source size differs.
        return {DrawCall::Blit, x, y, w, h, sheet, sx, sy, w, h};
    }
};

// Twelve spawns give ten calls because the two markers draw nothing. The passes run group by
// group, and within one pass the enemies go in pool order, so the diver at index 0 is drawn before
// the one at index 9.
TEST_F(EnemySpritesTest, PassesLayerByGroupThenByPoolIndex) {
    Spawn(kEnemyDiver, 10);   // 0: small flier, drawn last of all
    Spawn(kEnemyGunship, 20); // 1: mid-size craft
    Spawn(901, 320, 240);
    Spawn(kEnemyWallGun, 40);
    Spawn(kEnemySmallRock, 50);
    Spawn(kEnemyStage1Boss, 60);
    Spawn(kEnemySideCruiser, 70);
    Spawn(kEnemyRingTower, 80);
    Spawn(kEnemyWallBoss, 90);
    Spawn(kEnemyDiver, 110);      // 9: a second flier covers the first
    Spawn(kEnemyMarker, 120);     // never drawn
    Spawn(kEnemyBossMarker, 130); // never drawn
    DrawEnemyPasses();
    EXPECT_EQ(SheetsDrawn(), (std::vector<int32_t>{26, 30, 30, 28, 17, 24, 10, 8, 5, 5}));
    // The 48-pixel diver cell is centred on x, so its left edge is 10 - 24 = -14.
    EXPECT_EQ(headless::DrawLog()[8].x, 10 - 24);
    EXPECT_EQ(headless::DrawLog()[9].x, 110 - 24);
}

TEST_F(EnemySpritesTest, EachTypeFindsItsCell) {
    struct Case {
        int32_t type, param, facing, frame, work15;
        float x;
        DrawCall expected;
    };
    // Every case draws at y 100, so a 48-pixel cell starts at 76, a 64-pixel cell at 68 and an
    // 80-pixel cell at 60. Type 2 with param 0 shrinks its 48 cell to 24, landing at 100 - 12 =
    // 88.
    const Case cases[] = {
        // Half-pixel centres round to even.
        {9, 0, 0, 0, 0, 100.5f, BlitOf(76, 76, 48, 48, 14, 0, 0)},
        {9, 0, 0, 0, 0, 101.5f, BlitOf(78, 76, 48, 48, 14, 0, 0)},
        {1, 0, 540, 0, 0, 100, BlitOf(76, 76, 48, 48, 5, 0, 48 + 3 * 48)}, // past 359: row 9 -> 3
        {1, 0, 350, 0, 0, 100, BlitOf(76, 76, 48, 48, 5, 240, 48 + 5 * 48)},
        {2, 1, 90, 0, 0, 100, BlitOf(76, 76, 48, 48, 5, 289 + 144, 96)},
        {2, 0, 90, 0, 0, 100, {DrawCall::Stretch, 88, 88, 24, 24, 5, 433, 96, 48, 48}},
        {3, 0, 0, 8, 0, 100, BlitOf(76, 76, 48, 48, 5, 384, 337)},
        {3, 0, 0, 9, 0, 100, BlitOf(76, 76, 48, 48, 5, 48, 385)},
        {5, 0, 0, 2, 0, 100, BlitOf(76, 76, 48, 48, 6, 96, 96)},
        {11, 0, 0, 9, 0, 100, BlitOf(76, 76, 48, 48, 13, 48, 337)},
        {15, 0, 0, 10, 0, 100, BlitOf(68, 68, 64, 64, 25, 64, 128)},
        {15, 0, 0, 8, 0, 100, BlitOf(68, 68, 64, 64, 25, 512, 64)},
        {17, 0, 200, 3, 0, 100, BlitOf(68, 68, 64, 64, 25, 128, 320 + 3 * 64)},
        {19, 0, 130, 0, 0, 100, BlitOf(68, 68, 64, 64, 42, 0, 128)},
        {13, 0, 70, 0, 0, 100, BlitOf(76, 76, 48, 48, 19, 320 + 48, 193 + 48)},
        {51, 0, 324, 0, 0, 100, BlitOf(60, 60, 80, 80, 28, 320, 640)},
        {54, 0, 0, 1, 0, 100, BlitOf(60, 60, 80, 80, 29, 80, 160)},
        {56, 0, 0, 1, 0, 100, BlitOf(60, 60, 80, 80, 29, 240, 240)},
        {57, 0, 45, 0, 0, 100, BlitOf(60, 60, 80, 80, 29, 0, 320 + 80)},
        {104, 0, 0, 0, 0, 100, BlitOf(52, 36, 96, 128, 8, 288, 128)},
        {113, 0, 0, 0, 0, 100, BlitOf(52, 36, 96, 128, 19, 96, 192)},
        {115, 0, 0, 0, 0, 100, BlitOf(20, 4, 160, 192, 24, 193, 240)},
        {116, 0, 0, 0, 0, 100, BlitOf(4, 4, 192, 192, 24, 352, 0)},
        {117, 0, 0, 0, 1, 100, BlitOf(36, -16, 128, 232, 19, 321, 248)},
        {117, 0, 0, 0, 0, 100, BlitOf(36, -16, 128, 232, 19, 321, 16)},
        {149, 0, 0, 0, 0, 100, BlitOf(-60, 20, 320, 160, 19, 0, 321)},
        {150, 0, 0, 0, 0, 100, BlitOf(20, 20, 160, 160, 30, 0, 0)},
        {151, 0, 0, 0, 1, 100, BlitOf(60, 20, 80, 160, 30, 80, 160)},
        {152, 0, 0, 0, 0, 100, BlitOf(50, 20, 100, 160, 30, 0, 320)},
        {200, 0, 0, 0, 0, 100, BlitOf(28, 4, 144, 192, 10, 0, 0)},
        {201, 0, 0, 0, 0, 100, BlitOf(28, 4, 144, 192, 10, 144, 0)},
        {202, 0, 0, 0, 2, 100, BlitOf(-8, -28, 216, 256, 10, 432, 193)},
        {203, 0, 0, 0, 1, 100, BlitOf(-92, -76, 384, 352, 21, 0, 352)},
        {250, 0, 0, 0, 0, 100, BlitOf(100, 100, 0, 0, 30, 161, 0)},
        {400, 0, 0, 0, 0, 100, BlitOf(4, -100, 192, 400, 24, 0, 0)},
        {401, 0, 0, 0, 0, 100, BlitOf(20, -20, 160, 240, 24, 192, 0)},
    };
    for (const Case& c : cases) {
        // The pool is emptied for each case so that exactly one enemy is drawn.
        Enemies.Clear();
        Enemy& e = Spawn(c.type, c.x, 100, c.param);
        e.Facing = c.facing;
        e.Frame = c.frame;
        // Some types choose their cell from the shared work slot. Type 117 reads 1 there as sy 248
        // and 0 as sy 16.
        e.Work[kSharedWorkSlot] = c.work15;
        headless::ClearDrawLog();
        DrawEnemyPasses();
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " facing " << c.facing << " frame " << c.frame);
        // ASSERT rather than EXPECT, so [0] is never read from an empty log.
        ASSERT_EQ(headless::DrawLog().size(), 1u);
        EXPECT_EQ(headless::DrawLog()[0], c.expected);
    }
}

// Only the param 0 slab adds the plate from sheet 24, at 300 - 128 and 200 - 90. The plate is
// logged before both bodies, and each body sits at 300 - 80 and 200 - 40.
TEST_F(EnemySpritesTest, SlabDrawsItsPlateOnlyForParamZero) {
    Spawn(kEnemySlab, 300, 200, 0);
    Spawn(kEnemySlab, 300, 200, 1);
    DrawMidSizeCraft();
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{BlitOf(172, 110, 256, 180, 24, 352, 193),
                                     BlitOf(220, 160, 160, 80, 14, 384, 288),
                                     BlitOf(220, 160, 160, 80, 14, 384, 288)}));
}

// Half of 33 is 16 after truncation, so the corner is 100 - 16 = 84 on both axes.
TEST_F(EnemySpritesTest, OddWidthsAreHalvedWithTheRemainderDropped) {
    Enemy& e = Spawn(kEnemySideRunner);
    e.Width = 33;
    e.Height = 33;
    DrawSmallFliers();
    ASSERT_EQ(headless::DrawLog().size(), 1u);
    EXPECT_EQ(headless::DrawLog()[0].x, 84);
    EXPECT_EQ(headless::DrawLog()[0].y, 84);
}

// Frames shown over several drawn frames.
std::vector<int32_t> FramesShown(Enemy& e, const std::function<void()>& pass, int32_t frames,
                                 int32_t cellWidth, int32_t originX = 0) {
    std::vector<int32_t> shown;
    for (int32_t k = 0; k < frames; ++k) {
        headless::ClearDrawLog();
        pass();
        // The column is the cell index measured from originX. Because each pass steps the frame
        // before drawing, the entries trace the animation one draw at a time.
        shown.push_back((headless::DrawLog().at(0).sx - originX) / cellWidth);
    }
    (void)e;
    return shown;
}

// With no drift the diver rolls one frame a draw toward 3 and stops there. A positive VX rolls it
// toward 6, and a negative one toward 0.
TEST_F(EnemySpritesTest, BankAnimationsRollTowardRestOrTheLimit) {
    Enemy& flier = Spawn(kEnemyDiver);
    flier.Frame = 6;
    EXPECT_EQ(FramesShown(flier, DrawSmallFliers, 4, 48), (std::vector<int32_t>{5, 4, 3, 3}));
    flier.VX = 2;
    EXPECT_EQ(FramesShown(flier, DrawSmallFliers, 4, 48), (std::vector<int32_t>{4, 5, 6, 6}));
    flier.VX = -0.1f;
    EXPECT_EQ(FramesShown(flier, DrawSmallFliers, 7, 48),
              (std::vector<int32_t>{5, 4, 3, 2, 1, 0, 0}));
    flier.InUse = 0;

    Enemy& craft = Spawn(kEnemyTracker);
    craft.Frame = 8;
    // When still, the tracker stops at 5 coming down from 8 and at 3 coming up from 0. With VX 1
    // it goes to 8 and holds there.
    EXPECT_EQ(FramesShown(craft, DrawSmallFliers, 4, 48), (std::vector<int32_t>{7, 6, 5, 5}));
    craft.Frame = 0;
    EXPECT_EQ(FramesShown(craft, DrawSmallFliers, 4, 48), (std::vector<int32_t>{1, 2, 3, 3}));
    craft.VX = 1;
    craft.Frame = 7;
    EXPECT_EQ(FramesShown(craft, DrawSmallFliers, 3, 48), (std::vector<int32_t>{8, 8, 8}));
    craft.InUse = 0;

    // The ring cruiser counts as still while its drift rounds to 0 or it says it is level.
    Enemy& gunship = Spawn(kEnemyRingCruiser);
    gunship.VX = 0.4f;
    gunship.Frame = 5;
    // The cells run four to a row, so column = frame % 4. From frame 5 the still cruiser steps to
    // 4 and then 3, and the columns shown are 0 and 3.
    EXPECT_EQ(FramesShown(gunship, DrawMidSizeCraft, 2, 96), (std::vector<int32_t>{0, 3}));
    gunship.VX = 3;
    gunship.Work[ring_cruiser::kLevel] = 1;
    // The level flag makes a VX of 3 count as still, so the cruiser stays at frame 3. Clearing the
    // flag lets it step to 4.
    EXPECT_EQ(FramesShown(gunship, DrawMidSizeCraft, 1, 96), (std::vector<int32_t>{3}));
    gunship.Work[ring_cruiser::kLevel] = 0;
    EXPECT_EQ(FramesShown(gunship, DrawMidSizeCraft, 1, 96), (std::vector<int32_t>{0}));
    EXPECT_EQ(gunship.Frame, 4); // second row, first cell
    EXPECT_EQ(headless::DrawLog().at(0).sy, 288 + 96);
}

// Frame is read before each draw, so the list shows each draw adding one until MaxFrame 12 wraps
// it back to 0.
TEST_F(EnemySpritesTest, CyclingAnimationsWrapAtTheirLimit) {
    Enemy& e = Spawn(kEnemyWeaver);
    e.MaxFrame = 12;
    std::vector<int32_t> frames;
    for (int32_t k = 0; k < 13; ++k) {
        frames.push_back(e.Frame);
        DrawSmallFliers();
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
    e.InUse = 0;

    // Rocks advance before they are drawn and show 0..limit; other types of their range animate
    // unseen.
    Enemy& rock = Spawn(kEnemyLargeRock);
    Enemy& unseen = Spawn(350);
    unseen.MaxFrame = 3;
    // The rock steps before it is drawn, so its first draw already shows 1, and after 7 it wraps
    // to 0.
    EXPECT_EQ(FramesShown(rock, DrawSmallObjects, 9, 64),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(headless::DrawLog().at(0).sy, 32);
    EXPECT_EQ(unseen.Frame, 1); // 1, 2, 3, 0, 1, 2, 3, 0, 1
}

TEST_F(EnemySpritesTest, EveryEnemyPassOutlinesEveryEnemyInUse) {
    // A nonzero HitBoxOverlay switches the outlines on. Outlines leave no entry in the log, so
    // only the hit-point digits, drawn from sheet 2, show up.
    HitBoxOverlay = -1;
    Spawn(kEnemyDiver);
    Spawn(912, 320, 240);
    headless::ClearDrawLog();
    DrawBosses(); // draws no picture of its own, outlines both with their hit points
    const size_t withNumbers = headless::DrawLog().size();
    EXPECT_GT(withNumbers, 0u);
    for (const DrawCall& c : headless::DrawLog())
        EXPECT_EQ(c.src, 2) << "only the hit-point digits are blits";
    headless::ClearDrawLog();
    DrawLargeCraft(); // outlines without numbers
    EXPECT_TRUE(headless::DrawLog().empty());
    headless::ClearDrawLog();
    DrawWalls(); // walls get no outline: only the wall itself
    EXPECT_EQ(headless::DrawLog().size(), 1u);
    // With the overlay off, the boss pass logs nothing at all.
    HitBoxOverlay = 0;
    headless::ClearDrawLog();
    DrawBosses();
    EXPECT_TRUE(headless::DrawLog().empty());
}

TEST_F(EnemySpritesTest, WallsDrawWholeAndMirrorAsAFullCopy) {
    // With DebugMirror set, the debug window gets its own copies, counted by DebugWindowBlits and
    // not by the draw log.
    DebugMirror = -1;
    Spawn(912, 320, 239.5f);
    Spawn(914, 320, 0);          // no picture for wall 14
    Spawn(kEnemySeeker, 50, 50); // the seeker and rocks stay out of the mirror
    Spawn(kEnemySmallRock, 50, 50);
    Spawn(kEnemyDiver, 50, 50);
    const int32_t before = headless::DebugWindowBlits();
    DrawEnemyPasses();
    // Wall 912 is drawn as the whole 640 by 480 picture at the origin, whatever its y.
    EXPECT_EQ(headless::DrawLog().at(0), BlitOf(0, 0, 640, 480, 43, 0, 0));
    // Here 43 is the wall, 17 the small rock, 7 the seeker and 5 the diver.
    EXPECT_EQ(SheetsDrawn(), (std::vector<int32_t>{43, 17, 7, 5}));
    EXPECT_EQ(headless::DebugWindowBlits() - before, 2); // the wall and the flier
    DebugMirror = 0;
}

TEST_F(EnemySpritesTest, EmptyPoolDrawsNothing) {
    Spawn(kEnemyDiver);
    // Zeroing the live count alone is enough to make every pass skip the diver that is still
    // marked in use.
    Enemies.live = 0; // the passes trust the live count
    DrawEnemyPasses();
    EXPECT_TRUE(headless::DrawLog().empty());
}

} // namespace
