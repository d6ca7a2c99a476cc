#include "main_program.h"
#include "records/frame_wait.h"

#include "audio/sound_service.h"
#include "base/errors.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/files.h"
#include "persist/highscore.h"
#include "platform/graphics.h"
#include "platform/player_choices.h"
#include "platform/system.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "render/hud.h"
#include "screens/play_frame.h"
#include "screens/play_screen.h"
#include "screens/replay_library.h"
#include "screens/replay_theatre.h"
#include "screens/screens.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "stages/reset_state.h"

#include <cstdio>

int32_t GameScreen = kScreenTitle;
std::string PlayAtStart;

namespace {

// The settings and the high scores are held in memory once their loads have run: only then may
// a save write them back (before, it would put defaults over the player's files).
bool SettingsHeld = false;

void OnWindowClose() {
    QuitRequested = -1;
}

void ReadStartUpKeys(StartMode mode) {
    MemoryMode = 0;
    if (!ReleaseMode) {
        // The development build always runs windowed; Ctrl still opens the mirror, so the
        // hit-box outlines can be watched in both windows.
        DebugMirror = KeyPressed(VK_CONTROL) ? -1 : 0;
        return;
    }
    FullScreen = -1;
    DebugMirror = 0;
    // Shift is still read, so its latch is the same whatever the command line said.
    if (KeyPressed(VK_SHIFT)) FullScreen = 0;
    if (mode == StartMode::Window) FullScreen = 0;
    if (mode == StartMode::FullScreen) FullScreen = -1;
    if (KeyPressed(VK_CONTROL)) DebugMirror = -1;
    if (KeyPressed(VK_Z)) MemoryMode = 1;
    if (KeyPressed(VK_X)) MemoryMode = 2;
    if (FullScreen) DebugMirror = 0;
}

void StartUp(StartMode mode) {
    ReadStartUpKeys(mode);
    // The pictures are read while the window is made and the other files are checked.
    PictureReadAhead pictures(DebugMirror != 0);
    JoystickReading reading;
    if (JoystickRead(0, &reading) == 0) {
        JoystickPresent = -1;
        SetScreenSaverActive(false);
    } else {
        JoystickPresent = 0;
    }
    SetWindowCloseHandler(&OnWindowClose);
    ShowMainWindow();
    if (DebugMirror) ShowDebugWindow();
    PrintToMainWindow("MemoryMode Checking ...");
    PrintProgress(MemoryMode == 1   ? "VRAM ONLY"
                  : MemoryMode == 2 ? "SYSTEM ONLY"
                                    : "VRAM AND SYSTEM");
    TimerPeriodMin = timeGetDevCapsPeriodMin();
    timeBeginPeriod(1);
    ResetGameState();
    MusicCheck();
    SoundEffectCheck();
    ConfigLoad();
    HighScoreLoad();
    SettingsHeld = true;
    GraphicsLoad(&pictures);
    HudCountersShown = HudCountersChosen();
    if (FullScreen) ShowMouseCursor(false);
    DisplaySetup();
}

int32_t RunScreen(int32_t screen) {
    switch (screen) {
    case kScreenTitle:
        return TitleScreen();
    case kScreenRanking:
        return RankingScreen();
    case kScreenOptions:
        return OptionsScreen();
    case kScreenPlay:
        return ReplayMode == kReplayPlayback ? ReplayScreen() : PlayScreen();
    case kScreenLaunchPad:
        return LaunchPadScreen();
    default:
        // No screen for this value: idle for a frame rather than spin until a key or a close.
        WaitFrameEnd(timeGetTime(), FramePeriod);
        return screen;
    }
}

// The replay given on the command line, played back as the launch pad would start it: at its
// difficulty, as a practice run when it holds one stage only, with the display mode its name
// gives to the rules whatever the window shows.
int32_t PlayGivenReplay() {
    const int16_t fullScreen = FullScreen;
    const ReplayFileCheck check = LoadReplayFile(PlayAtStart, &ReplayFileImage);
    if (check.status != 0) throw KvError(kErrInputPastEnd, check.message);
    const int32_t practice = RecordedPracticeStage();
    PracticeMode = practice > 0 ? -1 : 0;
    StartStage = practice;
    FullScreen = ReplayFileIsFullScreen(PlayAtStart) ? -1 : 0;
    ReplayMode = kReplayPlayback;
    const std::string file = PlayAtStart;
    PlayAtStart.clear();
    const int32_t next = ReplayScreen();
    // As the replay checker says it, for whoever keeps the scores.
    if (TheatrePlayedToEnd) std::printf("%s: final score: %d\n", file.c_str(), Score);
    std::fflush(stdout);
    ReplayFileImage.clear();
    FullScreen = fullScreen;
    PracticeMode = 0;
    StartStage = 0;
    return next;
}

void ScreenLoop() {
    SetBeforeChosenReplay(&LoadLaterSheets);
    GameScreen = kScreenTitle;
    if (!PlayAtStart.empty()) GameScreen = kScreenPlay;
    for (;;) {
        // A flight draws from every sheet: those the start-up left for later are read first. A
        // wait for them that the player gives up goes back to the launch pad.
        if (GameScreen == kScreenPlay && !LoadLaterSheetsForFlight()) {
            PlayAtStart.clear();
            GameScreen = kScreenLaunchPad;
            continue;
        }
        GameScreen = GameScreen == kScreenPlay && !PlayAtStart.empty() ? PlayGivenReplay()
                                                                       : RunScreen(GameScreen);
        QuitCheck();
        if (GameScreen == kScreenQuit || QuitRequested) break;
        DoEvents();
    }
}

// Runs one shutdown step; a failure it could not even report (memory gone) does not keep the
// later steps, the saves among them, from running.
template <class Step> void ShutdownStep(Step step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

// The high scores, then the settings; each save reports its own failure and the next still runs.
void SaveHeldSettings() {
    if (!SettingsHeld) return;
    ShutdownStep(HighScoreSave);
    ShutdownStep(ConfigSave);
}

void Shutdown() {
    ShutdownStep([] { StopMusic(0); });
    timeEndPeriod(TimerPeriodMin);
    SaveHeldSettings();
    if (JoystickPresent) SetScreenSaverActive(true);
    if (FullScreen) ShowMouseCursor(true);
    DTEnd();
}

// After the report the session's scores and settings are still saved, so that a failure (a
// replay that cannot be written, a damaged music piece) does not lose them too; the difficulty
// saved is the player's own, also when the failure struck while a replay of another one played.
void ReportFatal(int32_t number, const std::string& description) {
    RestorePlayerDifficulty();
    ShowErrorBox("KV", std::string("システムメインループ実行中にエラーが発生しました。") + kCrLf +
                           kCrLf + ErrorDetail(description, number));
    SaveHeldSettings();
    DTEnd();
}

// The screens until the player quits. A loading step that fails on the way (the sheets left
// for later) has shown its message: the game then ends as on a quit, so the player's settings
// and scores are still saved. -> the exit status.
int RunScreens() {
    try {
        ScreenLoop();
        return 0;
    } catch (const LoadingAborted& aborted) {
        RestorePlayerDifficulty();
        return aborted.exitCode;
    }
}

} // namespace

int Main(bool development, StartMode mode) {
    ReleaseMode = development ? 0 : -1;
    DevelopmentMode = development ? -1 : 0;
    if (development) {
        FullScreen = 0;
        DebugMirror = 0;
    }
    QuitRequested = 0;
    // Before any window: the window reads display.ini from the player's folder.
    ChooseFolders();
    SettingsHeld = false;
    try {
        StartUp(mode);
    } catch (const LoadingAborted& aborted) {
        return aborted.exitCode;
    } catch (const KvError& e) {
        if (!ReleaseMode) throw;
        ReportFatal(e.Number(), e.Description());
        return 1;
    } catch (const std::exception& e) {
        if (!ReleaseMode) throw;
        ReportFatal(kErrInternal, std::string("Internal error: ") + e.what());
        return 1;
    }
    int code = 0;
    if (!ReleaseMode) {
        code = RunScreens();
        Shutdown();
        return code;
    }
    try {
        code = RunScreens();
    } catch (const KvError& e) {
        ReportFatal(e.Number(), e.Description());
        return 1;
    } catch (const std::exception& e) {
        ReportFatal(kErrInternal, std::string("Internal error: ") + e.what());
        return 1;
    }
    Shutdown();
    return code;
}
