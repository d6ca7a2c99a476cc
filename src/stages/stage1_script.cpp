// The script of stage 1 as a table of rows.
#include "stages/stage_rules.h"
#include "stages/stage_script.h"

#include "records/play_state.h"

#include <vector>

namespace {

// Each row pairs a frame window, built with Every or At, with the foes it spawns. Windows overlap
// freely: between frames 2000 and 2300 the dasher, weaver and weaver-row windows all run at once.
// Diver pairs split x into overlapping lanes, 160–400 and 260–480 at first, then 40–240 and
// 400–600. The circler and gunship rows mirror each side, pairing Fixed(-24) or Fixed(-95) on the
// left with FromRight(24) or FromRight(95).
const std::vector<StageRow> kStage1Rows = {
    {Every(150, 300, 4),
     {Foe(kEnemyDiver, 1, Range(160, 400)).Chance(3),
      Foe(kEnemyDiver, 0, Range(260, 480)).Chance(3)}},
    {Every(350, 500, 4),
     {Foe(kEnemyDiver, 0, Range(40, 240)).Chance(3),
      Foe(kEnemyDiver, 1, Range(400, 600)).Chance(3)}},
    {Every(600, 750, 10), {Foe(kEnemyWeaver, 4, Fixed(320))}},
    {Every(800, 950, 10), {Foe(kEnemyWeaver, 4, Fixed(160))}},
    {Every(1000, 1150, 10), {Foe(kEnemyWeaver, 4, Fixed(480))}},
    {Every(1200, 1350, 10),
     {Foe(kEnemyCircler, 0, Fixed(-24), Fixed(200)),
      Foe(kEnemyCircler, 0, Fixed(-24), Fixed(350))}},
    {Every(1400, 1550, 10),
     {Foe(kEnemyCircler, 1, FromRight(24), Fixed(200)),
      Foe(kEnemyCircler, 1, FromRight(24), Fixed(350))}},
    {At(1600), {Foe(kEnemyGunship, 0, Fixed(-48), Fixed(128), 25, 600)}},
    {At(1710), {Foe(kEnemyGunship, 1, FromRight(48), Fixed(128), 25, 600)}},
    {At(1830),
     {Foe(kEnemyGunship, 0, Fixed(-95), Fixed(128), 25, 600),
      Foe(kEnemyGunship, 1, FromRight(95), Fixed(128), 25, 600)}},
    {Every(2000, 2210, 3),
     {Foe(kEnemyDasher, 0, Range(60, 580), FromBottom(24), 0, 0).Shielded().Chance(4)}},
    {Every(2010, 2150, 10), {Foe(kEnemyWeaver, 0, Range(60, 580))}},
    {At(2060), {Foe(kEnemyWeaver, 0, Jitter(60, -16, 16), Range(-48, -24)).Row(9, 64)}},
    {Every(2110, 2200, 10), {Foe(kEnemyWeaver, 1, Range(60, 580))}},
    {Every(2160, 2180, 10),
     {Foe(kEnemyWeaver, 1, Jitter(60, -24, 24), Range(-48, -24)).Row(11, 48)}},
    {Every(2180, 2280, 10), {Foe(kEnemyWeaver, 2, Range(60, 580))}},
    {At(2210), {Foe(kEnemyWeaver, 2, Jitter(60, -24, 24), Range(-48, -24)).Row(11, 48)}},
    {Every(2310, 2550, 3), {Foe(kEnemyDasher, 1, Range(60, 580)).Chance(4)}},
    {Every(2600, 3000, 4),
     {Foe(kEnemyDiver, 0, Range(40, 240)).Chance(4),
      Foe(kEnemyDiver, 1, Range(400, 600)).Chance(4)}},
    {Every(2650, 2700, 10),
     {Foe(kEnemyCircler, 0, Fixed(-24), Fixed(200)),
      Foe(kEnemyCircler, 0, Fixed(-24), Fixed(350))}},
    {Every(2750, 2800, 10),
     {Foe(kEnemyCircler, 1, FromRight(24), Fixed(200)),
      Foe(kEnemyCircler, 1, FromRight(24), Fixed(350))}},
    {Every(2850, 3000, 15), {Foe(kEnemyWeaver, 4, Range(310, 330))}},
};

// The last row's window closes at frame 3000, so the boss at bossFrame 3350 comes 350 frames after
// it. The boss's Foe takes 500 hit points and a score of 5000, in the same argument order the
// table rows use, with starCount 64 and stars from speed 8 to 16.
const StageFrame kStage1 = {
    .starCount = 64,
    .starSpeedFrom = 8,
    .starSpeedTo = 16,
    .music = kMusicStage1,
    .bossFrame = 3350,
    .starLimit = 2,
    .rampEvery = 1,
    .boss = Foe(kEnemyStage1Boss, 0, Fixed(320), Fixed(-96), 500, 5000).Kept(),
};

} // namespace

void RunStage1Script() {
    // The table and settings are const and built at static initialisation; the current
    // FrameCounter is the only value here that changes from call to call.
    RunCommonStage(kStage1, kStage1Rows, FrameCounter);
}
