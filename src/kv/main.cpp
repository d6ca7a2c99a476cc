// Entry point of kv, kv_nt (no sound effects) and kv_dev (development build), with the command
// line a Linux player expects: --help, --version, and the display mode for launchers that cannot
// hold Shift.
#include "base/shell_flags.h"
#include "persist/files.h"
#include "platform/sdl/music_cache.h"
#include "records/replay.h"
#include "screens/replay_library.h"
#include "shell/main_program.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

#if defined(KV_DEVELOPMENT)
// The build's name heads the usage, version and error lines; the line below it describes the build
// in --help.
constexpr const char* kName = "kv_dev";
constexpr const char* kWhat = "KORVANTH, development build (always in a window).";
#elif defined(KV_NO_SOUND_EFFECTS)
constexpr const char* kName = "kv_nt";
constexpr const char* kWhat = "KORVANTH, a vertical-scrolling shoot-'em-up, without sound effects.";
#else
constexpr const char* kName = "kv";
constexpr const char* kWhat = "KORVANTH, a vertical-scrolling shoot-'em-up.";
#endif

void PrintHelp() {
    // The folder that holds the player's files is worth knowing: it may not be the program's.
    ChooseFolders();
    // The %s slots take kName, kName, kWhat and then ProgramFolder three times, in that order. A
    // new placeholder needs its argument in the same position.
    std::printf(
        "Usage: %s [--window | --fullscreen] [--play FILE]\n"
        "       %s --clear-music-cache | --help | --version\n"
        "\n"
        "%s\n"
        "\n"
        "  --window      start in a window, as holding Shift at start does\n"
        "  --fullscreen  start full screen (the default), even with Shift held\n"
        "  --play FILE   play back a replay file at once (any replay, also one of the\n"
        "                replays folder), then go on to the title\n"
        "  --clear-music-cache\n"
        "                remove the pieces of music rendered once and kept in\n"
        "                $XDG_CACHE_HOME/korvanth/music/ (~/.cache/korvanth/music/), then\n"
        "                end; the game renders them again as it plays\n"
        "  --help        show this help and end\n"
        "  --version     show the version and end\n"
        "\n"
        "Keys held at start: Shift a window, Ctrl (with a window) the debug mirror.\n"
        "Alt+Enter switches between window and full screen while playing; the replay\n"
        "file (replay_f.kvr full screen, replay_w.kvr in a window) follows the mode\n"
        "chosen at start. Every recording is also kept, the newest 100, in the\n"
        "replays folder of the folder below, named by the date and time it ended.\n"
        "PrintScreen or F10 saves a screenshot (PNG) in\n"
        "$XDG_PICTURES_DIR/korvanth/, else in screenshots/ of the folder below.\n"
        "\n"
        "Practice, in flight:\n"
        "  R             5 seconds back, held 5 more each quarter second (a pad: the\n"
        "                left shoulder); a rewound flight is not ranked\n"
        "  M             in a practice run: slow motion x1, x1/2, x1/4 (not ranked)\n"
        "  K             the ship's hit box on and off (also while a replay plays back)\n"
        "\n"
        "While a replay plays back:\n"
        "  Esc           pause and resume (Space: one frame on, F: ten frames on)\n"
        "  Tab (held)    four times as fast\n"
        "  S             the next speed: x1/2, x1, x2, x4, x8, as fast as it goes\n"
        "                (Shift+S: the one before)\n"
        "  Q / E         10 seconds back / on     A / D  60 seconds back / on\n"
        "  1 / 2 / 3     the start of the previous / this / the next stage\n"
        "  H             the frame the ship was last hit in (Shift+H: the hit before)\n"
        "  C             take over: fly on from here (kept in the replays folder, not ranked)\n"
        "  B             the replay bar on and off\n"
        "  I             the inputs held at the frame shown on and off\n"
        "  F6 / F12      back to the title / quit\n"
        "A pad's spare buttons: X held fast (paused: one frame on), Y the speed, the\n"
        "shoulders 10 seconds back / on, the triggers 60 seconds back / on, the left stick\n"
        "pressed the bar, the right stick pressed take over. These keys and buttons\n"
        "(not the triggers), like the game's own, can be changed in controls.ini.\n"
        "\n"
        "Settings, high scores and replays: %s\n"
        "Keys and pad buttons of your own:  %scontrols.ini (kv_cfg edits it)\n"
        "Display and volumes:               %sdisplay.ini\n",
        kName, kName, kWhat, ProgramFolder.c_str(), ProgramFolder.c_str(), ProgramFolder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Keys leaves the mode to the keys held at start, and the last of --window and --fullscreen
    // wins.
    StartMode mode = StartMode::Keys;
    // Options are read left to right, and the ones that end the program act as soon as they are
    // reached. An unknown option before --help fails first, and anything after --version is never
    // looked at.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        if (arg == "--version") {
            // The version text is the KV_VERSION_STRING macro.
            std::printf("%s %s\n", kName, KV_VERSION_STRING);
            return 0;
        }
        if (arg == "--clear-music-cache") {
            std::string problem;
            // A negative count means failure, with problem filled in. Exit code 1 is kept for this
            // case, while usage errors return 2.
            const int removed = kvsdl::ClearMusicCache(problem);
            if (removed < 0) {
                std::fprintf(stderr, "%s: the music cache cannot be cleared: %s\n", kName,
                             problem.c_str());
                return 1;
            }
            std::printf("%s: %d files removed from the music cache (%s)\n", kName, removed,
                        kvsdl::MusicCacheFolder().c_str());
            return 0;
        }
        // Every argument after it is taken as a file, options included, and the exit code is 0
        // whatever the checks print.
        if (arg == "--check-replay") {
            // A copy of the program the replay list starts to check some of its files beside the
            // others; it opens no window and prints one line a file.
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --check-replay needs a replay file\n", kName);
                return 2;
            }
            for (int f = i + 1; f < argc; ++f)
                CheckReplayForList(argv[f]);
            return 0;
        }
        // --play, --window and --fullscreen may be mixed and repeated; they only set values that
        // are read after the loop.
        if (arg == "--play") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --play needs a replay file\nTry '%s --help'.\n", kName,
                             kName);
                return 2;
            }
            // The file name is consumed here, so the loop goes on with the argument after it.
            const std::string file = argv[++i];
            // The checker's one line for a file that cannot be played back, and its status.
            const ReplayFileCheck check = LoadReplayFile(file);
            // A nonzero status becomes the exit code, and the message is printed after the file
            // name.
            if (check.status != 0) {
                std::fprintf(stderr, "%s: error: %s\n", file.c_str(), check.message.c_str());
                return check.status;
            }
            std::error_code ec;
            // The path is made absolute against the current directory at start; if that fails, the
            // name is kept as given.
            const std::filesystem::path whole = std::filesystem::absolute(file, ec);
            // A later --play replaces an earlier one.
            PlayAtStart = ec ? file : whole.string();
        } else if (arg == "--window") {
            mode = StartMode::Window;
        } else if (arg == "--fullscreen") {
            mode = StartMode::FullScreen;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", kName, arg.c_str(),
                         kName);
            return 2;
        }
    }
#ifdef KV_NO_SOUND_EFFECTS
    // Only the build without sound effects clears this flag.
    SoundEffectsBuild = false;
#endif
    // The replay list checks its files in copies of this very program (the same game, whichever
    // build); where it cannot be found again, the list checks them itself.
    std::error_code self;
    // /proc/self/exe names the running program's file on Linux; on any error the path is emptied.
    ReplayListChecker = std::filesystem::read_symlink("/proc/self/exe", self).string();
    if (self) ReplayListChecker.clear();
#ifdef KV_DEVELOPMENT
    // The development build passes true; every other build passes false, with the same mode.
    return Main(true, mode);
#else
    return Main(false, mode);
#endif
}
