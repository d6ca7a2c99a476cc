// Entry point of kv, kv_nt (no sound effects) and kv_dev (development build), with the command
// line a Linux player expects: --help, --version, and the display mode for launchers that cannot
// hold Shift.
#include "base/files.h"
#include "base/shell_flags.h"
#include "shell/main_program.h"

#include <cstdio>
#include <string>

namespace {

#if defined(KV_DEVELOPMENT)
// Exactly one branch is compiled; with both macros defined the development names win.
constexpr const char* kName = "kv_dev";
constexpr const char* kWhat = "KORVANTH, development build (always in a window).";
#elif defined(KV_NO_SOUND_EFFECTS)
constexpr const char* kName = "kv_nt";
constexpr const char* kWhat = "KORVANTH, a vertical-scrolling shoot-'em-up, without sound effects.";
#else
constexpr const char* kName = "kv";
constexpr const char* kWhat = "KORVANTH, a vertical-scrolling shoot-'em-up.";
#endif

// ChooseFolders runs before ProgramFolder is read as three format arguments; kName fills the two
// usage lines, kWhat the description.
void PrintHelp() {
    // The folder that holds the player's files is worth knowing: it may not be the program's.
    ChooseFolders();
    std::printf("Usage: %s [--window | --fullscreen]\n"
                "       %s --help | --version\n"
                "\n"
                "%s\n"
                "\n"
                "  --window      start in a window, as holding Shift at start does\n"
                "  --fullscreen  start full screen (the default), even with Shift held\n"
                "  --help        show this help and end\n"
                "  --version     show the version and end\n"
                "\n"
                "Keys held at start: Shift a window, Ctrl (with a window) the debug mirror.\n"
                "Alt+Enter switches between window and full screen while playing; the replay\n"
                "file (replay_f.kvr full screen, replay_w.kvr in a window) follows the mode\n"
                "chosen at start. PrintScreen or F10 saves a screenshot (PNG) in\n"
                "$XDG_PICTURES_DIR/korvanth/, else in screenshots/ of the folder below.\n"
                "\n"
                "Settings, high scores and replays: %s\n"
                "Keys and pad buttons of your own:  %scontrols.ini (kv_cfg edits it)\n"
                "Display and volumes:               %sdisplay.ini\n",
                kName, kName, kWhat, ProgramFolder.c_str(), ProgramFolder.c_str(),
                ProgramFolder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Keys stays when neither display option is given; a later option overrides an earlier one, so
    // "--window --fullscreen" starts full screen.
    StartMode mode = StartMode::Keys;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Arguments are scanned in order, so "kv --bogus --help" exits with 2 before reaching
        // --help, while "kv --window --help" prints the help and exits 0.
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", kName, KV_VERSION_STRING);
            return 0;
        }
        if (arg == "--window") {
            mode = StartMode::Window;
        } else if (arg == "--fullscreen") {
            mode = StartMode::FullScreen;
        } else {
            // Anything not matched, including a bare word, ends the program with status 2 before
            // any game code runs.
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", kName, arg.c_str(),
                         kName);
            return 2;
        }
    }
#ifdef KV_NO_SOUND_EFFECTS
    // Cleared before Main so that PlaySoundEffect and ResumeSoundEffects return at once in kv_nt.
    SoundEffectsBuild = false;
#endif
#ifdef KV_DEVELOPMENT
    // Only the development build passes true; the parsed mode is passed unchanged either way.
    return Main(true, mode);
#else
    return Main(false, mode);
#endif
}
