/*
 * Tests the spark pool (Explosions) and the effect pool (Effects): how spawning fills the pools
 * and uses random draws, how long a spark lives, and which sheet cells each draw pass blits on
 * which frame. SetUp sets FrameCounter to 100 because both lifetimes and animation pace are
 * measured against it. The draw tests read the headless draw log, and the draw passes free
 * finished records themselves.
 */
#include "fixture.h"

#include "records/math.h"
#include "records/play_state.h"
#include "render/effects.h"

#include <cmath>
#include <vector>

using headless::DrawCall;

class EffectsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        FrameCounter = 100;
    }
};

TEST_F(EffectsTest, ABurstIntoANearlyFullPoolDrawsForEverySparkItDrops) {
    // These 250 sparks leave 6 of the 256 slots free, so the burst of 64 can place only six
    // sparks.
    for (int32_t i = 0; i < 250; ++i)
        SpawnExplosion(0, 0, 0, 0, 1, 50);
    SeedRandom(3);
    std::vector<int32_t> angles;
    // This replays the three random draws the burst makes for every spark, so the expected angles
    // and the final random state can be known in advance.
    for (int32_t i = 0; i < 64; ++i) {
        angles.push_back(RandomInt(0, 359));
        RandomFloat(3, 8);
        RandomInt(15, 45);
    }
    const uint64_t after = RandomStateForTest();
    SeedRandom(3);
    SpawnExplosionBurst(1.5f, 40, 50, 64); // kind 1.5 rounds to 2
    // The random state moves on as though all 64 sparks had been placed, dropped ones included.
    EXPECT_EQ(RandomStateForTest(), after);
    EXPECT_EQ(Explosions.live, 256);
    const Explosion& last = Explosions[255];
    EXPECT_EQ(last.Kind, 2);
    EXPECT_FLOAT_EQ(last.X, 40);
    EXPECT_GE(last.Lifetime, 15);
    EXPECT_LE(last.Lifetime, 44);
    // The sixth spark of the burst went into the last free slot.
    const Offset v = PolarOffset(angles[5], 1);
    // Only the direction is compared, through atan2, because the speed is random.
    EXPECT_NEAR(std::atan2(last.VY, last.VX), std::atan2(v.dy, v.dx), 1e-4);
}

TEST_F(EffectsTest, SparksLiveTheirLifetimeAndOneShotSparksEndAfterTenPictures) {
    OpenDisplayWithAssets();
    // Spark 0 moves 2 pixels a frame for a lifetime of 15, so X ends at 100 + 2 × 15 = 130. Spark
    // 1 has lifetime 0, which makes it a one-shot spark.
    SpawnExplosion(0, 100, 100, 0, 2, 15);
    SpawnExplosion(3, 10, 20, 90, 1, 0);
    for (FrameCounter = 101; FrameCounter <= 115; ++FrameCounter)
        UpdateExplosions();
    EXPECT_TRUE(Explosions[0].InUse);
    EXPECT_FLOAT_EQ(Explosions[0].X, 130);
    FrameCounter = 116;
    // On the 16th update the spark is freed without moving.
    UpdateExplosions();
    EXPECT_FALSE(Explosions[0].InUse);
    EXPECT_FLOAT_EQ(Explosions[0].X, 130); // not moved on its last update
    EXPECT_TRUE(Explosions[1].InUse);      // a one-shot spark is ended by its drawing only
    EXPECT_EQ(Explosions.live, 1);

    headless::ClearDrawLog();
    for (int32_t f = 0; f < 12; ++f)
        DrawExplosions();
    const auto& log = headless::DrawLog();
    // Twelve draw calls give only ten blits, because the one-shot spark ends after its tenth
    // picture.
    ASSERT_EQ(log.size(), 10u);
    // It has moved 16 pixels down since it was spawned.
    EXPECT_EQ(log[0], (DrawCall{DrawCall::Blit, 2, 28, 16, 16, 18, 256, 124, 16, 16}));
    EXPECT_EQ(log[9].sx, 256 + 16 * 9);
    EXPECT_EQ(Explosions.live, 0);
}

TEST_F(EffectsTest, LoopingSparksCycleEightPicturesInTheirKindsRow) {
    OpenDisplayWithAssets();
    headless::ClearDrawLog();
    // The blit lands at the centre minus 8 in each direction, so 50.5 gives 42.5, which rounds to
    // 42.
    SpawnExplosion(1, 50.5f, 60, 0, 0, 100);
    for (int32_t f = 0; f < 9; ++f)
        DrawExplosions();
    const auto& log = headless::DrawLog();
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[0], (DrawCall{DrawCall::Blit, 42, 52, 16, 16, 1, 464, 304, 16, 16}));
    EXPECT_EQ(log[7].sx, 464 + 16 * 7);
    // The ninth draw wraps back to the first of the eight pictures.
    EXPECT_EQ(log[8].sx, 464);
}

TEST_F(EffectsTest, ARingHasItsSpokesBelow360EachASlowingColumn) {
    // The spoke step is 360 / 16 truncated to 22, which gives spokes at 0, 22, ... 352, seventeen
    // in all. Each spoke is a column of 8 effects with speeds 10 down to 3, so 17 × 8 = 136.
    SpawnEffectRing(kEffectSmallBlast, 200, 200, 10, 16, 8);
    EXPECT_EQ(Effects.live, 136);
    // Spoke 1 (22 degrees) starts at index 8, at speed 10 again.
    const Offset v = PolarOffset(22, 10);
    EXPECT_FLOAT_EQ(Effects[8].VX, v.dx);
    EXPECT_FLOAT_EQ(Effects[8].VY, v.dy);
    EXPECT_FLOAT_EQ(Effects[7].VX, 3);
    const Offset last = PolarOffset(352, 3);
    EXPECT_FLOAT_EQ(Effects[135].VY, last.dy);

    Effects.Clear();
    // A speed of 1.5 rounds to 2 and drops by 1 down the column, and 8 spokes of 3 make 24
    // effects.
    SpawnEffectRing(kEffectShotHit, 0, 0, 1.5f, 8, 3); // speeds 2, 1, then still
    ASSERT_EQ(Effects.live, 24);
    EXPECT_FLOAT_EQ(Effects[0].VX, 2);
    EXPECT_FLOAT_EQ(Effects[1].VX, 1);
    EXPECT_EQ(Effects[2].VX, 0);
    EXPECT_EQ(Effects[2].VY, 0);
    MoveEffects();
    EXPECT_FLOAT_EQ(Effects[0].X, 2);
    EXPECT_FLOAT_EQ(Effects[2].X, 0);

    Effects.Clear();
    // Zero spokes spawn nothing.
    SpawnEffectRing(kEffectSmallBlast, 0, 0, 5, 0, 3);
    EXPECT_EQ(Effects.live, 0);
}

class EffectDrawTest : public EffectsTest {
  protected:
    void SetUp() override {
        EffectsTest::SetUp();
        OpenDisplayWithAssets();
        headless::ClearDrawLog();
    }
    // Cells drawn, per frame, over `frames` frames of both passes.
    static std::vector<std::vector<int32_t>> Run(int32_t frames) {
        std::vector<std::vector<int32_t>> out;
        for (int32_t f = 0; f < frames; ++f) {
            headless::ClearDrawLog();
            DrawLargeEffects();
            DrawSmallEffects();
            std::vector<int32_t> cells;
            for (const DrawCall& c : headless::DrawLog())
                cells.push_back(c.sx);
            out.push_back(cells);
            FrameCounter += 1;
        }
        return out;
    }
};

TEST_F(EffectDrawTest, EachKindShowsItsCellsAtItsOwnPace) {
    // The effect starts on odd frame 101, so its first 48-pixel cell is still shown on the next
    // frame.
    FrameCounter = 101;
    SpawnEffect(kEffectBlast, 100, 100, 0, 0);
    const auto frames = Run(16);
    // Kind 1 advances on even frames: the first cell lasts until frame 102.
    EXPECT_EQ(frames[0], std::vector<int32_t>{192});
    EXPECT_EQ(frames[1], std::vector<int32_t>{192});
    EXPECT_EQ(frames[2], std::vector<int32_t>{240});
    EXPECT_EQ(frames[13], std::vector<int32_t>{192 + 48 * 6});
    // Once the seventh cell has been shown, the next pass draws nothing and frees the effect.
    EXPECT_TRUE(frames[14].empty());
    EXPECT_EQ(Effects.live, 0);
}

TEST_F(EffectDrawTest, TheLargeFireballsFirstCellLastsUntilAMultipleOfFour) {
    for (const int32_t start : {100, 101, 103}) {
        Effects.Clear();
        FrameCounter = start;
        SpawnEffect(kEffectLargeBlast, 300, 300, 0, 0);
        const auto frames = Run(32);
        int32_t firstCell = 0;
        while (frames[static_cast<size_t>(firstCell)] == std::vector<int32_t>{0})
            ++firstCell;
        // From start 101 the first cell lasts 4 - 1 + 1 = 4 frames, from 103 it lasts 2 frames,
        // and from 100 it lasts 1 frame.
        EXPECT_EQ(firstCell, start % 4 == 0 ? 1 : 4 - start % 4 + 1) << start;
    }
    // Cells 6 lie on the second row.
    headless::ClearDrawLog();
    Effects.Clear();
    SpawnEffect(kEffectLargeBlast, 300, 300, 0, 0);
    Effects[0].AnimFrame = 6;
    DrawLargeEffects();
    // The blit sits 48 pixels up and left of (300, 300), and cell 6 is read at sx 96, sy 96.
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{{DrawCall::Blit, 252, 252, 96, 96, 4, 96, 96, 96, 96}}));
}

TEST_F(EffectDrawTest, SmallEffectsAreDrawnByTheSecondPassAndFreedByTheFirstPassAfterwards) {
    SpawnEffect(kEffectShotHit, 12.5f, 20, 0, 0);
    SpawnEffect(kEffectSmallBlast, 50, 50, 0, 0);
    SpawnEffect(kEffectBulletGone, 50, 50, 0, 0);
    // The large pass draws only the small blast, at 50 - 12 = 38 for its 24-pixel cell; the other
    // two kinds are left to the second pass.
    DrawLargeEffects();
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{{DrawCall::Blit, 38, 38, 24, 24, 4, 192, 144, 24, 24}}));
    headless::ClearDrawLog();
    DrawSmallEffects();
    // The shot hit at 12.5 - 12 = 0.5 rounds to 0.
    EXPECT_EQ(headless::DrawLog(),
              (std::vector<DrawCall>{{DrawCall::Blit, 0, 8, 24, 24, 4, 192, 170, 24, 24},
                                     {DrawCall::Blit, 38, 38, 24, 24, 4, 336, 170, 24, 24}}));
    Effects[0].AnimFrame = 5; // shown its fifth picture
    headless::ClearDrawLog();
    DrawLargeEffects();
    EXPECT_EQ(headless::DrawLog().size(), 1u);
    // The large pass frees the shot hit once it has reached its fifth picture, while still drawing
    // the small blast.
    EXPECT_FALSE(Effects[0].InUse);
    EXPECT_EQ(Effects.live, 2);
}
