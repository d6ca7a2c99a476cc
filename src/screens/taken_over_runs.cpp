/*
 * Keeps a text file of taken-over recordings in the program folder: each note appends one file
 * name per line, and the reader returns the distinct non-empty names as a set.
 */
#include "screens/taken_over_runs.h"

#include "base/shell_flags.h"

#include <filesystem>
#include <fstream>

namespace {

// Beside the replays folder, which holds replays only.
std::string TakenOverPath() {
    return ProgramFolder + "replays_taken_over.txt";
}

} // namespace

void NoteTakenOver(const std::string& path) {
    if (path.empty()) return;
    std::ofstream(TakenOverPath(), std::ios::app)
        << std::filesystem::path(path).filename().string() << '\n';
}

std::set<std::string> TakenOverNames() {
    std::set<std::string> names;
    // A list file that does not exist yet gives an empty set.
    std::ifstream in(TakenOverPath());
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) names.insert(line);
    return names;
}
