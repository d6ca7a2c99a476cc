/*
 * Parses the layer table and checks the tree's includes against it. ParseTable turns each
 * non-comment line into a Layer or into extra search folders and records malformed lines. Check
 * resolves layer names to indices, reports circles among the layers and works out which layers
 * each one may include. It then assigns every .h, .c and .cpp file to its longest matching folder
 * and scans its quoted includes, resolving them the way a compiler would. From those includes it
 * reports upward or sideways includes, header circles and, only when no header circle was found,
 * circles between units of one layer.
 */
#include "layer_check.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layers {

namespace {

// Splits on whitespace; empty or blank text gives no words.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Drops trailing slashes so "a/b/" and "a/b" pass layerOf's prefix test the same way.
std::string Trimmed(std::string folder) {
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Gives "a -> b -> a" for {a, b, a}.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : " -> ") + n;
    return out;
}

} // namespace

Table ParseTable(const std::string& text, std::vector<std::string>& problems) {
    Table table;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Cuts everything from the first #, so a line holding only a comment or blanks is skipped.
        line = line.substr(0, line.find('#'));
        if (Words(line).empty()) continue;
        const size_t colon = line.find(':');
        const std::vector<std::string> head =
            colon == std::string::npos ? std::vector<std::string>{} : Words(line.substr(0, colon));
        // Exactly one word must come before the first colon; a line with no colon, "a b: x" or ":
        // x" is reported and skipped.
        if (head.size() != 1) {
            problems.push_back("layer table line " + std::to_string(number) +
                               ": expected `NAME: FOLDER... [uses LAYER...]`");
            continue;
        }
        const std::vector<std::string> rest = Words(line.substr(colon + 1));
        // A search line adds include folders and makes no layer; several search lines add up.
        if (head[0] == "search") {
            for (const std::string& f : rest)
                table.search.push_back(Trimmed(f));
            continue;
        }
        // Words after "uses" name layers and earlier words are folders: "core: engine uses base"
        // gives folder engine and uses base.
        Layer layer{head[0], {}, {}};
        bool uses = false;
        for (const std::string& w : rest) {
            if (w == "uses") {
                uses = true;
            } else if (uses) {
                layer.uses.push_back(w);
            } else {
                layer.folders.push_back(Trimmed(w));
            }
        }
        // A layer with no folders is still kept, so other layers can name it in their uses.
        if (layer.folders.empty())
            problems.push_back("layer table line " + std::to_string(number) + ": layer " +
                               layer.name + " has no folder");
        table.layers.push_back(layer);
    }
    return table;
}

Result Check(const fs::path& root, const Table& table) {
    Result result;
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < table.layers.size(); ++i) {
        // A duplicate name is reported, and byName keeps the first index, so uses of that name
        // point to the first layer.
        if (!byName.emplace(table.layers[i].name, i).second)
            result.problems.push_back("layer " + table.layers[i].name + " is named twice");
    }
    // Unknown names are reported and left out of uses, so the later searches see only resolved
    // indices.
    std::vector<std::vector<size_t>> uses(table.layers.size());
    for (size_t i = 0; i < table.layers.size(); ++i) {
        for (const std::string& u : table.layers[i].uses) {
            const auto found = byName.find(u);
            if (found == byName.end()) {
                result.problems.push_back("layer " + table.layers[i].name + " uses " + u +
                                          ", which the table does not name");
            } else {
                uses[i].push_back(found->second);
            }
        }
    }

    // The layers' uses must run one way: a circle would make "below" meaningless.
    std::vector<int> state(table.layers.size(), 0); // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    // Runs a depth-first search. Reaching a layer that is still on path closes a circle, reported
    // from that layer: with path core, net and net using core, it reports "core -> net -> core".
    std::function<void(size_t)> visitLayer = [&](size_t i) {
        state[i] = 1;
        path.push_back(table.layers[i].name);
        for (size_t u : uses[i]) {
            if (state[u] == 1) {
                const auto from = std::find(path.begin(), path.end(), table.layers[u].name);
                std::vector<std::string> circle(from, path.end());
                circle.push_back(table.layers[u].name);
                result.problems.push_back("circle of layers: " + Joined(circle));
            } else if (state[u] == 0) {
                visitLayer(u);
            }
        }
        path.pop_back();
        state[i] = 2;
    };
    // Starts from every unseen layer, so layers nothing uses are searched too.
    for (size_t i = 0; i < table.layers.size(); ++i)
        if (state[i] == 0) visitLayer(i);

    // What each layer may include: itself and everything below it.
    std::vector<std::set<size_t>> below(table.layers.size());
    // Computes the transitive closure with an explicit stack; insert returning false stops
    // revisits, so circles cannot loop. With game using net and net using base, below[game] is
    // {game, net, base}.
    for (size_t i = 0; i < table.layers.size(); ++i) {
        std::vector<size_t> todo{i};
        while (!todo.empty()) {
            const size_t l = todo.back();
            todo.pop_back();
            if (!below[i].insert(l).second) continue;
            for (size_t u : uses[l])
                todo.push_back(u);
        }
    }

    // The layer of a file: the longest folder of the table that holds it; none for tests.
    std::vector<std::pair<std::string, size_t>> folders;
    for (size_t i = 0; i < table.layers.size(); ++i)
        for (const std::string& f : table.layers[i].folders)
            folders.push_back({f, i});
    // Longest folder first, so the first prefix hit in layerOf is the most specific: tools/board
    // wins over tools for tools/board/x.h.
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Returns -1 for a file with a tests folder anywhere in its parent path, or outside every
    // folder. The prefix must end at a slash, so folder play does not claim player/x.h.
    const auto layerOf = [&](const std::string& file) -> long {
        const fs::path p(file);
        for (const auto& part : p.parent_path())
            if (part == "tests") return -1;
        for (const auto& [folder, layer] : folders) {
            if (file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
                file[folder.size()] == '/')
                return static_cast<long>(layer);
        }
        return -1;
    };

    // A file reached by walking an outer folder is kept only when its own longest folder is this
    // one, so nested layers' files are collected by their own walk; sort and unique then drop any
    // file added twice.
    std::vector<std::string> files;
    for (const auto& [folder, layer] : folders) {
        const fs::path dir = root / folder;
        // A missing folder is reported and skipped; the other folders are still scanned.
        if (!fs::is_directory(dir)) {
            result.problems.push_back("layer " + table.layers[layer].name + ": no folder " +
                                      folder);
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
            const std::string file = entry.path().lexically_relative(root).generic_string();
            if (layerOf(file) == static_cast<long>(layer)) files.push_back(file);
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    // Matches only quoted includes, so angle-bracket includes are never checked.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::map<std::string, std::vector<std::string>> headerIncludes;
    // A file and its header are one unit (x.h, x.cpp): the units of a layer that use one another.
    const auto unitOf = [](const std::string& file) {
        return (fs::path(file).parent_path() / fs::path(file).stem()).generic_string();
    };
    std::map<std::string, std::set<std::string>> unitUses;
    for (const std::string& file : files) {
        ++result.files;
        const long layer = layerOf(file);
        std::ifstream in(root / file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string named = m[1].str();
            // Where the compiler looks for a quoted include: beside the file, then the root
            // and the libraries' own include folders.
            std::vector<fs::path> candidates{fs::path(file).parent_path() / named, named};
            for (const std::string& s : table.search)
                candidates.push_back(fs::path(s) / named);
            std::string target;
            // The first existing candidate wins and is normalised, so "a/../b.h" compares as
            // "b.h".
            for (const fs::path& c : candidates) {
                if (fs::is_regular_file(root / c)) {
                    target = c.lexically_normal().generic_string();
                    break;
                }
            }
            if (target.empty()) continue; // a library's header, outside the tree
            ++result.includes;
            const std::string where = file + ":" + std::to_string(number) + ": ";
            const long targetLayer = layerOf(target);
            // The target may lie in no layer, for example under a tests folder or outside every
            // folder.
            if (targetLayer < 0) {
                result.problems.push_back(where + "includes " + target + ", which is in no layer");
            } else if (!below[static_cast<size_t>(layer)].count(static_cast<size_t>(targetLayer))) {
                result.problems.push_back(where + "includes " + target + " of layer " +
                                          table.layers[static_cast<size_t>(targetLayer)].name +
                                          ", which is not below layer " +
                                          table.layers[static_cast<size_t>(layer)].name);
            }
            // Only .h targets feed the header circle search; includes of .c or .cpp files do not.
            if (fs::path(target).extension() == ".h") headerIncludes[file].push_back(target);
            // Same-layer includes between different units feed the unit graph; x.cpp including x.h
            // shares the unit "dir/x" and is skipped.
            if (targetLayer == layer && unitOf(target) != unitOf(file))
                unitUses[unitOf(file)].insert(unitOf(target));
        }
    }

    // Header circles, each reported once, from where the search first closes it.
    std::map<std::string, int> seen;
    std::vector<std::string> trail;
    // Uses the same 0/1/2 states as the layer search; std::map's operator[] gives 0 for any header
    // not yet visited, including ones outside files.
    std::function<void(const std::string&)> visit = [&](const std::string& file) {
        seen[file] = 1;
        trail.push_back(file);
        for (const std::string& next : headerIncludes[file]) {
            if (seen[next] == 1) {
                std::vector<std::string> circle(std::find(trail.begin(), trail.end(), next),
                                                trail.end());
                circle.push_back(next);
                result.problems.push_back("circle of includes: " + Joined(circle));
            } else if (seen[next] == 0) {
                visit(next);
            }
        }
        trail.pop_back();
        seen[file] = 2;
    };
    for (const std::string& file : files)
        if (seen[file] == 0) visit(file);

    // Units of one layer that use each other round a circle: calls inside a layer run one way too,
    // so that each unit can be read, tested and changed from what lies below it. A circle of
    // headers is one of units as well: it is named once, as the headers' own.
    const size_t headerCircles = result.problems.size();
    std::map<std::string, int> unitSeen;
    std::vector<std::string> unitTrail;
    // The same depth-first search over units, reporting each circle from the unit where it closes.
    std::function<void(const std::string&)> visitUnit = [&](const std::string& unit) {
        unitSeen[unit] = 1;
        unitTrail.push_back(unit);
        for (const std::string& next : unitUses[unit]) {
            if (unitSeen[next] == 1) {
                std::vector<std::string> circle(std::find(unitTrail.begin(), unitTrail.end(), next),
                                                unitTrail.end());
                circle.push_back(next);
                result.problems.push_back("circle of files: " + Joined(circle));
            } else if (unitSeen[next] == 0) {
                visitUnit(next);
            }
        }
        unitTrail.pop_back();
        unitSeen[unit] = 2;
    };
    for (const std::string& file : files)
        if (unitSeen[unitOf(file)] == 0) visitUnit(unitOf(file));
    // All or nothing: one header circle discards every unit circle found, not only the matching
    // one.
    for (size_t i = 0; i < headerCircles; ++i)
        if (result.problems[i].rfind("circle of includes: ", 0) == 0) {
            result.problems.resize(headerCircles);
            break;
        }
    return result;
}

} // namespace layers
