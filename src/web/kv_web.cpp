// The game in the browser: the same start-up, screens and shutdown as kv, in a window (the page's
// canvas; full screen is the page's), with the calls the page's engine.js makes into it.
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/system.h"
#include "platform/web/web.h"
#include "records/replay.h"
#include "render/hud.h"
#include "screens/play_frame.h"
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

EMSCRIPTEN_KEEPALIVE int kv_screen() {
    return GameScreen;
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
        return 0;
    }
    Pending = path;
    QuitRequested = -1;
    return 0;
}

} // extern "C"

int main() {
    kvweb::SetTurnHook(KeepSettings);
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
            std::printf("KORVANTH has ended (%d)\n", code);
            return code;
        }
        PlayAtStart = Pending;
        Pending.clear();
    }
}
