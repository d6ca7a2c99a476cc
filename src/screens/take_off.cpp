#include "screens/take_off.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "records/stars.h"
#include "stages/stage_rules.h"

#include <vector>

namespace {

bool engineSoundPlayed = false;
uint32_t fadeStart = 0;

void RaisePadAndShip(int32_t) {
    PadY -= 3;
    PlayerShip.Y -= 3;
}

// Float steps, unlike a stage's Ramp, which sums in double.
void SpeedUpWallsAndStars(int32_t) {
    if (WallScrollSpeed < 24) WallScrollSpeed += 0.2f;
    if (StarSpeed < 24) StarSpeed += 0.2f;
}

void Lift(int32_t) {
    PlayerShip.SpeedY = 14;
}

// The pad sinks away while the ship drops back and then climbs out of the top, its flame lit
// (and the engine heard once) when it turns upwards.
void Climb(int32_t) {
    if (PadY < PlayfieldHeight + 64) PadY += WallScrollSpeed;
    WallScrollSpeed = 48;
    PlayerShip.SpeedY -= 0.5f;
    PlayerShip.Y += PlayerShip.SpeedY;
    if (PlayerShip.Y < -64) PlayerShip.Y = -64;
    if (PlayerShip.SpeedY < 1) {
        PlayerShip.EngineFlame = -1;
        if (!engineSoundPlayed) {
            SoundTimes(kSoundEngineFlame, 2);
            engineSoundPlayed = true;
        }
    }
}

void LastWallPiece(int32_t) {
    NextWall = 2;
}

void NoMoreWalls(int32_t) {
    NextWall = -1;
}

void FadeMusic(int32_t) {
    fadeStart = timeGetTime();
    StopMusic(2000);
}

const std::vector<StageRow> kTakeOffRows = {
    {Every(10, 110, 1), {}, RaisePadAndShip},
    {Every(135, 349, 1), {}, SpeedUpWallsAndStars},
    {At(270), {}, Lift},
    {From(270), {}, Climb},
    {At(300), {}, LastWallPiece},
    {At(310), {}, NoMoreWalls},
    {At(360), {}, FadeMusic},
};

} // namespace

void ResetTakeOff() {
    engineSoundPlayed = false;
    fadeStart = 0;
}

void RunTakeOff(int32_t f) {
    RunRows(kTakeOffRows, f);
}

bool TakeOffFaded(int32_t f) {
    return f > 359 && timeGetTime() - fadeStart > 2000;
}
