// The script of stage 3 as a table of rows, plus the few rules a row cannot say.
#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "stages/stage_rules.h"
#include "stages/stage_script.h"

#include <vector>

namespace {

// x = base + perFrame for each frame since the row's window opened.
constexpr Coord Sliding(float base, float perFrame) {
    // Edge::None keeps base as an absolute x. With Sliding(260, -4) in an Every(750, 810, 10) row,
    // walls made at 750, 760 and 770 sit at 260, 220 and 180, while the Sliding(380, 4) partner
    // goes 380, 420, 460, so the pair spreads apart.
    return {base, Edge::None, 0, 0, perFrame};
}

// The stage-3 alternations: which side the next bank of walls and the next curving diver take.
constexpr std::size_t kWallsAlternate = 0;
// Two slots of StageScratch. Slot 0 holds the side of the next wall bank, slot 1 the side of the
// next curving dasher. Rows write 0 to a slot before each run of alternations, so every run opens
// with its zero branch.
constexpr std::size_t kDiversAlternate = 1;

// The stage-3 "wall": a slow, tough emplacement row.
constexpr Spawn Wall(Coord x, int32_t hitPoints = 200, int32_t score = 2000) {
    // Walls are drifters with param 0 that enter at y -24, with 200 hit points and a score of 2000
    // unless the row overrides them, as the rows at 2210 and 5700 do.
    return Foe(kEnemyDrifter, 0, x, Fixed(-24), hitPoints, score);
}
// A plain x goes through Fixed, so Wall(260) and Wall(Fixed(260)) spawn the same wall.
constexpr Spawn Wall(float x) {
    return Wall(Fixed(x));
}

// Types 8 and 9 whose param is drawn from the one-value range 0..0 before their x.
void DrawnPairAt(float lo, float hi) {
    // The tracker comes first with 6 hit points, then the curving gunner with 4. Each draws its
    // param and then its x between lo and hi, so the four random draws come in the order param, x,
    // param, x.
    for (const auto& [type, hitPoints] :
         {std::pair{kEnemyTracker, 6}, std::pair{kEnemyCurvingGunner, 4}}) {
        const int32_t param = RandomInt(0, 1);
        const float x = RandomFloat(lo, hi);
        // Spawned straight through StageSpawnSink at y -24 with a score of 400, not built from a
        // Foe.
        StageSpawnSink({.Type = type,
                        .Param = param,
                        .X = x,
                        .Y = -24,
                        .HitPoints = hitPoints,
                        .ScoreValue = 400,
                        .RemoveOffscreen = -1});
    }
}

void WallsAt(std::initializer_list<float> xs) {
    // Each wall is made at the current frame, in the order the xs are listed.
    for (const float x : xs)
        MakeSpawn(Wall(x), FrameCounter, FrameCounter);
}

// One heavy craft when the ship is in the middle lane, a pair when it is to either side.
void ChooseByShipPosition(int32_t) {
    // The ship's x on the single frame of the At(2000) row decides the whole wave.
    const float x = PlayerShip.X;
    // The middle lane is strictly between 210 and 430. At exactly 210 or 430 neither test holds,
    // and that frame spawns nothing.
    if (x > 210 && x < 430) {
        StageSpawnSink({.Type = kEnemyHeavyGunship,
                        .X = 320,
                        .Y = -64,
                        .HitPoints = 140,
                        .ScoreValue = 4000,
                        .RemoveOffscreen = -1});
    } else if (x < 210 || x > 430) {
        // Each craft of the pair enters 32 beyond its edge at y 48 with 60 hit points; only the
        // right-hand one has Param 1.
        StageSpawnSink({.Type = kEnemyGunship,
                        .Param = 1,
                        .X = PlayfieldWidth + 32,
                        .Y = 48,
                        .HitPoints = 60,
                        .ScoreValue = 2000,
                        .RemoveOffscreen = -1});
        StageSpawnSink({.Type = kEnemyGunship,
                        .X = -32,
                        .Y = 48,
                        .HitPoints = 60,
                        .ScoreValue = 2000,
                        .RemoveOffscreen = -1});
    }
}

void AlternateWallsFromRight(int32_t) {
    // A nonzero slot lays the right-hand bank, stepping from 580 down to 300, and clears the slot.
    // Zero lays the left bank from 60 up to 340 and sets it. Successive calls therefore alternate,
    // and the two banks overlap at 300 and 340.
    if (StageScratch[kWallsAlternate] != 0) {
        WallsAt({580, 540, 500, 460, 420, 380, 340, 300});
        StageScratch[kWallsAlternate] = 0;
    } else {
        WallsAt({60, 100, 140, 180, 220, 260, 300, 340});
        StageScratch[kWallsAlternate] = 1;
    }
}

void AlternateWallsCentreOrSides(int32_t) {
    // Uses the same slot as AlternateWallsFromRight, which the rows at 4400 and 4500 clear first.
    // The first call then takes the zero branch and lays the two side banks, 60–180 and 460–580,
    // leaving the middle open. The next call lays the centre bank, 220–420.
    if (StageScratch[kWallsAlternate] != 0) {
        WallsAt({220, 260, 300, 340, 380, 420});
        StageScratch[kWallsAlternate] = 0;
    } else {
        WallsAt({60, 100, 140, 180, 580, 540, 500, 460});
        StageScratch[kWallsAlternate] = 1;
    }
}

void AlternateCurvingDivers(int32_t) {
    // A nonzero slot sends a param-6 dasher from 48 inside the right edge. Zero sends a param-5
    // one from x 48. After the At(4800) reset, the first call of the run from 4850 comes from the
    // left.
    if (StageScratch[kDiversAlternate] != 0) {
        StageSpawnSink({.Type = kEnemyDasher,
                        .Param = 6,
                        .X = PlayfieldWidth - 48,
                        .Y = 48,
                        .HitPoints = 6,
                        .ScoreValue = 400,
                        .RemoveOffscreen = -1});
        StageScratch[kDiversAlternate] = 0;
    } else {
        StageSpawnSink({.Type = kEnemyDasher,
                        .Param = 5,
                        .X = 48,
                        .Y = 48,
                        .HitPoints = 6,
                        .ScoreValue = 400,
                        .RemoveOffscreen = -1});
        StageScratch[kDiversAlternate] = 1;
    }
}

// Each trio puts a param-1 opener with 2 hit points between two param-0 openers with 3, spaced 60
// apart. The three trios cover the centre, the left and the right in that order.
const std::vector<Spawn> kDiveTrio4650 = {Foe(kEnemyOpener, 0, Fixed(260), Fixed(-24), 3),
                                          Foe(kEnemyOpener, 1, Fixed(320), Fixed(-24), 2),
                                          Foe(kEnemyOpener, 0, Fixed(380), Fixed(-24), 3)};
const std::vector<Spawn> kDiveTrio4680 = {Foe(kEnemyOpener, 0, Fixed(100), Fixed(-24), 3),
                                          Foe(kEnemyOpener, 1, Fixed(160), Fixed(-24), 2),
                                          Foe(kEnemyOpener, 0, Fixed(220), Fixed(-24), 3)};
const std::vector<Spawn> kDiveTrio4710 = {Foe(kEnemyOpener, 0, Fixed(420), Fixed(-24), 3),
                                          Foe(kEnemyOpener, 1, Fixed(480), Fixed(-24), 2),
                                          Foe(kEnemyOpener, 0, Fixed(540), Fixed(-24), 3)};

std::vector<Spawn> AllNineDivers() {
    // Copies the trios in the order centre, left, right. It runs while kStage3Rows is initialised,
    // which is declared after the three vectors in this file and so is built after them.
    std::vector<Spawn> all = kDiveTrio4650;
    all.insert(all.end(), kDiveTrio4680.begin(), kDiveTrio4680.end());
    all.insert(all.end(), kDiveTrio4710.begin(), kDiveTrio4710.end());
    return all;
}

// Rows are not listed in frame order: At(2000) follows the rows from 2260, and At(3650) follows
// At(4400). Callback rows carry an empty foe list and do their work in the function, which
// receives the frame as an int32_t. Every(2260, 5679, 20) keeps walls at 20 and 620 going until
// the closing pair At(5680).
const std::vector<StageRow> kStage3Rows = {
    {Every(200, 290, 10),
     {Foe(kEnemyUTurner, 0, Fixed(40), Fixed(-24), 4),
      Foe(kEnemyUTurner, 1, Fixed(600), Fixed(-24), 4)}},
    {Every(300, 360, 20),
     {Foe(kEnemyCircler, 4, Fixed(80), Fixed(-24), 4),
      Foe(kEnemyCircler, 4, Fixed(140), Fixed(-24), 4),
      Foe(kEnemyCircler, 4, Fixed(200), Fixed(-24), 4),
      Foe(kEnemyCircler, 4, Fixed(260), Fixed(-24), 4),
      Foe(kEnemyCircler, 4, Fixed(560), Fixed(-24), 4),
      Foe(kEnemyCircler, 4, Fixed(500), Fixed(-24), 4),
      Foe(kEnemyCircler, 4, Fixed(440), Fixed(-24), 4),
      Foe(kEnemyCircler, 4, Fixed(380), Fixed(-24), 4)}},
    {Every(440, 520, 20),
     {Foe(kEnemyCircler, 5, Fixed(80), Fixed(-24), 4, 400),
      Foe(kEnemyCircler, 5, Fixed(140), Fixed(-24), 4, 400),
      Foe(kEnemyCircler, 4, Fixed(200), Fixed(-24), 4, 400),
      Foe(kEnemyCircler, 4, Fixed(260), Fixed(-24), 4, 400),
      Foe(kEnemyCircler, 6, Fixed(560), Fixed(-24), 4, 400),
      Foe(kEnemyCircler, 6, Fixed(500), Fixed(-24), 4, 400),
      Foe(kEnemyCircler, 4, Fixed(440), Fixed(-24), 4, 400),
      Foe(kEnemyCircler, 4, Fixed(380), Fixed(-24), 4, 400)}},
    {Every(750, 810, 10), {Wall(Sliding(260, -4)), Wall(Sliding(380, 4))}},
    {Every(760, 940, 20), {Wall(260), Wall(380)}},
    {At(1000), {Foe(kEnemyHeavyGunship, 0, Fixed(320), Fixed(-64), 60, 2500)}},
    {At(1040),
     {Foe(kEnemyArmouredRover, 0, Fixed(120), Fixed(-64), 30, 1500),
      Foe(kEnemyArmouredRover, 0, Fixed(520), Fixed(-64), 30, 1500)}},
    {Every(1400, 1600, 3),
     {Foe(kEnemyDiver, 8, Fixed(-24), Range(0, 60), 10, 1200).Chance(4),
      Foe(kEnemyDiver, 9, FromRight(24), Range(0, 60), 10, 1200).Chance(4)}},
    {Every(1600, 1630, 10), {Wall(Sliding(20, 4)), Wall(Sliding(620, -4))}},
    {Every(1700, 2200, 20), {Wall(210), Wall(430)}},
    {Every(2210, 2240, 10), {Wall(Sliding(160, -4), 50, 1000), Wall(Sliding(480, 4), 50, 1000)}},
    {Every(2260, 5679, 20), {Wall(20), Wall(620)}},
    {At(2000), {}, &ChooseByShipPosition},
    {Every(2350, 2650, 4),
     {Foe(kEnemyDiver, 0, Range(160, 400)).Chance(3),
      Foe(kEnemyDiver, 1, Range(260, 480)).Chance(3)}},
    {At(2450), {Foe(kEnemyRingCruiser, 0, Fixed(-48), Fixed(96), 25, 1500)}},
    {At(2550), {Foe(kEnemyRingCruiser, 1, FromRight(48), Fixed(96), 25, 1500)}},
    {Every(2650, 3000, 50), {}, [](int32_t) { DrawnPairAt(120, 520); }},
    {Every(3000, 3300, 100),
     {Foe(kEnemySpinner, 0, Fixed(160), Fixed(-24), 15, 600),
      Foe(kEnemySpinner, 1, Fixed(480), Fixed(-24), 15, 600)}},
    {Every(3050, 3550, 3), {Foe(kEnemyDasher, 1, Range(120, 520)).Chance(5)}},
    {Every(3350, 3550, 50),
     {Foe(kEnemyTracker, 0, Range(120, 320), Fixed(-24), 4, 400),
      Foe(kEnemyTracker, 1, Range(320, 520), Fixed(-24), 4, 400)}},
    {Every(3500, 4399, 150), {}, &AlternateWallsFromRight},
    {At(4400), {}, [](int32_t) { StageScratch[kWallsAlternate] = 0; }},
    {At(3650), {}, [](int32_t) { DrawnPairAt(420, 520); }},
    {At(3750), {Foe(kEnemyTwinMuzzleCraft, 1, FromRight(48), Fixed(96), 30, 1500)}},
    {At(4000), {Foe(kEnemyTwinMuzzleCraft, 0, Fixed(-48), Fixed(96), 30, 1500)}},
    {At(4180), {}, [](int32_t) { DrawnPairAt(120, 220); }},
    {At(4250), {Foe(kEnemyTwinMuzzleCraft, 0, Fixed(-48), Fixed(96), 30, 1500)}},
    {At(4350), {Foe(kEnemyTwinMuzzleCraft, 1, FromRight(48), Fixed(96), 30, 1500)}},
    {At(4580),
     {Foe(kEnemyTracker, 0, Range(120, 220), Fixed(-24), 6, 400),
      Foe(kEnemyCurvingGunner, 0, Range(120, 220), Fixed(-24), 4, 400),
      Foe(kEnemyTracker, 1, Range(420, 520), Fixed(-24), 6, 400),
      Foe(kEnemyCurvingGunner, 1, Range(420, 520), Fixed(-24), 4, 400)}},
    {At(4500), {}, [](int32_t) { StageScratch[kWallsAlternate] = 0; }},
    {Every(4500, 5679, 150), {}, &AlternateWallsCentreOrSides},
    {At(4650), kDiveTrio4650},
    {At(4680), kDiveTrio4680},
    {At(4710), kDiveTrio4710},
    {At(4750), AllNineDivers()},
    {At(4800), {}, [](int32_t) { StageScratch[kDiversAlternate] = 0; }},
    {Every(4850, 5600, 75), {}, &AlternateCurvingDivers},
    {At(4900), {Foe(kEnemyBeamGunship, 3, Fixed(320), Fixed(-64), 45, 1000)}},
    {At(5070),
     {Foe(kEnemyBeamGunship, 4, Fixed(200), Fixed(-64), 30, 1000),
      Foe(kEnemyBeamGunship, 5, Fixed(440), Fixed(-64), 30, 1000)}},
    {At(5310),
     {Foe(kEnemyGunship, 0, Fixed(-48), Fixed(80), 25, 1000),
      Foe(kEnemyGunship, 1, FromRight(48), Fixed(80), 25, 1000)}},
    {At(5480), {Foe(kEnemyGunship, 2, Fixed(320), Fixed(-64), 35, 1000)}},
    {At(5760), {Foe(kEnemyHeavyGunship, 0, Fixed(320), Fixed(-64), 75, 1500)}},
    // The closing walls: both of the first pair are worth 2000, later right-hand ones 200.
    {At(5680), {Wall(20), Wall(620)}},
    {Every(5700, 5800, 20), {Wall(Sliding(60, 2)), Wall(Sliding(580, -2), 200, 200)}},
    {At(6000), {}, [](int32_t) { StageScratch[kWallsAlternate] = 0; }},
};

// bossFrame 6200 is 200 frames after the last row, the scratch reset At(6000). Stars run from
// speed 0.5 to 4, far slower than the 8 to 16 of stages 1 and 2. starLimit is 4, and the shielded
// boss has 850 hit points and a score of 7500.
const StageFrame kStage3 = {
    .starCount = 40,
    .starSpeedFrom = 0.5f,
    .starSpeedTo = 4,
    .music = kMusicStage3,
    .bossFrame = 6200,
    .starLimit = 4,
    .rampEvery = 1,
    .boss = Foe(kEnemyStage3Boss, 0, Fixed(320), Fixed(-128), 850, 7500).Shielded().Kept(),
};

} // namespace

void RunStage3Script() {
    // As in stages 1 and 2, the rows, the frame settings and the current FrameCounter all go to
    // RunCommonStage.
    RunCommonStage(kStage3, kStage3Rows, FrameCounter);
}
