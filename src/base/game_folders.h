#pragma once
// Where the game's files live. Header-only so that kv_cfg, which shares no code with the game,
// edits the config.dat the game reads by the very same rule.
//
// The program's own folder comes first, as it always has: a game run from its build or unpacked
// folder reads its pictures, music and sounds there and keeps config.dat, highscore.dat,
// display.ini and its replays beside itself. An installed program (the shared data folder stands
// where the install puts it, relative to the program) and a program whose folder is not writable
// keep those files in the player's own folder, $XDG_DATA_HOME/korvanth/ (by default
// ~/.local/share/korvanth/), with the same names and formats; it is made on first need. An
// installed program never writes into the system's folder, not even when run by root.
#include <cerrno>
#include <cstdlib>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The install's shared data folder, relative to the folder of the installed programs.
#ifndef KV_DATA_FROM_PROGRAM
#define KV_DATA_FROM_PROGRAM "../share/games/korvanth"
#endif

namespace kvfolders {

inline std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

inline bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The installed data folder beside the program (ending in "/"), or "" when the program is not an
// installed one.
inline std::string InstalledDataFolder(const std::string& programFolder) {
    const std::string folder = WithSlash(programFolder) + KV_DATA_FROM_PROGRAM;
    return IsFolder(folder) ? WithSlash(folder) : std::string();
}

// $XDG_DATA_HOME/korvanth/, or ~/.local/share/korvanth/ when that is unset or not an absolute
// path; "" when there is no home folder at all.
inline std::string PerUserFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return WithSlash(dataHome) + "korvanth/";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') home = h;
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    if (home.empty()) return {};
    return WithSlash(home) + ".local/share/korvanth/";
}

// The folder of config.dat, highscore.dat, display.ini and the replays (ending in "/").
inline std::string PlayerFolder(const std::string& programFolder) {
    const std::string own = WithSlash(programFolder);
    if (InstalledDataFolder(own).empty() && ::access(own.c_str(), W_OK) == 0) return own;
    const std::string perUser = PerUserFolder();
    // Without a home the program's folder is all there is; saving there reports its own failure.
    return perUser.empty() ? own : perUser;
}

// Makes `folder` with any missing parents, each new one private to the player (0700). True when
// it is a folder afterwards.
inline bool MakeFolder(const std::string& folder) {
    if (folder.empty() || IsFolder(folder)) return !folder.empty();
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t cut = path.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !MakeFolder(path.substr(0, cut))) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsFolder(path);
}

} // namespace kvfolders
