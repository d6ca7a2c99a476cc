// The script of stage 4 as tables of rows, plus the few rules a row cannot say.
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

void Music(MusicPiece piece, int32_t count) {
    // Every caller passes -1 as StartMusic's first argument; the stage-clear tune in
    // ShowStageClear passes 0. The count is 0 at the stage start and 1000 or 1500 for the pieces
    // started later.
    LoadMusic(piece);
    StartMusic(-1, count);
}

void FlameOn() {
    // EngineFlame -1 is the same value BossDeath gives the ship. The rows at 3150 and 5500 set it
    // back to 0.
    PlayerShip.EngineFlame = -1;
    SoundTimes(kSoundEngineFlame, 2);
}

// The danger sign where enemies will rise from the bottom edge.
void Danger(std::initializer_list<float> xs, int32_t lifetime) {
    // One blinking sign per x at y 440, kept for lifetime frames. Each sign is placed 80 to 100
    // frames before a row raises enemies from the bottom at the same x. For example, Danger({320},
    // 100) at 350 comes before the harasser at 450.
    for (const float x : xs)
        SpawnFloatingText({.Text = kDangerSignText,
                           .X = x,
                           .Y = 440,
                           .Lifetime = lifetime,
                           .Blink = -1,
                           .Spacing = 16});
}

void WallPiece(int32_t type) {
    // Wall pieces appear at x 320, y -240 with 1 hit point and a score of 1. The type is
    // kEnemyWall plus an offset: 3 at frame 3400 and 6 at 5450.
    StageSpawnSink({.Type = type,
                    .X = 320,
                    .Y = -240,
                    .HitPoints = 1,
                    .ScoreValue = 1,
                    .RemoveOffscreen = -1});
}

constexpr Spawn Emplacement(int32_t type, int32_t param, Coord x, Coord y, int32_t hitPoints,
                            int32_t score) {
    // Every emplacement is a Shielded Foe, with its other arguments passed through unchanged.
    return Foe(type, param, x, y, hitPoints, score).Shielded();
}

// A matched pair of guns at 280 and 360. kTwinGuns10 gives each 10 hit points, and kTwinGuns6
// gives each 6.
const std::vector<Spawn> kTwinGuns10 = {
    Emplacement(kEnemyShellBase, 0, Fixed(280), Fixed(-48), 10, 600),
    Emplacement(kEnemyShellBase, 0, Fixed(360), Fixed(-48), 10, 600)};
const std::vector<Spawn> kTwinGuns6 = {
    Emplacement(kEnemyShellBase, 0, Fixed(280), Fixed(-48), 6, 600),
    Emplacement(kEnemyShellBase, 0, Fixed(360), Fixed(-48), 6, 600)};
const std::vector<Spawn> kSideGuns = {
    Emplacement(kEnemyShellBase, 1, Fixed(70), Fixed(-40), 10, 400),
    Emplacement(kEnemyShellBase, 2, FromRight(-70), Fixed(-40), 10, 400)};
const std::vector<Spawn> kPods = {Emplacement(kEnemyQuadBase, 0, Fixed(195), Fixed(-40), 10, 400),
                                  Emplacement(kEnemyQuadBase, 0, Fixed(445), Fixed(-40), 10, 400)};
const std::vector<Spawn> kHuntersRight = {
    Foe(kEnemyRisingHunter, 0, Fixed(450), FromBottom(32), 12, 400),
    Foe(kEnemyRisingHunter, 0, Fixed(510), FromBottom(32), 12, 400)};
const std::vector<Spawn> kHuntersLeft = {
    Foe(kEnemyRisingHunter, 0, Fixed(130), FromBottom(32), 12, 400),
    Foe(kEnemyRisingHunter, 0, Fixed(190), FromBottom(32), 12, 400)};

// Seekers brake in from the sides; params 0..2 come from the left, 3..5 from the right.
constexpr Spawn Braker(int32_t param, Coord x, float y, int32_t hitPoints) {
    return Foe(kEnemySideBraker, param, x, Fixed(y), hitPoints, 400);
}

void RandomHunterFromTop(int32_t) {
    // A draw above 6 gives param 1 and lower draws give 0, so within the range 2 to 12, values of
    // 7 or more pick param 1.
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

void Ramp4(int32_t f, FrameWindow when, float* value, double step, float limit) {
    // Packs the window, target, step and limit into ApplyRamp's argument. Every caller passes the
    // same window as its own row, so the ramp counts over exactly the frames on which the row
    // runs.
    ApplyRamp({when, value, step, limit}, f);
}

// Stage 4 has no StageFrame. The At(0) row sets up the stars, their speed and the music, and the
// final boss comes from the approach table. The main table runs in phases: a takeoff with star
// speed rising from 350, a slow-down from 3150, walls scrolling from 3400, a second speed-up from
// 5000 and a slow-down from 5500, then a last acceleration from 8001 that ends with the mid-boss
// at 8100.
const std::vector<StageRow> kStage4Rows = {
    {At(0),
     {},
     [](int32_t) {
         SetUpStarField(40, 8, PlayfieldWidth - 8, 8, PlayfieldHeight - 8, 0, 0, 2, 4);
         // Star speed starts at 1, and the Every(350, 800, 2) ramp raises it in steps of 0.1 with
         // a limit of 8.
         StarSpeed = 1;
         Music(kMusicStage4, 0);
         // RunStage4Script subtracts this value from the frame, and the approach rows run only
         // when the result is 0 or more. Writing kMidBossNotGone at frame 0 therefore holds them
         // back for a new run until MidSizeDeath writes the real frame.
         StageScratch[kMidBossGoneFrame] = kMidBossNotGone;
     }},
    {At(250), {}, [](int32_t) { StopMusic(3500); }},
    {At(350), {}, [](int32_t) { FlameOn(); }},
    {Every(350, 800, 2), {}, [](int32_t f) { Ramp4(f, Every(350, 800, 2), &StarSpeed, 0.1, 8); }},
    {At(350), {}, [](int32_t) { Danger({320}, 100); }},
    {At(450),
     {Foe(kEnemyHarasser, 0, Fixed(320), FromBottom(40), 99999, 0).Shielded()},
     [](int32_t) {
         // The harasser rises shielded with 99999 hit points and no score, and the blast and flame
         // sounds each play three times as it appears.
         SoundTimes(kSoundBlast, 3);
         SoundTimes(kSoundEngineFlame, 3);
     }},
    {At(470), {}, [](int32_t) { Music(kMusicStage4Middle, 1000); }},
    {At(3150),
     {},
     [](int32_t) {
         StopMusic(3000);
         // The flame goes off as the Every(3150, 3750, 2) ramp lowers star speed in steps of -0.1
         // towards 1.
         PlayerShip.EngineFlame = 0;
     }},
    {Every(3150, 3750, 2), {}, [](int32_t f) { Ramp4(f, Every(3150, 3750, 2), &StarSpeed, -0.1, 1); }},
    {At(3350),
     {},
     [](int32_t f) {
         Music(kMusicStage4, 0);
         // Resetting StageStartFrame makes ShowStageStart draw its banner again for 80 frames from
         // this row's frame.
         StageStartFrame = f;
     }},
    {At(3400),
     {},
     [](int32_t) {
         WallPiece(kEnemyWall + 3);
         // UpdateDyingEnemies also adds WallScrollSpeed each frame to the Y of a dying wall-bound
         // enemy, so wrecks move with the walls.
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
         // Both ramps share one window and a step of 0.1. Walls aim for a limit of 4 and stars for
         // 1.5.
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
         // Here the frame argument is d, the frames since the mid-boss was gone, so the 51–150
         // window counts from that moment. Walls ramp towards 16 and stars towards 6.
         Ramp4(d, Every(51, 150, 1), &WallScrollSpeed, 0.1, 16);
         Ramp4(d, Every(51, 150, 1), &StarSpeed, 0.1, 6);
     }},
    {At(100), {}, [](int32_t) { NextWall = 8; }},
    {At(140), {}, [](int32_t) { NextWall = -1; }},
    {At(200),
     {},
     [](int32_t) {
         // Setting WarningFrame starts ShowWarning's 80-frame blinking banner.
         WarningFrame = FrameCounter;
         PlaySoundEffect(kSoundStageEvent);
     }},
    {At(320), {}, [](int32_t) { Danger({320}, 80); }},
    {At(400),
     {Foe(kEnemyFinalBoss, 0, Fixed(320), FromBottom(176), 1500, 15000).Shielded()},
     [](int32_t) { SoundTimes(kSoundEngineFlame, 2); }},
};

} // namespace

void RunStage4Script() {
    const int32_t f = FrameCounter;
    // The main table runs on every call. The approach table joins it only from the frame d reaches
    // 0, and runs after it within that frame.
    RunRows(kStage4Rows, f);
    // Negative until the mid-boss is gone, so none of the approach fires before.
    const int32_t d = f - StageScratch[kMidBossGoneFrame];
    // For example, a mid-boss gone at frame 9000 gives d 400 at frame 9400, when the final boss
    // row fires.
    if (d >= 0) RunRows(kStage4ApproachRows, d);
}
