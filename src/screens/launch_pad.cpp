/*
 * The launch pad between the title and the play: a set-up menu picks the replay setting and the
 * starting stage, then the take-off runs until it fades or is skipped. The frame counter drives
 * it. Frame 0 sets the scene up and moves the counter to 1. The held frame clock then keeps the
 * counter at 1, so the menu is drawn and read every frame. Enter releases the clock, the counter
 * climbs and the take-off takes over.
 */
#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/frame_wait.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/blit.h"
#include "render/hud.h"
#include "render/sheets.h"
#include "render/sprites.h"
#include "render/stars.h"
#include "render/text.h"
#include "screens/menu.h"
#include "screens/replay_library.h"
#include "screens/screens.h"
#include "screens/take_off.h"
#include "stages/reset_state.h"

namespace {

// The set-up menu of the first frame: the two items, their values and the keys.
struct LaunchMenu {
    // Row 0 is the replay setting and row 1 the starting stage; Value and Top choose by it.
    int32_t cursor = 0;
    bool libraryAsked = false; // the list of replays, with the replay setting on play back

    void Draw() const {
        DrawBitmapText("LAUNCH PAD", 320, 90, 16, 0, -1);
        BlitCell(95, 133 + 49 * cursor, kSheetTitle, cell::kCursor);
        BlitCell(155, 140, kSheetTitle2, cell::kLaunchReplayLabel);
        BlitCell(155, 190, kSheetTitle2, cell::kLaunchStageLabel);
        if (ReplayMode == kReplayPlayback)
            BlitCell(475, 136, kSheetTitle2, cell::kReplayValuePlay);
        else
            BlitCellAt(475, 136, kSheetTitle2, cell::kReplayValue, ReplayMode);
        if (StartStage == 0)
            BlitCell(475, 190, kSheetTitle2, cell::kStartStageAll);
        else
            BlitCellAt(475, 190, kSheetTitle2, cell::kStartStagePractice, StartStage);
        DrawBitmapText("- Push Enter Key to Take Off -", 320, 280, 16, 0, -1);
        DrawBitmapText("- Push X Key to BackTitle -", 320, 310, 16, 0, -1);
        DrawBitmapText("Push Up & Down Key to Move Cursor.", 320, 360, 13, 0, -1);
        DrawBitmapText("Push Left & Right Key to Change Item Value.", 320, 400, 13, 0, -1);
    }

    // A reference to the global the row edits, so Input's steps change ReplayMode or StartStage
    // themselves; the values run from 0 up to Top, kReplayPlayback for the replay row and 4 for
    // the stage row.
    int32_t& Value() const { return cursor == 0 ? ReplayMode : StartStage; }
    int32_t Top() const { return cursor == 0 ? kReplayPlayback : 4; }

    void Input() {
        if (MenuUp() && cursor != 0) --cursor;
        if (MenuDown() && cursor != 1) ++cursor;
        if (MenuLeft() && Value() != 0) --Value();
        if (MenuRight() && Value() != Top()) ++Value();
        // Enter on a playback whose file is not usable leaves the clock held, so the menu stays;
        // PracticeMode is set either way, a start stage of 1 or more making it a practice run.
        if (KeyPressedRepeat(VK_RETURN) || JoystickButtonDown(4)) {
            // A replay that is missing or not a whole record cannot be played back.
            const bool blocked = ReplayMode == kReplayPlayback && !ReplayFileUsable();
            PracticeMode = StartStage >= 1 ? -1 : 0;
            if (!blocked) {
                FrameClockHeld = 0;
                StopMusic(0);
                LoadMusic(kMusicTakeOff);
                StartMusic(-1, 1500);
            }
        }
        if (KeyPressedRepeat(VK_X) || JoystickButtonDown(2)) ReturnToTitle = -1;
        // Only while the menu still holds the clock: an Enter that released it earlier in this
        // same call shuts the library out.
        if (ReplayMode == kReplayPlayback && FrameClockHeld && KeyPressedRepeat(kLibraryKey))
            libraryAsked = true;
    }
};

void FirstFrameSetUp(LaunchMenu& menu) {
    SetUpStarField(64, 8, PlayfieldWidth - 8, 8, PlayfieldHeight - 8, 0, 0, 0.5f, 1.5f);
    StarSpeed = 0;
    PlayerShip.X = 319;
    PlayerShip.Y = PlayfieldHeight + 68;
    PadX = 320;
    PadY = PlayfieldHeight + 84;
    LoadMusic(kMusicLaunchPad);
    StartMusic(-1, 100);
    SpawnEnemy({.Type = kEnemyWall,
                .X = 320,
                .Y = 240,
                .HitPoints = 1,
                .ScoreValue = 1,
                .RemoveOffscreen = -1,
                .WorkValue = -1});
    WallScrollSpeed = 0;
    NextWall = 1;
    menu.cursor = 0;
    PracticeMode = 0;
    StartStage = 0;
    ReplayMode = kReplayOff;
    // The counter rests at 1 while the clock is held, and LaunchPadScreen draws and reads the menu
    // later in this same frame.
    FrameClockHeld = -1;
    FrameCounter = 1;
}

} // namespace

int32_t LaunchPadScreen() {
    ResetGameState();
    FrameCounter = 0;
    Stage = 0;
    Score = 0;
    ReturnToTitle = 0;
    LaunchMenu menu;
    ResetTakeOff();
    for (;;) {
        const uint32_t t0 = timeGetTime();
        JoystickMenuPoll();
        MoveStars();
        MovePlayerShip();
        UpdateEnemies();

        BeginFrame();
        DrawStars();
        DrawWalls();
        DrawPlayerShip();
        DrawHud();
        // The set-up comes after the frame's moves and draws, so frame 0 pictures the reset state;
        // it moves the counter to 1, which the next check sees at once.
        if (FrameCounter == 0) FirstFrameSetUp(menu);
        if (FrameCounter == 1) {
            menu.Draw();
            menu.Input();
        }
        EndFrame();
        if (menu.libraryAsked) return ReplayLibraryScreen();

        // Once the menu is left, Z or button 1 skips the rest of the take-off and goes straight to
        // the play.
        if (FrameCounter > 1 && (KeyPressedRepeat(VK_Z) || JoystickButtonDown(1))) {
            StopMusic(0);
            break;
        }
        const int32_t f = FrameCounter;
        RunTakeOff(f);
        if (TakeOffFaded(f)) break;

        WaitFrameEnd(t0, static_cast<uint32_t>(FramePeriod));
        CountFps();
        TitleReturnCheck();
        QuitCheck();
        if (QuitRequested || ReturnToTitle) {
            StopMusic(0);
            return kScreenTitle;
        }
        if (!FrameClockHeld) ++FrameCounter;
    }
    StopMusic(0);
    return kScreenPlay;
}
