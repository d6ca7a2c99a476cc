/*
 * Drives LaunchPadScreen on the headless platform with scripted key holds: stepping the
 * replay-mode and practice-stage items, checking the replay file before playback, and flying the
 * take-off. On each update the callback set up in SetUp logs FrameCounter, ReplayMode and
 * StartStage into seen_, and the tests read that log, the sound log and the last frame's draw
 * calls.
 */
#include "drawn_text.h"
#include "fixture.h"

#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "player/ship.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/stars.h"
#include "screens/screens.h"

#include <filesystem>

using headless::DrawCall;

class LaunchPadTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        CloseAfter(2000, [this](int64_t) {
            seen_.push_back({FrameCounter, ReplayMode, StartStage});
        });
    }
    // Counts the logged sound calls to a routine whose first argument equals a.
    int32_t SoundCalls(const char* routine, int32_t a) {
        int32_t n = 0;
        for (const auto& c : headless::SoundLog())
            n += c.routine == routine && c.a == a;
        return n;
    }
    struct Seen {
        int32_t frame, replay, stage;
    };
    std::vector<Seen> seen_;
};

// Left at 0 stays at 0. Right steps replay mode from off to record to playback and practice from 1
// to 4, then stops. Every logged frame shows FrameCounter 1, so the clock stands still in the
// menu. X leaves to the title and keeps the last choices.
TEST_F(LaunchPadTest, MenuItemsStopAtTheirEndsAndTheClockStandsStill) {
    Hold(VK_LEFT, 1, 3);   // replay mode already at 0
    Hold(VK_RIGHT, 4, 30); // off -> record -> play back, then stays
    Hold(VK_Z, 31, 33);    // no skip during the menu
    Hold(VK_DOWN, 34, 36);
    Hold(VK_RIGHT, 37, 80); // practice 1..4, then stays
    Hold(VK_X, 82, 84);
    EXPECT_EQ(LaunchPadScreen(), kScreenTitle);
    int32_t topReplay = 0, topStage = 0;
    for (const Seen& s : seen_) {
        EXPECT_EQ(s.frame, 1);
        topReplay = std::max(topReplay, s.replay);
        topStage = std::max(topStage, s.stage);
    }
    EXPECT_EQ(seen_[3].replay, 0);
    EXPECT_EQ(topReplay, kReplayPlayback);
    EXPECT_EQ(topStage, 4);
    EXPECT_EQ(ReplayMode, kReplayPlayback);
    EXPECT_EQ(StartStage, 4);
    const auto frame = headless::LastFrame();
    auto has = [&](DrawCall c) { return std::find(frame.begin(), frame.end(), c) != frame.end(); };
    EXPECT_TRUE(has({DrawCall::Blit, 95, 182, 48, 48, 1, 480, 208, 48, 48}));     // cursor
    EXPECT_TRUE(has({DrawCall::Blit, 475, 136, 120, 40, 18, 161, 347, 120, 40})); // play back
    EXPECT_TRUE(has({DrawCall::Blit, 475, 190, 40, 40, 18, 200, 309, 40, 40}));   // stage 4
    EXPECT_EQ(TextOnLine(frame, 78), "LAUNCH PAD");
    // (9 * 16 + 24) / 2 is 84, so the title starts at x 236.
    EXPECT_EQ(TextStart(frame, 78), 320 - (9 * 16 + 24) / 2);
}

// Enter is refused with no replay file, and again with the file written at update 15, which is
// 393261 bytes and so one byte short of a whole replay. Going back to record lets Enter start the
// take-off, and Z skips it.
TEST_F(LaunchPadTest, PlaybackNeedsAWholeReplayFile) {
    // No file, then a damaged one: Enter leaves the menu as it is.
    Hold(VK_RIGHT, 1, 2);
    Hold(VK_RIGHT, 5, 6);
    Hold(VK_RETURN, 10, 11);
    headless::OnUpdate([this](int64_t n) {
        seen_.push_back({FrameCounter, ReplayMode, StartStage});
        if (n == 15) WriteBytes(dir_ / "replay_w.kvr", std::vector<uint8_t>(393261, 0));
    });
    Hold(VK_RETURN, 20, 21);
    Hold(VK_LEFT, 25, 26); // back to record
    Hold(VK_RETURN, 30, 31);
    Hold(VK_Z, 40, 41);
    EXPECT_EQ(LaunchPadScreen(), kScreenPlay);
    // Entry 28 is still in the menu in record mode, and by entry 35 the take-off's clock has
    // moved.
    EXPECT_EQ(seen_[28].frame, 1);
    EXPECT_EQ(seen_[28].replay, kReplayRecording);
    EXPECT_GT(seen_[35].frame, 1);
    EXPECT_EQ(ReplayMode, kReplayRecording);
    EXPECT_EQ(PracticeMode, 0);
    EXPECT_EQ(SoundCalls("MTStop", 0), 3); // take-off, skip, leaving
}

// Picks stage 1 practice and takes off, logging the ship's Y on every update. The log closes the
// window after 2000 entries.
TEST_F(LaunchPadTest, TakeOffFliesTheShipOutAndStartsThePlay) {
    Hold(VK_DOWN, 2, 3);
    Hold(VK_RIGHT, 8, 9);    // practice of stage 1
    Hold(VK_RETURN, 14, 15); // take-off from FrameCounter 2
    std::vector<float> shipY;
    float padY = 0;
    float starSpeedAt349 = 0;
    headless::OnUpdate([&](int64_t) {
        shipY.push_back(PlayerShip.Y);
        if (FrameCounter == 120) padY = PadY;
        if (FrameCounter == 349) starSpeedAt349 = StarSpeed;
        if (shipY.size() == 2000) headless::RequestWindowClose();
    });
    EXPECT_EQ(LaunchPadScreen(), kScreenPlay);
    EXPECT_NE(PracticeMode, 0);
    EXPECT_EQ(StartStage, 1);
    // Frames 10..110 lift platform and ship by 3 pixels each.
    EXPECT_FLOAT_EQ(padY, 480 + 84 - 3 * 101);
    EXPECT_FLOAT_EQ(shipY.back(), -64);
    // From frame 270 it sinks by 13.5, 13, ... 0.5 pixels, then climbs out of the top.
    EXPECT_FLOAT_EQ(*std::max_element(shipY.begin() + 200, shipY.end()), 548 - 303 + 189);
    EXPECT_GE(starSpeedAt349, 24.0f);
    EXPECT_LT(starSpeedAt349, 24.3f);
    EXPECT_FLOAT_EQ(WallScrollSpeed, 48);
    EXPECT_EQ(NextWall, -1);
    EXPECT_NE(PlayerShip.EngineFlame, 0);
    EXPECT_EQ(SoundCalls("STPlay", 4), 2);
    EXPECT_EQ(SoundCalls("MTFadeOut", 2000), 1);
    // 360 frames of take-off after the menu, then two seconds of fade.
    EXPECT_GE(FrameCounter, 360 + 80);
    EXPECT_LE(FrameCounter, 360 + 82);
}
