/*
 * Finds the program's folders at start-up and resolves paths against them. ChooseFolders fills the
 * folder globals that AssetPath reads, so it has to run before any asset lookup.
 */
#include "files.h"

#include "base/errors.h"
#include "base/game_folders.h"
#include "base/shell_flags.h"
#include "platform/system.h"

#include <filesystem>

bool DirectoryLookup(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    // A name with a leading dot counts as absent even when the file exists. An error from
    // is_regular_file is caught in ec and also gives false.
    if (p.filename().string().starts_with(".")) return false;
    return std::filesystem::is_regular_file(p, ec);
}

void PrintProgress(const std::string& line) {
    PrintToMainWindow(line);
    RefreshMainWindow();
}

void ChooseFolders() {
    ExecutableFolder = kvfolders::WithSlash(ProgramDirectory());
    InstalledDataFolder = kvfolders::InstalledDataFolder(ExecutableFolder);
    ProgramFolder = kvfolders::PlayerFolder(ExecutableFolder);
}

std::string AssetPath(const std::string& relative) {
    const std::string own = ExecutableFolder + relative;
    // With no installed data folder, the program's own path is returned without a lookup.
    if (InstalledDataFolder.empty() || DirectoryLookup(own)) return own;
    const std::string installed = InstalledDataFolder + relative;
    return DirectoryLookup(installed) ? installed : own;
}

void MakeFolderFor(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    // No slash, or only a leading one as in "/x", leaves nothing to make. For "a/b/c.dat" cut is 3
    // and "a/b/" is made.
    if (cut == std::string::npos || cut == 0) return;
    const std::string folder = path.substr(0, cut + 1);
    if (!kvfolders::MakeFolder(folder)) throw KvError(76, ErrorDescription(76) + ": " + folder);
}
