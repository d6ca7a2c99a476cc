#include "records/math.h"
#include "records/trigonometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

TEST(Random, EmptyRangesGiveZeroWithoutDrawing) {
    SeedRandom(7);
    const uint64_t before = RandomStateForTest();
    EXPECT_EQ(RandomFloat(4, 4), 0.0f);
    EXPECT_EQ(RandomInt(7, 7), 0);
    EXPECT_EQ(RandomStateForTest(), before);
}

TEST(Random, IntegerRangesExcludeTheUpperBound) {
    SeedRandom(1);
    std::set<int> small;
    int top = -1;
    for (int i = 0; i < 20000; ++i) {
        small.insert(RandomInt(0, 2));
        const int v = RandomInt(0, 359);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 359);
        top = std::max(top, v);
    }
    EXPECT_EQ(small, (std::set<int>{0, 1}));
    EXPECT_EQ(top, 358);
    for (int i = 0; i < 1000; ++i) {
        const float f = RandomFloat(-3, 5);
        ASSERT_GE(f, -3.0f);
        ASSERT_LT(f, 5.0f);
    }
}

TEST(Random, ReseedingRepeatsTheSequenceEvenFromZero) {
    for (int seed : {0, 1, 9998}) {
        SeedRandom(seed);
        std::vector<float> first;
        for (int i = 0; i < 50; ++i)
            first.push_back(RandomNext());
        SeedRandom(seed);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(RandomNext(), first[static_cast<size_t>(i)]);
    }
    SeedRandom(0);
    const float a = RandomNext();
    SeedRandom(1);
    EXPECT_NE(a, RandomNext());
}

TEST(Geometry, AngleToCoversEveryQuadrantAndAxis) {
    struct Case {
        float x, y, expected;
    } cases[] = {
        {10, 10, 45}, {-10, 10, 135}, {-10, -10, 225}, {10, -10, 315}, {0, 5, 90},
        {0, -5, 270}, {-5, 0, 180},   {0, 0, 0},       {5, 0, 0},      {10, -0.01f, 359.94270f}};
    for (const Case& c : cases)
        EXPECT_NEAR(AngleTo(0, 0, c.x, c.y), c.expected, 1e-3) << c.x << "," << c.y;
}

TEST(Geometry, PolarOffsetWrapsNegativeAndFullTurns) {
    for (int angle : {270, -90}) {
        const Offset o = PolarOffset(angle, 10);
        EXPECT_NEAR(o.dx, 0, 1e-5);
        EXPECT_NEAR(o.dy, -10, 1e-5);
    }
    const Offset full = PolarOffset(450, 2);
    EXPECT_NEAR(full.dx, 0, 1e-5);
    EXPECT_NEAR(full.dy, 2, 1e-5);
}

TEST(Geometry, TurnDirectionSettlesOnOrJustShortOfTheTarget) {
    EXPECT_EQ(TurnDirection(10, 0), -1);
    EXPECT_EQ(TurnDirection(0, 10), 1);
    EXPECT_EQ(TurnDirection(0, 1), 0);
    EXPECT_EQ(TurnDirection(1, 0), -1);
    EXPECT_EQ(TurnDirection(90, 90), 0);
    EXPECT_EQ(TurnDirection(0, 180), -1);
    EXPECT_EQ(TurnDirection(0, 179), 1);
    EXPECT_EQ(TurnDirection(-400, 0), 0); // negative remainder
}

TEST(Geometry, BoxesAndPointsCountTheirEdges) {
    const Box a{0, 10, 0, 10};
    EXPECT_TRUE(BoxesOverlap(a, Box{10, 20, 10, 20}));
    EXPECT_FALSE(BoxesOverlap(a, Box{10.01f, 20, 0, 10}));
    EXPECT_TRUE(PointInBox(10, 0, a));
    EXPECT_FALSE(PointInBox(10, 10.5f, a));
    EXPECT_FLOAT_EQ(Distance(0, 0, 3, 4), 5);
}

// RoundEven does without the library call; it must round exactly as std::nearbyint does in the
// default rounding mode, halves to even, over the range the game's coordinates and angles use.
TEST(RoundEven, MatchesTheLibraryRoundingHalvesToEven) {
    const double cases[] = {0.0,          -0.0,          0.5,    1.5,     2.5,
                            -0.5,         -1.5,          -2.5,   0.49999, 0.5000001,
                            -0.4999999,   319.5,         320.5,  -319.5,  1e6 + .5,
                            2147483646.5, -2147483647.5, 1e-300, -1e-300};
    for (double v : cases)
        EXPECT_EQ(RoundEven(v), static_cast<int32_t>(std::nearbyint(v))) << v;
    EXPECT_EQ(RoundEven(2.5), 2);
    EXPECT_EQ(RoundEven(-2.5), -2);
    EXPECT_EQ(RoundEven(3.5), 4);
    // Every float half between -4096 and 4096, and their neighbours either side.
    for (int32_t k = -8192; k <= 8192; ++k) {
        const float half = static_cast<float>(k) / 2;
        for (float v : {std::nextafter(half, -1e9f), half, std::nextafter(half, 1e9f)})
            ASSERT_EQ(RoundEven(v), static_cast<int32_t>(std::nearbyint(v))) << v;
    }
}

// The game's own sine and cosine: for every whole degree PolarOffset turns into radians, the
// value rounded to nearest (long double gives eleven bits to spare), as the C library of this
// build also gives; any build of the game then gives exactly these.
TEST(Trigonometry, WholeDegreesGiveTheSineAndCosineRoundedToNearest) {
    for (int32_t degree = 0; degree < 360; ++degree) {
        const double radians = degree * 0.017453292519943;
        const long double r = radians;
        ASSERT_EQ(trig::Sin(radians), static_cast<double>(std::sin(r))) << degree;
        ASSERT_EQ(trig::Cos(radians), static_cast<double>(std::cos(r))) << degree;
    }
    // Past one turn and below zero the reduction by pi/2 still holds.
    for (double x : {-7.5, -1.0, 6.3, 12.0, 100.25, 4096.5}) {
        EXPECT_NEAR(trig::Sin(x), std::sin(x), 2e-16 * 4) << x;
        EXPECT_NEAR(trig::Cos(x), std::cos(x), 2e-16 * 4) << x;
    }
}

// The arc tangent is within one unit of the last place everywhere AngleTo can ask, at the edges
// of its reduction steps, and far out; the angle AngleTo makes of it, a float, is the one the C
// library's arc tangent gives over a sweep of the playfield's differences.
TEST(Trigonometry, ArcTangentIsWithinOneUnitAndGivesTheSameAngles) {
    const auto ulps = [](double a, double b) {
        return std::fabs(a - b) / (std::nextafter(std::fabs(b), 1e300) - std::fabs(b));
    };
    const double edges[] = {0.0,    1e-300, 1e-8, 0.4375, 0.6875, 1.1875,
                            2.4375, 1e10,   7e19, 1e300,  -0.5,   -3.0};
    for (double edge : edges) {
        for (double x : {edge, std::nextafter(edge, -1e300)}) {
            const double want = static_cast<double>(std::atan(static_cast<long double>(x)));
            if (want == 0)
                EXPECT_EQ(trig::Atan(x), 0.0);
            else
                EXPECT_LE(ulps(trig::Atan(x), want), 1.0) << x;
        }
    }
    int64_t differ = 0;
    for (int32_t dy = -480; dy <= 480; dy += 3) {
        for (int32_t dx = -640; dx <= 640; dx += 1) {
            if (dx == 0 || dy == 0) continue;
            const double x = (dy + 0.25) / (dx + 0.375);
            const double mine = trig::Atan(x), library = std::atan(static_cast<long double>(x));
            ASSERT_LE(ulps(mine, library), 1.0) << x;
            differ += static_cast<float>(mine * 57.2957795130823) !=
                      static_cast<float>(std::atan(x) * 57.2957795130823);
        }
    }
    EXPECT_EQ(differ, 0);
}
