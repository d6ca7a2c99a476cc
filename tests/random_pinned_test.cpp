// The generator's first outputs, pinned. Every saved replay depends on these sequences: the
// constants were worked out from the generator's definition apart from this code (see
// random_reference.py), so a change that alters any of them breaks every replay ever recorded.
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace {

// Seeds a stage replay can hold (0..9998), negative and extreme ones, and values the clock gives
// (the headless start, one frame later, a day of milliseconds).
struct Pinned {
    int32_t seed;
    std::array<uint32_t, 8> draws;  // each draw as k, the value being k / 2^24
    std::array<int16_t, 7> ints;    // RandomInt over the ranges of kIntRanges, in order
    std::array<uint32_t, 4> floats; // RandomFloat over kFloatRanges, as float bits
    int32_t stageSeed;              // floor(r * 9999) of the first draw
};

constexpr std::array<std::array<int16_t, 2>, 7> kIntRanges = {
    {{0, 2}, {0, 360}, {-5, 5}, {7, 7}, {100, -100}, {0, 9999}, {-32768, 32767}}};
constexpr std::array<std::array<float, 2>, 4> kFloatRanges = {
    {{-3, 5}, {4, 4}, {0, 640}, {1.5f, 2.25f}}};

constexpr Pinned kPinned[] = {
    {0,
     {9505325, 12512141, 16290722, 7455110, 7453524, 12799243, 14719468, 8775611},
     {1, 268, 4, 0, 11, 4442, 17228},
     {0x3fc428b4, 0x0, 0x43eea670, 0x400e9bae},
     5665},
    {1,
     {6409719, 3944058, 15179666, 1510373, 6107048, 9489731, 10508749, 3427413},
     {0, 84, 4, 0, 81, 3639, 4300},
     {0x3d66fb80, 0x0, 0x43167431, 0x400b6dec},
     3820},
    {9998,
     {9181602, 4978743, 3861807, 2604208, 3099188, 11017290, 9651161, 4469641},
     {1, 106, -3, 0, 68, 1847, 10267},
     {0x3fb06688, 0x0, 0x433dec8a, 0x3fd618f2},
     5472},
    {-1,
     {2285794, 2016071, 1740549, 13785934, 10042351, 9602064, 12808450, 8364029},
     {0, 43, -4, 0, -65, 5985, 4739},
     {0xbff47c78, 0x0, 0x4299d063, 0x3fc9f5a2},
     1362},
    {1000,
     {1154796, 9685196, 14925911, 2715727, 6694802, 1379589, 13146954, 12241810},
     {0, 207, 3, 0, 67, 3990, -27380},
     {0xc01cc228, 0x0, 0x43b8baff, 0x400ab410},
     688},
    {1025,
     {3904184, 9111034, 1279061, 10511679, 113672, 10160333, 1412106, 3952377},
     {0, 195, -5, 0, -26, 67, 6920},
     {0xbf91b520, 0x0, 0x43adc778, 0x3fc751a0},
     2326},
    {86399999,
     {12445225, 15434812, 9932967, 11334986, 8989906, 8919414, 12841280, 13617333},
     {1, 331, 0, 0, -36, 5357, 2072},
     {0x403bcc52, 0x0, 0x441332a6, 0x3ff8d63e},
     7417},
    {2147483647,
     {1049582, 2698958, 16060961, 4282398, 16702114, 13551877, 13699603, 7494085},
     {0, 57, 4, 0, 48, 9954, 20168},
     {0xc01ff824, 0x0, 0x42cdea06, 0x400df366},
     625},
    {-2147483647 - 1,
     {10351189, 12659394, 1593864, 2313526, 4729939, 10889351, 11983191, 4940730},
     {1, 271, -5, 0, 72, 2818, 9767},
     {0x3ff7c954, 0x0, 0x43f17572, 0x3fc91ec3},
     6169},
};

TEST(RandomPinned, FirstOutputsOfEverySeedAreTheDefinedOnes) {
    for (const Pinned& p : kPinned) {
        SCOPED_TRACE(p.seed);
        SeedRandom(p.seed);
        for (size_t i = 0; i < p.draws.size(); ++i)
            EXPECT_EQ(RandomNext(), static_cast<float>(p.draws[i]) / 16777216.0f) << "draw " << i;

        SeedRandom(p.seed);
        for (size_t i = 0; i < kIntRanges.size(); ++i)
            EXPECT_EQ(RandomInt(kIntRanges[i][0], kIntRanges[i][1]), p.ints[i])
                << "RandomInt(" << kIntRanges[i][0] << ", " << kIntRanges[i][1] << ")";

        SeedRandom(p.seed);
        for (size_t i = 0; i < kFloatRanges.size(); ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(RandomFloat(kFloatRanges[i][0], kFloatRanges[i][1])),
                      p.floats[i])
                << "RandomFloat(" << kFloatRanges[i][0] << ", " << kFloatRanges[i][1] << ")";

        // A recording draws each stage's seed from the running generator, then re-seeds with it.
        ReplayMode = kReplayRecording;
        PrepareReplay(ReplayMode);
        Stage = 2;
        SeedRandom(p.seed);
        SeedStage();
        EXPECT_EQ(ReplayData.Seeds[2], p.stageSeed);
        const float afterStageSeed = RandomNext();
        SeedRandom(p.stageSeed);
        EXPECT_EQ(afterStageSeed, RandomNext());
    }
    ReplayMode = kReplayOff;
    Stage = 0;
}

} // namespace
