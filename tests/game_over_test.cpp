/*
 * Tests the continue prompt, the game-over screen, the high-score table and the pause loop against
 * the headless display and its virtual clock. Each test sets the globals the game reads
 * (FrameCounter, PlayerShip, ReplayMode, Score and the like), holds keys on the virtual clock,
 * then calls ContinuePrompt, ShowGameOver, PauseLoop or a whole PlayScreen and checks the globals,
 * the count of presented updates, the sound log and the text drawn. SetUp opens the display with
 * its assets and zeroes GameOver, ReturnToTitle and the sound log, so each test starts with no
 * game over pending. ShipDestroyedFiftyFramesAgo puts the ship in the state the prompt answers to.
 */
#include "drawn_text.h"
#include "fixture.h"

#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "player/ship.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "screens/play_frame.h"
#include "screens/play_screen.h"
#include "stages/game_over.h"
#include "stages/reset_state.h"

class GameOverTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
        GameOver = 0;
        ReturnToTitle = 0;
        headless::ClearSoundLog();
    }
    // The ship destroyed 50 frames ago: the prompt's frame.
    void ShipDestroyedFiftyFramesAgo() {
        // DestroyedSince is 400, so frame 450 is the prompt's frame; the prompt test sets 449 to
        // show that one frame earlier nothing happens.
        FrameCounter = 450;
        PlayerShip.State = kShipDestroyed;
        PlayerShip.Present = 0;
        PlayerShip.Shields = 0;
        PlayerShip.X = 100;
        PlayerShip.Y = 50;
        PlayerShip.BankFrame = 6;
        PlayerShip.DestroyedSince = 400;
        PlayerShip.DyingSince = 340;
    }
    // Holds a key from now for `ms` milliseconds of the virtual clock.
    static void HoldFor(int32_t key, uint32_t ms) {
        // HoldKey takes a start and an end on the virtual clock, so the key reads as down from now
        // until now plus ms.
        headless::HoldKey(key, headless::Now(), headless::Now() + ms);
    }
};

TEST_F(GameOverTest, InsertHighScoreGoesBelowEqualScoresAndDropsTheLast) {
    // Row 2 starts as 25000 down to 5000 in steps of 5000: 30000 takes place 0 and pushes 5000
    // out, 25000 ties the top and lands beneath it at place 1, and 5000 ties the last, so it is
    // not entered and -1 comes back.
    struct Case {
        int32_t score, place;
        std::array<int32_t, 5> after;
    } cases[] = {
        {30000, 0, {30000, 25000, 20000, 15000, 10000}},
        {25000, 1, {25000, 25000, 20000, 15000, 10000}},
        {5001, 4, {25000, 20000, 15000, 10000, 5001}},
        {5000, -1, {25000, 20000, 15000, 10000, 5000}},
        {0, -1, {25000, 20000, 15000, 10000, 5000}},
    };
    for (const Case& c : cases) {
        SetDefaultHighScores();
        EXPECT_EQ(InsertHighScore(c.score, 2), c.place) << c.score;
        EXPECT_EQ(HighScores[2], c.after) << c.score;
        EXPECT_EQ(HighScores[0][0], 25000); // other difficulties untouched
    }
}

TEST_F(GameOverTest, YesRevivesTheShipForHalfTheScoreAndStopsTheRecording) {
    ReplayMode = kReplayRecording;
    Score = 12345;
    ShipDestroyedFiftyFramesAgo();
    headless::OnUpdate([](int64_t) { HoldFor(VK_Y, 100); }); // answer once the prompt shows
    const int64_t updates = headless::UpdateCount();
    ContinuePrompt();
    EXPECT_EQ(headless::UpdateCount(), updates + 1); // presented once
    EXPECT_EQ(ReplayMode, kReplayOff);
    // Half of 12345 in integer division is 6172, the half point dropped.
    EXPECT_EQ(Score, 6172);
    EXPECT_EQ(GameOver, 0);
    // The revived ship is invulnerable from the current frame 450, with 8 shields at (320, 360),
    // and both death frames are cleared; the frame counter does not move.
    EXPECT_EQ(PlayerShip.State, kShipInvulnerable);
    EXPECT_EQ(PlayerShip.Present, -1);
    EXPECT_EQ(PlayerShip.Shields, 8);
    EXPECT_FLOAT_EQ(PlayerShip.X, 320);
    EXPECT_FLOAT_EQ(PlayerShip.Y, 360);
    EXPECT_EQ(PlayerShip.BankFrame, 3);
    EXPECT_EQ(PlayerShip.InvulnerableSince, 450);
    EXPECT_EQ(PlayerShip.DestroyedSince, 0);
    EXPECT_EQ(PlayerShip.DyingSince, 0);
    EXPECT_EQ(FrameCounter, 450);
    const auto frame = headless::LastFrame();
    // TextOnLine reads what was written on row 280 of the last presented frame.
    EXPECT_EQ(TextOnLine(frame, 280), "Push Y or N key .");
}

TEST_F(GameOverTest, NoOrAPlaybackStartsTheGameOver) {
    struct Case {
        int32_t replay;
        int32_t key;      // held from the start; 0 none
        uint32_t buttons; // joystick buttons held
        bool gameOver;
        int64_t presents;
    } cases[] = {
        {kReplayOff, VK_N, 0, true, 1},   {kReplayOff, VK_Y, 0, false, 1},
        {kReplayOff, 0, 0b10, true, 1},   // joystick button 2: no
        {kReplayOff, 0, 0b01, false, 1},  // joystick button 1: yes
        {kReplayPlayback, 0, 0, true, 0}, // never asks
    };
    for (const Case& c : cases) {
        ResetGameState();
        GameOver = 0;
        // Zeroed so the key guard left by the previous case cannot hold back this case's key.
        LastAcceptedKeyTime = 0;
        ReplayMode = c.replay;
        JoystickPresent = c.buttons ? -1 : 0;
        headless::SetJoystick(c.buttons != 0, {32767, 32767, c.buttons});
        // The joystick reading is reset between cases, so buttons held in an earlier case do not
        // carry over.
        PreviousButtonWord = 0;
        JoystickState = {};
        ShipDestroyedFiftyFramesAgo();
        if (c.key) HoldFor(c.key, 200);
        // Y and N together: Y is tested first and the key guard then keeps N out.
        if (c.key == VK_Y) HoldFor(VK_N, 200);
        const int64_t updates = headless::UpdateCount();
        ContinuePrompt();
        EXPECT_EQ(GameOver != 0, c.gameOver) << c.replay << " " << c.key << " " << c.buttons;
        // A playback never presents the prompt: zero updates.
        EXPECT_EQ(headless::UpdateCount() - updates, c.presents);
        if (c.gameOver) {
            EXPECT_EQ(GameOverFrame, 450);
        }
        // 300 ms moves the clock past every 200 ms hold, so no key carries into the next case.
        headless::Advance(300);
    }
}

TEST_F(GameOverTest, PromptOnlyOnItsFrameAndQuitLeavesIt) {
    ShipDestroyedFiftyFramesAgo();
    FrameCounter = 449;
    ContinuePrompt(); // one frame early: nothing
    EXPECT_EQ(GameOver, 0);
    EXPECT_EQ(PlayerShip.State, kShipDestroyed);

    FrameCounter = 450;
    // F12 at the prompt asks to quit and leaves the ship destroyed with no game over started.
    HoldFor(VK_F12, 200);
    ContinuePrompt();
    EXPECT_NE(QuitRequested, 0);
    EXPECT_EQ(GameOver, 0);
    EXPECT_EQ(PlayerShip.State, kShipDestroyed);
}

TEST_F(GameOverTest, GameOverRanksTheScoreAndReturnsToTheTitleAfter400Frames) {
    // A whole play: the ship is lost at once, N is held, and nothing else is pressed.
    Difficulty = 0;
    // On the first update the ship is destroyed on the current frame; the 4000th update closes the
    // window as a bound should the play never leave.
    headless::OnUpdate([](int64_t n) {
        if (n == 1) {
            Score = 21000;
            PlayerShip.State = kShipDestroyed;
            PlayerShip.Present = 0;
            PlayerShip.DestroyedSince = FrameCounter;
        }
        if (n == 4000) headless::RequestWindowClose();
    });
    headless::HoldKey(VK_N, 0, 0xFFFFFFFF);
    EXPECT_EQ(PlayScreen(), kScreenTitle);
    // The prompt came 50 frames after the ship was lost, and the game over began on it.
    EXPECT_EQ(GameOverFrame, 50);
    EXPECT_EQ(FrameCounter, 50 + 401);
    // 21000 ranks under the default 25000 at place 1, so row 0's last default of 5000 drops out
    // and 10000 becomes last.
    EXPECT_EQ(RankingPosition, 1);
    EXPECT_EQ(HighScores[0][1], 21000);
    EXPECT_EQ(HighScores[0][4], 10000);
    bool faded = false;
    for (const auto& c : headless::SoundLog())
        faded |= c.routine == "MTFadeOut" && c.a == 3000;
    EXPECT_TRUE(faded);
}

TEST_F(GameOverTest, GameOverScreenShowsTheScoreAndReturnEndsIt) {
    PreparePlay();
    Score = 4321;
    GameOver = -1;
    GameOverFrame = FrameCounter = 80;
    headless::ClearDrawLog();
    ShowGameOver();
    const auto frame = headless::DrawLog();
    // The digits are drawn apart from the text, so the line's text has a gap where 4321 sits.
    EXPECT_EQ(TextOnLine(frame, 230), "Your Score is  Pts.");
    EXPECT_EQ(DigitsOnLine(frame, 230), "4321");
    EXPECT_EQ(TextOnLine(frame, 290), "Push Return to Title");
    // 4321 is under every entry of the default table.
    EXPECT_EQ(RankingPosition, -1); // below the table
    EXPECT_EQ(ReturnToTitle, 0);
    ++FrameCounter;
    HoldFor(VK_RETURN, 100);
    ShowGameOver();
    EXPECT_NE(ReturnToTitle, 0);
}

TEST_F(GameOverTest, APlaybackIsNeverRanked) {
    PreparePlay();
    ReplayMode = kReplayPlayback;
    Score = 999999;
    GameOver = -1;
    GameOverFrame = FrameCounter = 10;
    ShowGameOver();
    EXPECT_EQ(RankingPosition, -1);
    // Even 999999 leaves row 1's top at its default.
    EXPECT_EQ(HighScores[1][0], 25000);
}

TEST_F(GameOverTest, ARunRankedAtItsClearIsNotEnteredAgainAtGameOver) {
    PreparePlay();
    SetDefaultHighScores();
    Difficulty = 1;
    Score = 90000;
    RankingPosition = InsertHighScore(Score, Difficulty); // as the clear of the last stage does
    ASSERT_EQ(RankingPosition, 0);
    GameOver = -1;
    GameOverFrame = FrameCounter = 10;
    ShowGameOver();
    // The place found at the clear is kept, and the score is not inserted a second time.
    EXPECT_EQ(RankingPosition, 0);
    EXPECT_EQ(HighScores[1][0], 90000);
    EXPECT_EQ(HighScores[1][1], 25000); // not a second 90000
}

TEST_F(GameOverTest, EscapePausesTheHeldFrameUntilEscapeAgain) {
    // Escape as frame 20 ends its draw phase, again two seconds later, then F6.
    const uint32_t t = headless::Now();
    // At 25 ms a frame, frame 20 ends at 500 ms on the virtual clock.
    headless::HoldKey(VK_ESCAPE, t + 25 * 20, t + 25 * 20 + 50);
    headless::HoldKey(VK_ESCAPE, t + 25 * 20 + 2000, t + 25 * 20 + 2050);
    headless::HoldKey(VK_F6, t + 25 * 20 + 2100 + 25 * 10, t + 25 * 20 + 2100 + 25 * 11);
    int64_t pauseUpdate = -1;
    int32_t pausedAt = -1;
    std::string pauseText;
    headless::OnUpdate([&](int64_t n) {
        // Only the first update that finds the game paused is recorded: its frame and the text on
        // row 218.
        if (Paused && pauseUpdate < 0) {
            pauseUpdate = n;
            pausedAt = FrameCounter;
            pauseText = TextOnLine(headless::LastFrame(), 218);
        }
    });
    EXPECT_EQ(PlayScreen(), kScreenTitle);
    EXPECT_EQ(pausedAt, 20);
    EXPECT_EQ(pauseText, "-- PAUSE --");
    // About 2 s held in one frame: the play saw 20 + ~12 frames, not ~112.
    EXPECT_GE(FrameCounter, 28);
    EXPECT_LE(FrameCounter, 36);
    // The pause presented once, then its frame was presented as usual.
    EXPECT_EQ(headless::UpdateCount(), FrameCounter + 2);
    EXPECT_EQ(Paused, 0);
}

TEST_F(GameOverTest, NoPauseWhileTheShipIsLostOrTheStageIsClearing) {
    PreparePlay();
    struct Case {
        int32_t shipState;
        int16_t cleared;
        bool pauses;
    } cases[] = {{kShipNormal, 0, true},
                 {kShipDying, 0, false},
                 {kShipDestroyed, 0, false},
                 {kShipNormal, -1, false}};
    for (const Case& c : cases) {
        PlayerShip.State = c.shipState;
        StageCleared = c.cleared;
        // Every case begins with a pause in force, and only the case meant to pause clears it
        // first, so the refused cases must also drop a pause already set.
        Paused = -1; // a pause in force is dropped as well
        if (c.pauses) Paused = 0;
        LastAcceptedKeyTime = 0;
        HoldFor(VK_ESCAPE, 150); // the second press inside the loop ends the pause
        PauseLoop();
        EXPECT_EQ(Paused, 0) << c.shipState << " " << c.cleared;
        // A key is taken only when the pause loop runs, which is only for the normal ship outside
        // a clear.
        EXPECT_EQ(LastAcceptedKeyTime != 0, c.pauses) << c.shipState << " " << c.cleared;
        headless::Advance(300);
    }
}
