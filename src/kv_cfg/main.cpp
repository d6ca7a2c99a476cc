// kv_cfg: edits the config.dat the game reads: beside the programs in the game's own folder, or
// in the player's folder for an installed game (the rule is base/game_folders.h).
#include "config_state.h"
#include "dialog.h"
#include "player_files.h"

#include "base/game_folders.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <climits>
#include <unistd.h>

namespace {

// The folder of this program (kv_cfg stands beside kv), ending in "/"; the current folder when
// the system cannot tell.
std::string ThisProgramsFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    const std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/') + 1);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = kvfolders::PlayerFolder(ThisProgramsFolder());
    const std::string file = folder + "config.dat";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kvcfg::HelpText(folder).c_str(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("kv_cfg %s\n", KV_VERSION_STRING);
            return 0;
        }
        std::fprintf(stderr, "kv_cfg: unknown option '%s'\nTry 'kv_cfg --help'.\n", arg.c_str());
        return 2;
    }
    kvcfg::SetUpDialogFont();
    kvcfg::ConfigState state(file);
    const kvcfg::FileResult loaded = state.Load();
    if (!loaded.ok) {
        kvcfg::ShowError(loaded.message);
        return 1;
    }
    if (!loaded.message.empty()) std::cerr << "kv_cfg: " << loaded.message << '\n';
    kvcfg::PlayerFiles files(folder);
    const kvcfg::FileResult filesLoaded = files.Load();
    if (!filesLoaded.message.empty()) std::cerr << "kv_cfg: " << filesLoaded.message << '\n';
    return kvcfg::RunConfigDialog(state, files);
}
