/*
 * Runs the play screen's frame loop without a real window or clock. The tests cover what
 * PreparePlay resets and what each StepPlayFrame draws, the order in which DrawPlayFrame's passes
 * reach the draw log, and how the title and quit keys end PlayScreen. They also check the replay
 * file written on quitting while recording, the frame wait and frame-rate window, and a full pass
 * through Main from the title screen to a play and back. Each test reads the shared game globals
 * and the headless draw log; these globals are what the loop works on.
 */
#include "fixture.h"

#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "drawn_text.h"
#include "enemies/enemy_shots.h"
#include "persist/config.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/frame_wait.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/effects.h"
#include "render/sheets.h"
#include "render/stars.h"
#include "render/text.h"
#include "screens/play_frame.h"
#include "screens/play_screen.h"
#include "shell/main_program.h"

#include <filesystem>

using headless::DrawCall;

class PlayLoopTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        CloseAfter(4000);
    }
};

// With Difficulty 2, PreparePlay sets the shield bonus rate to 3000. It clears the score, the
// ranking position and the game-over and return-to-title flags.
TEST_F(PlayLoopTest, PreparationStartsStageOneOrThePracticeStage) {
    Difficulty = 2;
    Score = 999;
    GameOver = -1;
    ReturnToTitle = -1;
    PreparePlay();
    EXPECT_EQ(Stage, 1);
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(RankingPosition, -1);
    EXPECT_EQ(ShieldBonusRate, 3000);
    EXPECT_EQ(GameOver, 0);
    EXPECT_EQ(ReturnToTitle, 0);

    // A true PracticeMode (-1) makes PreparePlay begin at StartStage instead of stage 1.
    PracticeMode = -1;
    StartStage = 3;
    PreparePlay();
    EXPECT_EQ(Stage, 3);
}

// Every step's draw log opens with a Clear and closes with an Update. FrameCounter starts at 0
// after PreparePlay, so after i + 1 steps it reads i + 1.
TEST_F(PlayLoopTest, EachFrameIsClearedDrawnPresentedAndCounted) {
    PreparePlay();
    for (int i = 0; i < 3; ++i) {
        headless::ClearDrawLog();
        ASSERT_TRUE(StepPlayFrame());
        const auto& log = headless::DrawLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front().kind, DrawCall::Clear);
        EXPECT_EQ(log.back().kind, DrawCall::Update);
        EXPECT_EQ(FrameCounter, i + 1);
    }
}

TEST_F(PlayLoopTest, PassesDrawInTheirOrder) {
    // Each pass is given something to draw: a star field, one large and one small effect, a live
    // player shot, one enemy shot, the stage banner (StageStartFrame 100) and the game-over
    // picture.
    PreparePlay();
    FrameCounter = 150; // the ship no longer blinks
    SetUpStarField(1, 600, 601, 400, 401, 0, 0, 1, 1);
    SpawnEffect(kEffectSmallBlast, 100, 100, 0, 0);
    SpawnEffect(kEffectShotHit, 100, 100, 0, 0);
    PlayerShot& shot = PlayerShots[0];
    shot.InUse = -1;
    shot.X = 320;
    shot.Y = 200;
    shot.Width = shot.Height = 32;
    shot.Frame = 2;
    PlayerShip.LiveShots = 1;
    FireShot({.Kind = kShotSmall, .X = 320, .Y = 200, .Angle = 90, .Speed = 1});
    StageStartFrame = 100;
    GameOver = -1;
    GameOverFrame = 150;
    headless::ClearDrawLog();
    DrawPlayFrame();
    const auto& log = headless::DrawLog();
    auto first = [&](auto matches) {
        for (size_t i = 0; i < log.size(); ++i)
            if (matches(log[i])) return static_cast<int64_t>(i);
        return int64_t{-1};
    };
    // Each entry is the index of the first draw call that only one pass makes, told apart by its
    // sheet and its source or target position, or -1 if none matches.
    const int64_t order[] = {
        first([](const DrawCall& c) { return c.kind == DrawCall::Clear; }),
        first([](const DrawCall& c) { return c.src == 1 && c.sx == 444 && c.sy == 304; }),
        first([](const DrawCall& c) { return c.src == 1 && c.sy == 257 && c.w == 64; }),
        first([](const DrawCall& c) { return c.src == 4 && c.sy != 170; }),
        first([](const DrawCall& c) { return c.src == 1 && c.sy == 257 && c.w == 32; }),
        first([](const DrawCall& c) { return c.src == 7; }),
        first([](const DrawCall& c) { return c.src == 4 && c.sy == 170; }),
        first([](const DrawCall& c) { return c.src == kSheetFont && c.y == 180; }),
        first([](const DrawCall& c) { return c.src == 1 && c.sy == 320 && c.x == 419; }),
        first([](const DrawCall& c) { return c.src == 18 && c.x == 108 && c.y == 140; }),
        first([](const DrawCall& c) { return c.kind == DrawCall::Update; }),
    };
    const char* names[] = {"clear",        "stars",       "ship",          "large effects",
                           "player shots", "enemy shots", "small effects", "banner",
                           "HUD",          "game over",   "present"};
    // Every pass must be found, and each must come strictly after the one before it, so the loop
    // checks both presence and order.
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_GE(order[i], 0) << names[i];
        if (i > 0) {
            EXPECT_GT(order[i], order[i - 1]) << names[i] << " after " << names[i - 1];
        }
    }
    // GameOver is put back to 0 after the draw.
    GameOver = 0;
}

TEST_F(PlayLoopTest, TitleKeyAndQuitKeyEndThePlayWithinAFrame) {
    // The key goes down as frame 4 ends; that frame's check ends the play before the clock moves.
    Hold(VK_F6, 5, 6);
    // F6 held from 5 ends the play at frame 4.
    EXPECT_EQ(PlayScreen(), kScreenTitle);
    EXPECT_EQ(FrameCounter, 4);

    // The second PlayScreen counts again from the restarted clock: F12 held from 7 stops it at
    // frame 6, the same one-frame lead as F6 at 5 giving frame 4.
    StartClock();
    Hold(VK_F12, 7, 8);
    EXPECT_EQ(PlayScreen(), kScreenQuit);
    EXPECT_EQ(FrameCounter, 6);
}

TEST_F(PlayLoopTest, QuittingWhileRecordingStillWritesTheReplay) {
    ReplayMode = kReplayRecording;
    Hold(VK_UP, 0, 3);
    Hold(VK_F12, 10, 11);
    EXPECT_EQ(PlayScreen(), kScreenQuit);
    EXPECT_EQ(ReplayMode, kReplayOff);
    const auto bytes = ReadBytes(dir_ / "replay_w.kvr");
    // The file size is 18 header bytes, plus 6 blocks of 65536 bytes (one input byte per frame,
    // per stage), plus a 28-byte tail: 18 + 393216 + 28 = 393262.
    ASSERT_EQ(bytes.size(), 393262u);
    // Up was held from 0 to 3, so stage 1's byte for frame 0 holds it and the byte for frame 3 is
    // already clear.
    EXPECT_EQ(bytes[18 + 65536 * 0 + 0], 1); // stage 1, frame 0: Up
    EXPECT_EQ(bytes[18 + 3], 0);
    // The tail starts at 393234, and its bytes 4 to 7 hold the seed as a little-endian int32.
    const int32_t seed = bytes[393234 + 4] | bytes[393234 + 5] << 8 | bytes[393234 + 6] << 16 |
                         bytes[393234 + 7] << 24;
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 9998);
}

TEST_F(PlayLoopTest, SlowFramesAreNotMadeUpAndTheFirstSecondShowsNoFps) {
    PreparePlay();
    // A frame whose work took 40 ms: the wait ends at once.
    const uint32_t t0 = headless::Now();
    RunPlayFrame(t0);
    headless::Advance(40);
    const uint32_t before = headless::Now();
    // The work already took 40 ms, past the 25 ms frame, so the wait returns without advancing the
    // clock. LoopTime then records the full 40 ms.
    WaitFrameEnd(t0, 25);
    EXPECT_EQ(headless::Now(), before);
    ASSERT_TRUE(FinishPlayFrame(t0));
    EXPECT_EQ(FrameTiming.LoopTime, 40);

    // At 25 ms a frame the first window closes on the first frame (it began at time 0), the
    // next one after 40 counted frames.
    PreparePlay();
    std::vector<int32_t> shown;
    for (int i = 0; i < 80; ++i) {
        const uint32_t t = headless::Now();
        RunPlayFrame(t);
        WaitFrameEnd(t, 25);
        ASSERT_TRUE(FinishPlayFrame(t));
        shown.push_back(FpsValue);
    }
    // At 25 ms a frame, 40 frames make one second, so the value shown after frame 40 is still the
    // first window's 0. By frame 80 the next window has closed on 40 counted frames.
    EXPECT_EQ(shown[39], 0);
    EXPECT_EQ(shown[79], 40);
}

TEST_F(PlayLoopTest, TheScreenLoopGoesFromTheTitleThroughTheLaunchPadIntoAPlayAndBack) {
    // Title: Z (start). Launch pad: Enter, then Z skips the take-off. Play: F6. Title: F12.
    Hold(VK_Z, 0, 1);
    Hold(VK_RETURN, 8, 9);
    Hold(VK_Z, 16, 17);
    Hold(VK_F6, 60, 61);
    Hold(VK_F12, 80, 81);
    bool launchPad = false;
    int32_t playFrames = 0;
    // Each presented picture is inspected: the launch pad is recognised by its heading text at y
    // 78, and a play frame by the shield gauge's frame drawn while Stage is 1.
    headless::OnUpdate([&](int64_t) {
        launchPad |= TextOnLine(headless::LastFrame(), 78) == "LAUNCH PAD";
        const auto frame = headless::LastFrame();
        const bool hud = std::any_of(frame.begin(), frame.end(), [](const DrawCall& c) {
            return c.src == 1 && c.x == 375 && c.y == 1; // the shield gauge's frame
        });
        if (hud && Stage == 1) ++playFrames;
    });
    EXPECT_EQ(Main(false), 0);
    EXPECT_TRUE(launchPad);
    // The count must fall between 30 and 50 play frames, which fits inside the span between the
    // take-off skip at 16 and F6 at 60.
    EXPECT_GE(playFrames, 30);
    EXPECT_LE(playFrames, 50);
    // Main returns 0, and no message box is raised along the whole path.
    EXPECT_TRUE(headless::MessageBoxes().empty());
}
