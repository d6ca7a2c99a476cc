// The script of stage 2 as a table of rows.
#include "stages/stage_rules.h"
#include "stages/stage_script.h"

#include "records/play_state.h"

#include <vector>

namespace {

// The opening rows bring divers with params 4 and 5 in at Fixed(-24) and FromRight(24), with y
// drawn from 0 to 240. The table is not sorted by frame: the shielded dasher row for 2250–2700 is
// listed after the At(2660) trio, and it overlaps the wanderer and beam gunship rows. The two
// circler rows from 2800 share window and period and differ in the fourth argument, 19 against 39,
// twenty apart, and in side, x 120 with Row spacing 60 against x 520 with -60.
const std::vector<StageRow> kStage2Rows = {
    {Every(150, 300, 4), {Foe(kEnemyDiver, 4, Fixed(-24), Range(0, 240)).Chance(6)}},
    {Every(300, 450, 4), {Foe(kEnemyDiver, 5, FromRight(24), Range(0, 240)).Chance(6)}},
    {Every(550, 700, 10), {Foe(kEnemyWeaver, 4, Fixed(300)), Foe(kEnemyWeaver, 4, Fixed(340))}},
    {Every(800, 950, 10),
     {Foe(kEnemyWeaver, 4, Fixed(460), Fixed(-24), 4, 400),
      Foe(kEnemyWeaver, 4, Fixed(500), Fixed(-24), 4, 400)}},
    {Every(1050, 1200, 10),
     {Foe(kEnemyWeaver, 4, Fixed(140), Fixed(-24), 4, 400),
      Foe(kEnemyWeaver, 4, Fixed(180), Fixed(-24), 4, 400)}},
    {Every(1250, 1300, 10),
     {Foe(kEnemyCircler, 0, Fixed(-24), Fixed(200)),
      Foe(kEnemyCircler, 1, FromRight(24), Fixed(350))}},
    {Every(1300, 1350, 10),
     {Foe(kEnemyCircler, 0, Fixed(-24), Fixed(350)),
      Foe(kEnemyCircler, 1, FromRight(24), Fixed(200))}},
    {Every(1350, 1550, 6),
     {Foe(kEnemyOpener, 0, Range(120, 320), Fixed(-24), 4, 400).Chance(3),
      Foe(kEnemyOpener, 0, Range(320, 520), Fixed(-24), 4, 400).Chance(3)}},
    {Every(1650, 1850, 7),
     {Foe(kEnemyDiver, 0, Range(40, 240)).Chance(3),
      Foe(kEnemyDiver, 1, Range(400, 600)).Chance(3)}},
    {At(1720),
     {Foe(kEnemyGunship, 0, Fixed(-95), Fixed(112), 25, 600),
      Foe(kEnemyGunship, 1, FromRight(95), Fixed(112), 25, 600)}},
    {Every(1950, 2150, 30), {Foe(kEnemyWanderer, 0, Range(240, 400), Fixed(-24), 12, 600)}},
    {Every(2150, 2250, 12), {Foe(kEnemyWanderer, 0, Range(120, 520), Fixed(-24), 8, 600)}},
    {Every(2250, 2350, 6), {Foe(kEnemyWanderer, 0, Range(30, 610), Fixed(-24), 3, 400)}},
    {At(2400), {Foe(kEnemyBeamGunship, 0, Fixed(320), Fixed(-48), 25, 600)}},
    {At(2520),
     {Foe(kEnemyBeamGunship, 0, Fixed(180), Fixed(-48), 25, 600),
      Foe(kEnemyBeamGunship, 0, Fixed(460), Fixed(-48), 25, 600)}},
    {At(2660),
     {Foe(kEnemyBeamGunship, 0, Fixed(320), Fixed(-48), 25, 600),
      Foe(kEnemyBeamGunship, 0, Fixed(200), Fixed(-95), 25, 600),
      Foe(kEnemyBeamGunship, 0, Fixed(440), Fixed(-95), 25, 600)}},
    {Every(2250, 2700, 5),
     {Foe(kEnemyDasher, 0, Range(60, 580), FromBottom(24), 0, 0).Shielded().Chance(4)}},
    {Every(2800, 3100, 40, 19), {Foe(kEnemyCircler, 4, Fixed(120), Fixed(-24), 4, 400).Row(4, 60)}},
    {Every(2800, 3100, 40, 39),
     {Foe(kEnemyCircler, 4, Fixed(520), Fixed(-24), 4, 400).Row(4, -60)}},
    {Every(2850, 3100, 3), {Foe(kEnemyDasher, 1, Range(60, 580)).Chance(4)}},
};

// bossFrame 3400 comes 300 frames after the last windows close at 3100. Unlike stage 1's, this
// boss is Shielded, with 650 hit points, starCount drops to 24 and rampEvery is 2.
const StageFrame kStage2 = {
    .starCount = 24,
    .starSpeedFrom = 8,
    .starSpeedTo = 16,
    .music = kMusicStage2,
    .bossFrame = 3400,
    .starLimit = 2,
    .rampEvery = 2,
    .boss = Foe(kEnemyStage2Boss, 0, Fixed(320), Fixed(-96), 650, 5000).Shielded().Kept(),
};

} // namespace

void RunStage2Script() {
    // The whole table goes to RunCommonStage on each call, together with the current FrameCounter.
    RunCommonStage(kStage2, kStage2Rows, FrameCounter);
}
