#pragma once
// The layers of the source tree and the check that keeps them: a file may include headers of its
// own layer and of the layers below it, never of one above, and no header includes itself round a
// circle. The table (cmake/layers.txt) is the one home of the rule: the build makes a library of
// each of the game's layers from it, and this check reads it too.
#include <filesystem>
#include <string>
#include <vector>

namespace layers {

struct Layer {
    std::string name;
    std::vector<std::string> folders; // relative to the root; a file belongs to the longest match
    std::vector<std::string> uses;    // the layers right below it
};

struct Table {
    std::vector<Layer> layers;
    // Folders an include is also looked for in (a library's own include folders).
    std::vector<std::string> search;
};

// Reads the table's text, a line a layer: `NAME: FOLDER... [uses LAYER...]`, and `search:
// FOLDER...`; `#` starts a comment. What is wrong with it goes to `problems`.
Table ParseTable(const std::string& text, std::vector<std::string>& problems);

struct Result {
    int files = 0;    // files of the layers read
    int includes = 0; // their includes that name a file of the tree
    std::vector<std::string> problems;
};

// Checks every .h, .c and .cpp file under the layers' folders (`tests` folders left out, as
// tests may include any layer) against the table: includes that run up or sideways, headers
// that include each other round a circle, files of one layer that use each other round a circle
// (a file and its header, x.h and x.cpp, count as one), a table whose layers use each other round
// a circle, and folders the table names that are missing.
Result Check(const std::filesystem::path& root, const Table& table);

} // namespace layers
