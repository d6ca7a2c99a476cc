/*
 * Path checks that ignore dot-named and non-regular files, and a progress line that repaints the
 * main window at once.
 */
#include "files.h"

#include "base/system.h"

#include <filesystem>

bool DirectoryLookup(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.filename().string().starts_with(".")) return false;
    return std::filesystem::is_regular_file(p, ec);
}

void PrintProgress(const std::string& line) {
    PrintToMainWindow(line);
    RefreshMainWindow();
}
