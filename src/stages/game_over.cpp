/*
 * Runs the end-of-life and pause screens inside the frame loop: ContinuePrompt holds the game on a
 * prompt and either revives the ship or sets GameOver, ShowGameOver draws the result and ranks the
 * score once, and PauseLoop holds the frame while paused. Both holding loops present their frame
 * once and then keep polling input, idling between passes. InsertHighScore keeps each difficulty's
 * column ordered from the highest score down.
 */
#include "stages/game_over.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"
#include "render/text.h"

namespace {

// The loops that hold a frame let the window system work and give up the processor briefly
// rather than spin.
void IdlePass() {
    DoEvents();
    SleepMs(1);
}

bool Yes() {
    return KeyPressedRepeat(VK_Y) || JoystickButtonDown(1);
}
bool No() {
    return KeyPressedRepeat(VK_N) || JoystickButtonDown(2);
}

} // namespace

void ContinuePrompt() {
    // Acts on one frame only, exactly 50 frames after the destruction; on any other frame, or when
    // the ship is not destroyed, nothing happens.
    if (PlayerShip.State != kShipDestroyed || FrameCounter - PlayerShip.DestroyedSince != 50)
        return;
    bool presented = false;
    // During playback the prompt is skipped and the game over starts at once.
    if (ReplayMode != kReplayPlayback) {
        for (;;) {
            // A run that reaches the prompt is not kept as a replay.
            if (ReplayMode == kReplayRecording) ReplayMode = kReplayOff;
            BlitCell(160, 160, kSheetTitle2, cell::kContinuePrompt);
            BlitCell(248, 220, kSheetTitle2, cell::kContinueAnswer);
            DrawBitmapText("Push Y or N key .", 190, 280, 16, 0, 0);
            // EndFrame runs on the first pass only; later passes draw but do not present, so the
            // shown frame stays as it was while input is polled.
            if (!presented) {
                EndFrame();
                presented = true;
            }
            JoystickMenuPoll();
            QuitCheck();
            // A quit leaves without setting GameOver.
            if (QuitRequested) return;
            if (Yes()) {
                PlaceShipAtStart();
                ApplyContinuePenalty();
                return;
            }
            if (No()) break;
            IdlePass();
        }
    }
    GameOver = -1;
    GameOverFrame = FrameCounter;
}

void ShowGameOver() {
    // Only on the first game-over frame are the music stopped and the score entered, so neither
    // repeats on later frames.
    if (FrameCounter == GameOverFrame) {
        StopMusic(3000);
        // A run already entered at its clear (a practice run or the last stage) is not entered
        // a second time when the ship is lost during the clear.
        if (ReplayMode != kReplayPlayback && RankingPosition < 0)
            RankingPosition = InsertHighScore(Score, Difficulty);
    }
    BlitCell(108, 140, kSheetTitle2, cell::kGameOver);
    DrawBitmapText("Your Score is ", 80, 230, 16, 0, 0);
    DrawNumber(Score, 460, 230, -1, 16, 0, 0);
    DrawBitmapText(" Pts.", 480, 230, 16, 0, 0);
    DrawBitmapText("Push Return to Title", 130, 290, 16, 0, 0);
    // The ranking lines blink while FrameCounter % 40 is below 20: 20 frames shown, then 20
    // hidden.
    if (ReplayMode != kReplayPlayback && RankingPosition >= 0 && FrameCounter % 40 < 20) {
        DrawBitmapText("Your Score is Ranking In !!", 100, 330, 16, 0, 0);
        DrawBitmapText("Ranking No. ", 200, 370, 16, 0, 0);
        DrawNumber(RankingPosition + 1, 400, 370, 0, 16, 0, 0);
        DrawBitmapText("Check HighScore !!", 167, 400, 16, 0, 0);
    }
    // With the strict comparison the screen returns to the title at the latest on frame 401 after
    // GameOverFrame.
    if (FrameCounter - GameOverFrame > 400 || KeyPressedRepeat(VK_RETURN) || JoystickButtonDown(4))
        ReturnToTitle = -1;
}

void (*WhilePaused)() = nullptr;
int32_t PauseTextY = 230;

void PauseLoop() {
    if (Stage <= 0) return;
    // No pause during a clear or while the ship dies or is destroyed, and a pause already set is
    // dropped then.
    if (StageCleared || PlayerShip.State == kShipDying || PlayerShip.State == kShipDestroyed) {
        Paused = 0;
        return;
    }
    // Escape toggles the flag, and the loop below runs only when it is now set.
    if (KeyPressedRepeat(VK_ESCAPE)) Paused = Paused ? 0 : -1;
    if (!Paused) return;
    bool presented = false;
    for (;;) {
        DrawBitmapText("-- PAUSE --", 320, static_cast<float>(PauseTextY), 16, 0, -1);
        DrawDebugOverlay();
        if (!presented) {
            EndFrame();
            presented = true;
        }
        if (KeyPressedRepeat(VK_ESCAPE)) Paused = Paused ? 0 : -1;
        QuitCheck();
        TitleReturnCheck();
        if (WhilePaused) WhilePaused();
        // Escape inside the loop unpauses; a quit or a return to the title also ends the hold.
        if (QuitRequested || ReturnToTitle || !Paused) break;
        IdlePass();
    }
}

int32_t InsertHighScore(int32_t score, int32_t difficulty) {
    // An unknown difficulty is never entered and gives -1.
    if (!KnownDifficulty(difficulty)) return -1;
    auto& column = HighScores[static_cast<size_t>(difficulty)];
    for (size_t p = 0; p < column.size(); ++p) {
        // Equal scores stay above the new one: with 500, 400, 400, 300, 200 and a score of 400,
        // places 0 to 2 are skipped and it takes place 3.
        if (column[p] >= score) continue;
        // The entries from p downward shift one place, and the last one falls off the table.
        for (size_t q = column.size() - 1; q > p; --q)
            column[q] = column[q - 1];
        column[p] = score;
        return static_cast<int32_t>(p);
    }
    return -1;
}
