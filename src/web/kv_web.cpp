// The game in the browser: the same start-up, screens and shutdown as kv, in a window (the page's
// canvas; full screen is the page's), with the calls the page's engine.js makes into it.
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/system.h"
#include "platform/web/bridge.h"
#include "platform/web/web.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/ship_record.h"
#include "records/stage_state.h"
#include "render/hud.h"
#include "screens/play_frame.h"
#include "screens/replay_theatre.h"
#include "shell/assets.h"
#include "shell/main_program.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

bool Running = false;
// A replay the page opened while the game ran: the game ends its screens, shuts down as on F12,
// and starts again playing it back.
std::string Pending;

// The settings and scores as the game last had them in its files (or found them there).
struct Kept {
    bool known = false;
    int16_t difficulty = 0, effects = 0, music = 0;
    std::array<std::array<int32_t, 5>, kDifficultyCount> scores{};
};
Kept Last;

// A page is closed, never ended by the game's shutdown, which is where the game saves its settings
// and scores: so at each of its waits they are saved, by the game's own saves, when they have
// changed since. Not while a replay's difficulty stands in for the player's, nor before the game
// has read its files and runs its screens.
void KeepSettings() {
    if (!Running || GameScreen < kScreenTitle || GameScreen > kScreenLaunchPad ||
        ReplayMode == kReplayPlayback || PlayerDifficulty >= 0)
        return;
    const Kept now{true, Difficulty, SoundEffectsOn, MusicOn, HighScores};
    if (!Last.known) {
        Last = now;
        return;
    }
    if (now.scores != Last.scores) HighScoreSave();
    if (now.difficulty != Last.difficulty || now.effects != Last.effects || now.music != Last.music)
        ConfigSave();
    // A save that failed has said so once; it is tried again only after the next change.
    Last = now;
}

// The page's hold: while the page is hidden, and after it until the player's next key, the game
// waits at its next turn (its clock jumps, as after any wait the frame's end does not make up).
bool Held = false;
// The game has ended (F12 or QUIT): the page shows so, and the program waits for it to start
// the game again.
bool Ended = false;

void Turn() {
    KeepSettings();
    while (Held)
        kv_web_sleep(50);
}

// What the game takes keys for at this moment, for the page's touch controls (bits).
enum Asks : int {
    kAskMenu = 1,      // arrows, Z and X: the title, ranking, options and the launch pad's menu
    kAskEnter = 2,     // Enter: the launch pad's take-off, and the game over back to the title
    kAskSkip = 4,      // Z skips the take-off
    kAskFlight = 8,    // the ship flies: moves, the two shots, Esc pauses, F6 leaves
    kAskYesNo = 16,    // the continue prompt: Y or N
    kAskWatching = 32, // a replay plays in the theatre: its keys
    kAskPaused = 64,
    kAskClearing = 128, // the stage is cleared: the flight ends soon, maybe into the title
};

int CurrentAsks() {
    if (!Running || Ended) return 0;
    int asks = 0;
    if (GameScreen == kScreenLaunchPad) {
        asks |= FrameCounter <= 1 ? kAskMenu | kAskEnter : kAskSkip;
    } else if (GameScreen == kScreenPlay && Stage > 0) {
        if (ReplayMode == kReplayPlayback) {
            asks |= kAskWatching;
        } else if (GameOver) {
            asks |= kAskEnter;
        } else if (PlayerShip.State == kShipDestroyed &&
                   FrameCounter - PlayerShip.DestroyedSince == 50) {
            asks |= kAskYesNo;
        } else {
            asks |= kAskFlight;
            if (StageCleared) asks |= kAskClearing;
        }
    } else if (GameScreen >= kScreenTitle && GameScreen <= kScreenOptions) {
        asks |= kAskMenu;
    }
    if (Paused) asks |= kAskPaused;
    return asks;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void kv_key(const char* code, int down) {
    kvweb::Key(kvweb::UsageOfCode(code), down != 0);
}

EMSCRIPTEN_KEEPALIVE void kv_release_keys() {
    kvweb::ReleaseKeys();
}

// The page's counters switch: the choice for the next start, and the picture's at once (the
// game reads the choice only when it starts).
EMSCRIPTEN_KEEPALIVE void kv_set_hud_counters(int shown) {
    kvweb::SetHudCounters(shown != 0);
    HudCountersShown = shown != 0;
}

// 255 (quit) once the game has ended, until it plays again.
EMSCRIPTEN_KEEPALIVE int kv_screen() {
    return Ended ? kScreenQuit : GameScreen;
}

EMSCRIPTEN_KEEPALIVE int kv_asks() {
    return CurrentAsks();
}

EMSCRIPTEN_KEEPALIVE int kv_ended() {
    return Ended ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void kv_play_again() {
    Ended = false;
}

EMSCRIPTEN_KEEPALIVE void kv_hold(int held) {
    Held = held != 0;
}

// The ship's centre in the picture's pixels (x in the high half): the touch drag steers it.
EMSCRIPTEN_KEEPALIVE int kv_ship() {
    const auto clamp = [](float v) { return static_cast<int>(v < 0 ? 0 : v > 32767 ? 32767 : v); };
    return clamp(PlayerShip.X) * 65536 + clamp(PlayerShip.Y);
}

// How the flight being saved ended, asked as its recording is written: 1 when the player left it
// (F6, F12 or their pad buttons) while the ship still flew, whose idle frames a replay's reader
// plays as flown; 0 when it ended by itself (game over, the last or the practised stage cleared).
EMSCRIPTEN_KEEPALIVE int kv_flight_left() {
    return GameScreen == kScreenPlay && (ReturnToTitle || QuitRequested) && !GameOver &&
                   !StageCleared && Stage >= 1 && Stage <= 4
               ? 1
               : 0;
}

// The stage and the frame the play stands at (stage in the high half), for the page's tests.
EMSCRIPTEN_KEEPALIVE int kv_moment() {
    return Stage * 65536 * 256 + (FrameCounter & 0xFFFFFF);
}

// The next replay opened starts at this moment of the play (as kv_replay --at names it).
EMSCRIPTEN_KEEPALIVE void kv_watch_from(int stage, int frame) {
    TheatreStartStage = stage;
    TheatreStartFrame = frame;
}

// The replay at `path` (written there by the page) played back in the theatre; a file the checker
// refuses gets its one line as the game's message, and nothing else changes. 0 when it will play.
EMSCRIPTEN_KEEPALIVE int kv_open_replay(const char* path) {
    const ReplayFileCheck check = LoadReplayFile(path);
    if (check.status != 0) {
        const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
        ShowErrorBox("KV", name + ": error: " + check.message);
        return check.status;
    }
    if (!Running) {
        PlayAtStart = path;
        Ended = false; // a replay opened on the end's page plays at once
        return 0;
    }
    Pending = path;
    QuitRequested = -1;
    return 0;
}

} // extern "C"

int main() {
    kvweb::SetTurnHook(Turn);
    // The page fetches the flights' pictures after the title is up: the first flight waits for
    // them, a frame at a time, and Esc gives a take-off's wait up (back to the launch pad). When
    // they cannot be had the read goes on, and names the missing.
    DeferLaterSheets([] {
        GetAsyncKeyState(VK_ESCAPE); // an earlier press is not this one
        while (kvweb::LaterDataState() == 0) {
            SleepMs(25);
            if ((GetAsyncKeyState(VK_ESCAPE) & 1) && GiveUpLaterSheets()) return;
        }
    });
    // The data the page loaded is the program's folder, which the game may not write: its own
    // files go to the player's folder (the folder rule's choice), which the page keeps.
    ::chmod(kvweb::kProgramFolder, 0555);
    // The module's file system starts with a mask of 0777, which would make every file the game
    // writes unreadable to it: a player's usual mask instead.
    ::umask(022);
    for (;;) {
        Running = true;
        const int code = Main(false, StartMode::Window);
        Running = false;
        if (Pending.empty()) {
            // The page says the game has ended and offers it again: the settings and scores are
            // saved by the shutdown, as natively.
            std::printf("KORVANTH has ended (%d)\n", code);
            Ended = true;
            while (Ended)
                SleepMs(50);
            Last = Kept{};
            continue;
        }
        PlayAtStart = Pending;
        Pending.clear();
    }
}
