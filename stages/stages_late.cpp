// The scripts of stages 3 and 4 as tables of rows, plus the few rules a row cannot say.
#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "player/ship.h"
#include "records/floating_texts.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "records/stars.h"
#include "stages/stage_rules.h"
#include "stages/stage_script.h"

#include <vector>

namespace {

// x = base + perFrame for each frame since the row's window opened.
constexpr Coord Sliding(float base, float perFrame) {
    // With a row's window, x moves by perFrame for each frame of that window: Sliding(260, -4) in
    // the 750..810 row gives 260 at 750 and 20 at 810.
    return {base, Edge::None, 0, 0, perFrame};
}

// ---- Stage 3 -------------------------------------------------------------------------------

// The stage-3 alternations: which side the next bank of walls and the next curving diver take.
constexpr std::size_t kWallsAlternate = 0;
// Both are indices into StageScratch. The alternating rules read and flip these slots, and At rows
// in the table zero them before each series, so that each series starts on the same side.
constexpr std::size_t kDiversAlternate = 1;

// The stage-3 "wall": a slow, tough emplacement row.
constexpr Spawn Wall(Coord x, int32_t hitPoints = 200, int32_t score = 2000) {
    // A drifter entering at y = -24, by default with 200 hit points for 2000 points; some rows
    // pass their own values for both.
    return Foe(kEnemyDrifter, 0, x, Fixed(-24), hitPoints, score);
}
// Fixed x with the default hit points and score, for the walls that the alternating rules place.
constexpr Spawn Wall(float x) {
    return Wall(Fixed(x));
}

// Types 8 and 9 whose param is drawn from the one-value range 0..0 before their x.
void DrawnPairAt(float lo, float hi) {
    // For each of the two, the param is drawn before the x, tracker first and curving gunner
    // second, so the four draws always come in this order.
    for (const auto& [type, hitPoints] :
         {std::pair{kEnemyTracker, 6}, std::pair{kEnemyCurvingGunner, 4}}) {
        const int32_t param = RandomInt(0, 1);
        const float x = RandomFloat(lo, hi);
        StageSpawnSink({.Type = type,
                        .Param = param,
                        .X = x,
                        .Y = -24,
                        .HitPoints = hitPoints,
                        .ScoreValue = 400,
                        .RemoveOffscreen = -1});
    }
}

// The current FrameCounter doubles as the window start, so nothing slides; each x gives exactly
// one fixed wall.
void WallsAt(std::initializer_list<float> xs) {
    for (const float x : xs)
        MakeSpawn(Wall(x), FrameCounter, FrameCounter);
}

// One heavy craft when the ship is in the middle lane, a pair when it is to either side.
void ChooseByShipPosition(int32_t) {
    // Read once, at frame 2000, by the only row that calls this rule.
    const float x = PlayerShip.X;
    // Strictly between 210 and 430 one heavy gunship enters at the top centre. At exactly 210 or
    // 430 neither test holds and nothing is spawned.
    if (x > 210 && x < 430) {
        StageSpawnSink({.Type = kEnemyHeavyGunship,
                        .X = 320,
                        .Y = -64,
                        .HitPoints = 140,
                        .ScoreValue = 4000,
                        .RemoveOffscreen = -1});
    } else if (x < 210 || x > 430) {
        // The pair enter at y = 48 from both sides: param 1 just beyond the right edge and param 0
        // just beyond the left.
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

// When the slot is set, eight walls run from 580 down to 300; otherwise eight run from 60 up to
// 340; then the slot flips. The rule runs on frames 3600, 3750, 3900, 4050, 4200 and 4350, because
// its 3500..4399 window holds only where f mod 150 is 0.
void AlternateWallsFromRight(int32_t) {
    if (StageScratch[kWallsAlternate] != 0) {
        WallsAt({580, 540, 500, 460, 420, 380, 340, 300});
        StageScratch[kWallsAlternate] = 0;
    } else {
        WallsAt({60, 100, 140, 180, 220, 260, 300, 340});
        StageScratch[kWallsAlternate] = 1;
    }
}

// A set slot gives six walls across the centre, from 220 to 420; a clear slot gives four walls on
// each side. The At(4500) reset is listed before the Every(4500, 5679, 150) row, so on frame 4500
// the slot is 0 and the sides come first, then the centre at 4650, alternating up to 5550.
void AlternateWallsCentreOrSides(int32_t) {
    if (StageScratch[kWallsAlternate] != 0) {
        WallsAt({220, 260, 300, 340, 380, 420});
        StageScratch[kWallsAlternate] = 0;
    } else {
        WallsAt({60, 100, 140, 180, 580, 540, 500, 460});
        StageScratch[kWallsAlternate] = 1;
    }
}

// A set slot gives a param 6 dasher near the right edge; a clear slot gives a param 5 dasher near
// the left. Both enter at y = 48. The slot is reset at 4800 and the rule is first called at 4875,
// the first multiple of 75 in 4850..5600, so the left dasher opens a series of ten that ends at
// 5550.
void AlternateCurvingDivers(int32_t) {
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

// Each trio has a param 1 opener with 2 hit points in the middle, flanked 60 away on each side by
// param 0 openers with 3.
const std::vector<Spawn> kDiveTrio4650 = {Foe(kEnemyOpener, 0, Fixed(260), Fixed(-24), 3),
                                          Foe(kEnemyOpener, 1, Fixed(320), Fixed(-24), 2),
                                          Foe(kEnemyOpener, 0, Fixed(380), Fixed(-24), 3)};
const std::vector<Spawn> kDiveTrio4680 = {Foe(kEnemyOpener, 0, Fixed(100), Fixed(-24), 3),
                                          Foe(kEnemyOpener, 1, Fixed(160), Fixed(-24), 2),
                                          Foe(kEnemyOpener, 0, Fixed(220), Fixed(-24), 3)};
const std::vector<Spawn> kDiveTrio4710 = {Foe(kEnemyOpener, 0, Fixed(420), Fixed(-24), 3),
                                          Foe(kEnemyOpener, 1, Fixed(480), Fixed(-24), 2),
                                          Foe(kEnemyOpener, 0, Fixed(540), Fixed(-24), 3)};

// The three trios in order, for the frame-4750 row that makes all nine at once.
std::vector<Spawn> AllNineDivers() {
    std::vector<Spawn> all = kDiveTrio4650;
    all.insert(all.end(), kDiveTrio4680.begin(), kDiveTrio4680.end());
    all.insert(all.end(), kDiveTrio4710.begin(), kDiveTrio4710.end());
    return all;
}

// Rows run top to bottom, so their order matters only where windows share a frame. An Every row
// fires only where f mod every equals its offset, so Every(1400, 1600, 3) starts at 1401 and
// Every(2350, 2650, 4) at 2352. The sliding walls move 4 a frame from the window's first frame:
// 750..810 takes the pair from 260 and 380 out to 20 and 620, and 2210..2240 from 160 and 480 to
// 40 and 600. A Chance row draws separately for each enemy on each frame it fires.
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

// Stage 3 in the common form: the opening at frame 0 with 40 stars, then the boss approach from
// 6000 to 6200, where the boss enters shielded and is not removed off screen. The table's At(6000)
// row, which zeroes the walls slot, runs on the same frame as the warning, before the approach.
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

// ---- Stage 4 -------------------------------------------------------------------------------

void Music(MusicPiece piece, int32_t count) {
    // Loads a piece and starts it, passing count as StartMusic's second argument: 0 at the stage
    // start, 1000 or 1500 mid-stage.
    LoadMusic(piece);
    StartMusic(-1, count);
}

// The same two steps as the engine-flame step of the common boss approach.
void FlameOn() {
    PlayerShip.EngineFlame = -1;
    SoundTimes(kSoundEngineFlame, 2);
}

// The danger sign where enemies will rise from the bottom edge.
void Danger(std::initializer_list<float> xs, int32_t lifetime) {
    // Places one blinking sign per x, all on the line y = 440, each lasting lifetime frames. The
    // enemies rise when their signs end: the sign at 350 with lifetime 100 comes before the
    // harasser at 450, and the sign at 5540 with lifetime 80 comes before the riser at 5620.
    for (const float x : xs)
        SpawnFloatingText({.Text = kDangerSignText,
                           .X = x,
                           .Y = 440,
                           .Lifetime = lifetime,
                           .Blink = -1,
                           .Spacing = 16});
}

// A wall piece whose type is an offset from kEnemyWall. It is centred at x 320, 240 above the top,
// with 1 hit point worth 1 point. The callers set NextWall just after.
void WallPiece(int32_t type) {
    StageSpawnSink({.Type = type,
                    .X = 320,
                    .Y = -240,
                    .HitPoints = 1,
                    .ScoreValue = 1,
                    .RemoveOffscreen = -1});
}

// A Foe that is always shielded.
constexpr Spawn Emplacement(int32_t type, int32_t param, Coord x, Coord y, int32_t hitPoints,
                            int32_t score) {
    return Foe(type, param, x, y, hitPoints, score).Shielded();
}

// Two centre shell bases, 80 apart, at y = -48. The pair with 10 hit points serves frames 4000,
// 4080 and 4160, then every 80 from 4250 to 4490. The pair with 6 serves the rows at 5000 and
// 5030.
const std::vector<Spawn> kTwinGuns10 = {
    Emplacement(kEnemyShellBase, 0, Fixed(280), Fixed(-48), 10, 600),
    Emplacement(kEnemyShellBase, 0, Fixed(360), Fixed(-48), 10, 600)};
const std::vector<Spawn> kTwinGuns6 = {
    Emplacement(kEnemyShellBase, 0, Fixed(280), Fixed(-48), 6, 600),
    Emplacement(kEnemyShellBase, 0, Fixed(360), Fixed(-48), 6, 600)};
// Side guns 70 in from each edge, param 1 on the left and param 2 on the right.
const std::vector<Spawn> kSideGuns = {
    Emplacement(kEnemyShellBase, 1, Fixed(70), Fixed(-40), 10, 400),
    Emplacement(kEnemyShellBase, 2, FromRight(-70), Fixed(-40), 10, 400)};
// Quad base pods at x 195 and 445, made at 4670 and again at 4800.
const std::vector<Spawn> kPods = {Emplacement(kEnemyQuadBase, 0, Fixed(195), Fixed(-40), 10, 400),
                                  Emplacement(kEnemyQuadBase, 0, Fixed(445), Fixed(-40), 10, 400)};
// Hunter pairs rising from 32 below the bottom edge. The right pair rises at 4770 and 4870 and the
// left pair at 4550 and 4650, each around a three-hunter row made between them.
const std::vector<Spawn> kHuntersRight = {
    Foe(kEnemyRisingHunter, 0, Fixed(450), FromBottom(32), 12, 400),
    Foe(kEnemyRisingHunter, 0, Fixed(510), FromBottom(32), 12, 400)};
const std::vector<Spawn> kHuntersLeft = {
    Foe(kEnemyRisingHunter, 0, Fixed(130), FromBottom(32), 12, 400),
    Foe(kEnemyRisingHunter, 0, Fixed(190), FromBottom(32), 12, 400)};

// Seekers brake in from the sides; params 0..2 come from the left, 3..5 from the right.
constexpr Spawn Braker(int32_t param, Coord x, float y, int32_t hitPoints) {
    // y is fixed, and x is usually just off the matching edge; FromRight(0) is the edge itself.
    return Foe(kEnemySideBraker, param, x, Fixed(y), hitPoints, 400);
}

// The param is drawn before the x, and it is 1 when the draw is above 6. The rule is called every
// 25 frames from 7150 to 7800, because 7130 itself is not a multiple of 25.
void RandomHunterFromTop(int32_t) {
    const int32_t param = RandomInt(2, 12) > 6 ? 1 : 0;
    const float x = RandomFloat(180, 460);
    StageSpawnSink({.Type = kEnemyCurvingCraft,
                    .Param = param,
                    .X = x,
                    .Y = -48,
                    .HitPoints = 8,
                    .ScoreValue = 400,
                    .RemoveOffscreen = -1});
}

// Each caller passes the same window as its row, so the ramp's own window check always holds when
// the row runs.
void Ramp4(int32_t f, FrameWindow when, float* value, double step, float limit) {
    ApplyRamp({when, value, step, limit}, f);
}

// Stage 4 does not use RunCommonStage. Its own rows lay out the opening, the flame and star ramps,
// the wall pieces and the mid-boss at 8100, and RunStage4Script runs the approach rows after this
// table.
const std::vector<StageRow> kStage4Rows = {
    {At(0),
     {},
     [](int32_t) {
         // Unlike the common opening, the star speeds range from 2 to 4, and StarSpeed starts at
         // 1.
         SetUpStarField(40, 8, PlayfieldWidth - 8, 8, PlayfieldHeight - 8, 0, 0, 2, 4);
         StarSpeed = 1;
         Music(kMusicStage4, 0);
         // Marks the mid-boss as not gone, which keeps d in RunStage4Script negative. The approach
         // rows therefore stay quiet until this slot holds the frame the mid-boss was gone.
         StageScratch[kMidBossGoneFrame] = kMidBossNotGone;
     }},
    {At(250), {}, [](int32_t) { StopMusic(3500); }},
    {At(350), {}, [](int32_t) { FlameOn(); }},
    {Every(350, 800, 2), {}, [](int32_t f) { Ramp4(f, Every(350, 800, 2), &StarSpeed, 0.1, 8); }},
    {At(350), {}, [](int32_t) { Danger({320}, 100); }},
    {At(450),
     {Foe(kEnemyHarasser, 0, Fixed(320), FromBottom(40), 99999, 0).Shielded()},
     [](int32_t) {
         // The harasser's entry is marked by three blasts and three flame sounds on the same
         // frame.
         SoundTimes(kSoundBlast, 3);
         SoundTimes(kSoundEngineFlame, 3);
     }},
    {At(470), {}, [](int32_t) { Music(kMusicStage4Middle, 1000); }},
    {At(3150),
     {},
     [](int32_t) {
         // The music fades and the flame is turned off. The ramp row starting on this frame lowers
         // StarSpeed by 0.1 on even frames while it is above 1.
         StopMusic(3000);
         PlayerShip.EngineFlame = 0;
     }},
    {Every(3150, 3750, 2), {}, [](int32_t f) { Ramp4(f, Every(3150, 3750, 2), &StarSpeed, -0.1, 1); }},
    {At(3350),
     {},
     [](int32_t f) {
         // Setting StageStartFrame to f shows the stage start banner again for its 81 frames
         // mid-stage, with the stage 4 piece loaded again.
         Music(kMusicStage4, 0);
         StageStartFrame = f;
     }},
    {At(3400),
     {},
     [](int32_t) {
         // The first wall piece, placed at 3400 with WallScrollSpeed 2. Later pieces follow from
         // the NextWall changes at 5250, 5350 and 5450 and in the approach.
         WallPiece(kEnemyWall + 3);
         WallScrollSpeed = 2;
         NextWall = 4;
     }},
    {At(3500),
     {Foe(kEnemySideCruiser, 0, Fixed(-80), Fixed(280), 120, 1000),
      Foe(kEnemySideCruiser, 1, FromRight(80), Fixed(280), 120, 1000)}},
    {At(3600), {Foe(kEnemySlab, 0, Fixed(320), Fixed(-90), 1, 1).Shielded()}},
    {At(3800), {Foe(kEnemyRingTower, 0, Fixed(320), Fixed(-80), 100, 600)}},
    {Every(4000, 4160, 80), kTwinGuns10},
    {Every(4250, 4490, 80, 4250 % 80), kTwinGuns10},
    {At(4080),
     {Braker(1, Fixed(-64), 110, 6), Braker(2, Fixed(-64), 110, 6), Braker(0, Fixed(-32), 210, 6),
      Braker(1, Fixed(-32), 210, 6), Braker(2, Fixed(-32), 210, 6), Braker(1, Fixed(-64), 310, 6),
      Braker(2, Fixed(-64), 310, 6)}},
    {At(4330),
     {Braker(4, FromRight(64), 110, 6), Braker(5, FromRight(64), 110, 6),
      Braker(3, FromRight(32), 210, 6), Braker(4, FromRight(32), 210, 6),
      Braker(5, FromRight(32), 210, 6), Braker(4, FromRight(64), 310, 6),
      Braker(5, FromRight(64), 310, 6)}},
    {At(4550), kHuntersLeft},
    {At(4600),
     {Foe(kEnemyRisingHunter, 0, Fixed(100), FromBottom(32), 12, 400), Foe(kEnemyRisingHunter, 0, Fixed(160), FromBottom(32), 12, 400),
      Foe(kEnemyRisingHunter, 0, Fixed(220), FromBottom(32), 12, 400)}},
    {At(4650), kHuntersLeft},
    {At(4600), {Braker(5, FromRight(0), 110, 10), Braker(5, FromRight(64), 110, 10)}},
    {At(4620), {Braker(4, FromRight(0), 210, 10), Braker(4, FromRight(64), 210, 10)}},
    {At(4640), {Braker(3, FromRight(0), 310, 10), Braker(3, FromRight(64), 310, 10)}},
    {At(4670), kPods},
    {At(4800), kPods},
    {At(4770), kHuntersRight},
    {At(4820),
     {Foe(kEnemyRisingHunter, 0, Fixed(420), FromBottom(32), 12, 400), Foe(kEnemyRisingHunter, 0, Fixed(480), FromBottom(32), 12, 400),
      Foe(kEnemyRisingHunter, 0, Fixed(540), FromBottom(32), 12, 400)}},
    {At(4870), kHuntersRight},
    {At(4820), {Braker(2, Fixed(0), 110, 10), Braker(2, Fixed(-64), 110, 10)}},
    {At(4840), {Braker(1, Fixed(0), 210, 10), Braker(1, Fixed(-64), 210, 10)}},
    {At(4860), {Braker(0, Fixed(0), 310, 10), Braker(0, Fixed(-64), 310, 10)}},
    {At(5000), {}, [](int32_t) { FlameOn(); }},
    {Every(5000, 5150, 1),
     {},
     [](int32_t f) { Ramp4(f, Every(5000, 5150, 1), &WallScrollSpeed, 0.05, 6); }},
    {At(5000), kTwinGuns6},
    {At(5030), kTwinGuns6},
    {At(5120), {Foe(kEnemySideGun, 0, Fixed(320), Fixed(-40), 30, 400)}},
    {At(5180),
     {Foe(kEnemySideGun, 0, Fixed(280), Fixed(-40), 15, 400), Foe(kEnemySideGun, 0, Fixed(360), Fixed(-40), 15, 400)}},
    {At(5240), {Foe(kEnemySideGun, 0, Fixed(320), Fixed(-40), 25, 400)}},
    {At(5255),
     {Foe(kEnemySideGun, 0, Fixed(280), Fixed(-40), 10, 400), Foe(kEnemySideGun, 0, Fixed(360), Fixed(-40), 10, 400)}},
    {At(5150), {Foe(kEnemyTumbler, 0, Fixed(80), Fixed(-32), 8, 200).Row(5, 120)}},
    {At(5210), {Foe(kEnemyTumbler, 0, Fixed(80), Fixed(-32), 6, 200).Row(7, 80)}},
    {At(5270), {Foe(kEnemyTumbler, 0, Fixed(40), Fixed(-32), 3, 200).Row(15, 40)}},
    // A heavy shell straight down that splashes at the bottom edge.
    {At(5305), {}, [](int32_t) { FireShot({.Kind = kShotHeavyShell, .X = 320, .Y = -32, .Angle = 90, .Speed = 14, .Burst = -1}); }},
    {At(5250), {}, [](int32_t) { NextWall = 5; }},
    {At(5350), {}, [](int32_t) { NextWall = -1; }},
    {At(5450),
     {},
     [](int32_t) {
         // A second piece placed directly, at offset 6, with NextWall moved to 7.
         WallPiece(kEnemyWall + 6);
         NextWall = 7;
     }},
    {At(5500), {}, [](int32_t) { PlayerShip.EngineFlame = 0; }},
    {Every(5500, 5600, 1),
     {},
     [](int32_t f) { Ramp4(f, Every(5500, 5600, 1), &WallScrollSpeed, -0.05, 2); }},
    {At(5540), kSideGuns},
    {At(5730), kSideGuns},
    {At(5980), kSideGuns},
    {At(6960), kSideGuns},
    {At(5540), {}, [](int32_t) { Danger({320}, 80); }},
    {At(5620), {Foe(kEnemyRisingGunship, 0, Fixed(320), FromBottom(96), 30, 600)}},
    {At(5650), {}, [](int32_t) { Danger({160, 480}, 80); }},
    {At(5730),
     {Foe(kEnemyRisingGunship, 0, Fixed(160), FromBottom(96), 30, 600),
      Foe(kEnemyRisingGunship, 0, Fixed(480), FromBottom(96), 30, 600)}},
    {At(5760), {}, [](int32_t) { Danger({160, 320, 480}, 80); }},
    {At(5840), {Foe(kEnemyRisingGunship, 0, Fixed(160), FromBottom(96), 30, 600).Shielded().Row(3, 160)}},
    {At(5930), {}, [](int32_t) { Danger({120, 240, 400, 520}, 80); }},
    {At(6010),
     {Foe(kEnemyRisingGunship, 0, Fixed(120), FromBottom(96), 25, 600).Shielded(),
      Foe(kEnemyRisingGunship, 0, Fixed(240), FromBottom(96), 25, 600).Shielded(),
      Foe(kEnemyRisingGunship, 0, Fixed(400), FromBottom(96), 25, 600).Shielded(),
      Foe(kEnemyRisingGunship, 0, Fixed(520), FromBottom(96), 25, 600).Shielded()}},
    {Every(6100, 7570, 245, 6100 % 245), {Emplacement(kEnemyQuadBase, 0, Fixed(320), Fixed(-48), 16, 400)}},
    {At(6250),
     {Foe(kEnemyBeamTank, 0, Fixed(-40), Fixed(-30), 60, 400), Emplacement(kEnemyTwinColumnTank, 0, Fixed(-40), Fixed(70), 60, 400)}},
    {At(6300), {Foe(kEnemyBeamCruiser, 1, Fixed(520), Fixed(-116), 40, 800)}},
    {At(6510),
     {Foe(kEnemyBeamTank, 1, FromRight(40), Fixed(-30), 60, 400),
      Emplacement(kEnemyTwinColumnTank, 1, FromRight(40), Fixed(70), 60, 400)}},
    {At(6580), {Foe(kEnemyBeamCruiser, 0, Fixed(120), Fixed(-116), 40, 800)}},
    {At(6830),
     {Foe(kEnemyBeamCruiser, 1, Fixed(120), Fixed(-128), 40, 800), Foe(kEnemyBeamCruiser, 0, Fixed(520), Fixed(-128), 40, 800)}},
    {Every(7130, 7690, 280, 7130 % 280),
     {Emplacement(kEnemyFortress, 0, Fixed(60), Fixed(-80), 25, 800),
      Emplacement(kEnemyFortress, 0, Fixed(580), Fixed(-80), 25, 800)}},
    {Every(7130, 7800, 25), {}, &RandomHunterFromTop},
    {At(7830), {Foe(kEnemySlab, 1, Fixed(320), FromBottom(40), 1, 1).Shielded()}},
    {At(7900), {}, [](int32_t) { StopMusic(3000); }},
    {At(8000), {}, [](int32_t) { FlameOn(); }},
    {Every(8001, 8150, 1),
     {},
     [](int32_t f) {
         // Two ramps on one row: the walls rise toward 4 and the stars toward 1.5, each by 0.1 a
         // frame from 8001 while it is short of its limit. This follows the wall slowdown at 5500.
         Ramp4(f, Every(8001, 8150, 1), &WallScrollSpeed, 0.1, 4);
         Ramp4(f, Every(8001, 8150, 1), &StarSpeed, 0.1, 1.5f);
     }},
    {At(8050), {}, [](int32_t) { Music(kMusicBoss, 1500); }},
    {At(8100), {Foe(kEnemyMidBoss, 0, Fixed(320), Fixed(-80), 2000, 10000)}},
};

// The final approach, timed from the frame the mid-boss was gone: rows run on d, not on f. The
// music started for the mid-boss plays on.
const std::vector<StageRow> kStage4ApproachRows = {
    {At(50), {}, [](int32_t) { SoundTimes(kSoundEngineFlame, 2); }},
    {Every(51, 150, 1),
     {},
     [](int32_t d) {
         // Here the frame is d: on d 51 to 150 the walls climb toward 16 and the stars toward 6,
         // both by 0.1 a frame.
         Ramp4(d, Every(51, 150, 1), &WallScrollSpeed, 0.1, 16);
         Ramp4(d, Every(51, 150, 1), &StarSpeed, 0.1, 6);
     }},
    {At(100), {}, [](int32_t) { NextWall = 8; }},
    {At(140), {}, [](int32_t) { NextWall = -1; }},
    {At(200),
     {},
     [](int32_t) {
         // WarningFrame takes FrameCounter, not d, because the warning banner counts its 81 frames
         // from the absolute frame.
         WarningFrame = FrameCounter;
         PlaySoundEffect(kSoundStageEvent);
     }},
    {At(320), {}, [](int32_t) { Danger({320}, 80); }},
    {At(400),
     {Foe(kEnemyFinalBoss, 0, Fixed(320), FromBottom(176), 1500, 15000).Shielded()},
     [](int32_t) { SoundTimes(kSoundEngineFlame, 2); }},
};

} // namespace

// Stage 3's rows run on the common frame: the opening at 0, then the rows, then the approach to
// the boss at 6200.
void RunStage3Script() {
    RunCommonStage(kStage3, kStage3Rows, FrameCounter);
}

void RunStage4Script() {
    // The main table runs on the absolute frame on every stage 4 frame, including those after the
    // mid-boss.
    const int32_t f = FrameCounter;
    RunRows(kStage4Rows, f);
    // Negative until the mid-boss is gone, so none of the approach fires before.
    const int32_t d = f - StageScratch[kMidBossGoneFrame];
    // d counts from the frame the mid-boss was gone. If that frame were 8600, the danger sign
    // would appear at 8920 and the final boss would rise at 9000, shielded, from 176 below the
    // bottom edge.
    if (d >= 0) RunRows(kStage4ApproachRows, d);
}
