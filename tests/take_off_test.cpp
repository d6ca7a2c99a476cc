#include "fixture.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "records/stars.h"
#include "screens/take_off.h"

class TakeOffTest : public ScreenTest {};

// The take-off's rows run alone, frame by frame from the pad's start: each change lands on its
// own frame, and the engine is heard once however long the ship climbs.
TEST_F(TakeOffTest, RowsActOnTheirFrames) {
    ResetTakeOff();
    PlayerShip.Y = PlayfieldHeight + 68;
    PlayerShip.SpeedY = 0;
    PadY = PlayfieldHeight + 84;
    WallScrollSpeed = 0;
    StarSpeed = 0;
    NextWall = 1;
    headless::ClearSoundLog();
    struct Seen {
        float padY, wallSpeed, speedY;
        int32_t nextWall;
    };
    std::vector<Seen> after; // the state once frame f's rows have run
    for (int32_t f = 0; f <= 400; ++f) {
        RunTakeOff(f);
        after.push_back({PadY, WallScrollSpeed, PlayerShip.SpeedY, NextWall});
    }
    const float pad0 = PlayfieldHeight + 84;
    struct Case {
        int32_t frame;
        float padY;
    } pads[] = {{9, pad0}, {10, pad0 - 3}, {110, pad0 - 3 * 101}, {269, pad0 - 3 * 101}};
    for (const Case& c : pads)
        EXPECT_FLOAT_EQ(after[c.frame].padY, c.padY) << c.frame;
    EXPECT_FLOAT_EQ(after[134].wallSpeed, 0);
    EXPECT_FLOAT_EQ(after[135].wallSpeed, 0.2f);
    EXPECT_FLOAT_EQ(after[269].speedY, 0);
    EXPECT_FLOAT_EQ(after[270].speedY, 13.5f); // lifted to 14, then the first half-pixel of fall
    EXPECT_FLOAT_EQ(after[270].wallSpeed, 48);
    EXPECT_EQ(after[299].nextWall, 1);
    EXPECT_EQ(after[300].nextWall, 2);
    EXPECT_EQ(after[309].nextWall, 2);
    EXPECT_EQ(after[310].nextWall, -1);
    int32_t engine = 0, fades = 0;
    for (const auto& c : headless::SoundLog()) {
        engine += c.routine == "STPlay" && c.a == kSoundEngineFlame;
        fades += c.routine == "MTFadeOut" && c.a == 2000;
    }
    EXPECT_EQ(engine, 2); // the engine sound twice, once only
    EXPECT_EQ(fades, 1);
    EXPECT_FALSE(TakeOffFaded(359));
}
