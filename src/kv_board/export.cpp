/*
 * Writes every visible entry of the store, with its replay file, out as a self-checking export,
 * and reads such an export back in. ExportEntries pages through the entries inside one database
 * snapshot and hands each file to a `put` callback, ending with entries.jsonl, manifest.json and
 * SHA256SUMS. ExportToFolder and ExportToTar differ only in where `put` writes. ImportFolder
 * checks the manifest and every sum first. It then replays each file through the Verifier, a
 * window at a time, and adds only those that play to their exported score under an accepted name.
 */
#include "kv_board/export.h"

#include "kv_board/names.h"
#include "kv_board/near_copies.h"
#include "kv_board/pages.h"
#include "kv_board/replay_blob.h"
#include "kv_board/upload.h"
#include "kv_board/verifier.h"

#include "records/replay.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace board {

namespace fs = std::filesystem;

namespace {

// NULL reads as 0, and a cell that is not a decimal number makes std::stoll throw.
int64_t Number(const std::optional<std::string>& cell) {
    return cell ? std::stoll(*cell) : 0;
}

// The database's own snapshot for the length of the export: SQLite's read transaction (WAL keeps
// the writers going beside it), PostgreSQL's repeatable read.
class Snapshot {
  public:
    Snapshot(DbConnection& c, Dialect d) : c_(c) {
        c_.Exec(d == Dialect::kPostgres ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                                        : "BEGIN");
    }
    // The snapshot is always rolled back: the export only reads, so there is nothing to commit,
    // and the rollback also happens when an exception leaves ExportEntries.
    ~Snapshot() { c_.Rollback(); }

  private:
    DbConnection& c_;
};

// Accepts only a relative path (no leading '/', no ".."), at most 99 characters long and made only
// of lower-case letters, digits, '_', '-', '.' and '/'.
bool ValidName(const std::string& path) {
    if (path.empty() || path.size() > 99 || path.front() == '/' ||
        path.find("..") != std::string::npos)
        return false;
    return path.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-./") == std::string::npos;
}

// Builds a 512-byte ustar header block for a regular file: mode 0644, owner and group 0, and the
// size and mtime as eleven-digit octal fields.
std::string TarHeader(const std::string& path, size_t size, int64_t mtime) {
    std::string h(512, '\0');
    const auto put = [&](size_t at, const std::string& text) { h.replace(at, text.size(), text); };
    const auto octal = [](uint64_t v, int digits) {
        char text[32];
        std::snprintf(text, sizeof text, "%0*llo", digits, static_cast<unsigned long long>(v));
        return std::string(text);
    };
    put(0, path);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    put(124, octal(size, 11));
    put(136, octal(static_cast<uint64_t>(mtime), 11));
    // The checksum field counts as eight spaces while the sum is taken, as the tar format
    // requires.
    put(148, "        ");
    h[156] = '0';
    put(257, "ustar");
    put(263, "00");
    put(265, "korvanth");
    put(297, "korvanth");
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    // The sum then goes in as six octal digits followed by a NUL and a space, filling the eight
    // bytes from offset 148.
    put(148, octal(sum, 6));
    h[154] = '\0';
    h[155] = ' ';
    return h;
}

} // namespace

int64_t ExportEntries(Store& store,
                      const std::function<void(const std::string&, const std::string&)>& put) {
    // Holds one "hash  path" line per file passed through keep, in the order the files were
    // written. SHA256SUMS itself goes straight to put, so it is not listed.
    std::string sums;
    const auto keep = [&](const std::string& path, const std::string& bytes) {
        put(path, bytes);
        sums += Sha256Hex(bytes) + "  " + path + "\n";
    };
    int64_t count = 0;
    store.WithConnection([&](DbConnection& c) {
        // These are reset inside the body because the body may run again on a dropped connection,
        // and a second run must not keep the first run's lines or count.
        sums.clear();
        count = 0;
        Snapshot snapshot(c, store.GetDialect());
        std::string lines;
        // Keyset paging: each query takes the next 200 visible entries with an id above the last
        // one seen. Memory holds one page of rows, and the snapshot keeps the pages consistent
        // with each other.
        for (int64_t after = 0;;) {
            const auto rows = c.Exec(
                "SELECT e.id, e.sha256, e.name, e.difficulty, e.practice_stage, e.full_screen, "
                "e.final_score, e.stages, e.submitted_at, e.shields, e.game_over, r.data FROM "
                "entries e JOIN replays r ON r.sha256 = e.sha256 WHERE e.hidden = 0 AND e.id > ? "
                "ORDER BY e.id LIMIT 200",
                {DbValue::Int(after)});
            if (rows.empty()) break;
            for (const DbRow& r : rows) {
                Entry e;
                e.id = after = Number(r[0]);
                e.fullScreen = Number(r[5]) != 0;
                e.category = {static_cast<int32_t>(Number(r[3])),
                              static_cast<int32_t>(Number(r[4]))};
                // A stored file that fails to decompress ends the whole export with DbError, so an
                // entry is never silently left out.
                const auto file = Decompress(r[11].value_or(""), kReplayFileSize);
                if (!file)
                    throw DbError("the stored file of entry " + std::to_string(e.id) +
                                  " is damaged");
                const std::string path = "replays/" + ReplayFileName(e);
                // The stages column is parsed without exceptions, and a NULL shields or game_over
                // cell becomes JSON null.
                nlohmann::json line = {
                    {"id", e.id},
                    {"name", r[2].value_or("")},
                    {"difficulty", DifficultySlug(e.category.difficulty)},
                    {"category", CategorySlug(e.category)},
                    {"mode", e.fullScreen ? "full screen" : "window"},
                    {"final_score", Number(r[6])},
                    {"stages", nlohmann::json::parse(r[7].value_or("[]"), nullptr, false)},
                    {"submitted_at", Number(r[8])},
                    {"submitted", IsoDate(Number(r[8]))},
                    {"shields", r[9] ? nlohmann::json(Number(r[9])) : nlohmann::json()},
                    {"game_over", r[10] ? nlohmann::json(Number(r[10]) != 0) : nlohmann::json()},
                    {"sha256", r[1].value_or("")},
                    {"file", path}};
                lines += line.dump() + "\n";
                keep(path, *file);
                ++count;
            }
        }
        // entries.jsonl is written after all the replays. The manifest that follows records
        // `count`, which the import checks against the number of lines in entries.jsonl.
        keep("entries.jsonl", lines);
        const nlohmann::json manifest = {
            {"format", kExportFormat},
            {"version", 1},
            {"board", std::string("kv_board ") + KV_VERSION_STRING},
            {"exported_at", IsoDate(static_cast<int64_t>(std::time(nullptr)))},
            {"entries", count},
            {"order", "oldest first, as the board took them"},
            {"rank", "each player's best on each board, higher scores first, equal scores sharing "
                     "a rank and listed by earlier submission"},
            {"checksums", "SHA256SUMS"}};
        keep("manifest.json", manifest.dump(2) + "\n");
        // SHA256SUMS is written last and sent straight to put: it lists every other file and
        // cannot hold its own sum.
        put("SHA256SUMS", sums);
        return 0;
    });
    return count;
}

int ExportToFolder(Store& store, const std::string& folder) {
    std::error_code ec;
    // An existing non-empty folder is refused so that no file from an earlier export mixes in with
    // the new one. A missing or empty folder is used as it is.
    if (fs::exists(folder, ec) && !fs::is_empty(folder, ec)) {
        std::fprintf(stderr, "kv_board export: %s holds files already: give a new folder\n",
                     folder.c_str());
        return 1;
    }
    // The replays subfolder is made up front because every replay path begins with "replays/" and
    // ofstream creates no folders.
    fs::create_directories(fs::path(folder) / "replays", ec);
    if (ec) {
        std::fprintf(stderr, "kv_board export: %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    try {
        const int64_t n = ExportEntries(store, [&](const std::string& path, const std::string& b) {
            std::ofstream out(fs::path(folder) / path, std::ios::binary | std::ios::trunc);
            out.write(b.data(), static_cast<std::streamsize>(b.size()));
            // A failed write throws, and the catch below turns that into exit status 1; files
            // already written stay in the folder.
            if (!out.flush()) throw std::runtime_error(path + ": cannot write it");
        });
        std::printf("kv_board export: %lld entries in %s\n", static_cast<long long>(n),
                    folder.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_board export: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Writes the same files as one uncompressed tar archive. Each file becomes a header block, its
// bytes, and zeros up to the next 512-byte boundary, all stamped with the same time.
void ExportToTar(Store& store, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path + ": cannot write it");
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const auto write = [&](const std::string& name, const std::string& bytes) {
        // Padding example: 700 bytes fill one block and 188 bytes of the next, so (512 - 188) %
        // 512 = 324 zeros follow. A file of exactly 512 bytes gets (512 - 0) % 512 = 0.
        out << TarHeader(name, bytes.size(), now) << bytes
            << std::string((512 - bytes.size() % 512) % 512, '\0');
    };
    // Retried on a dropped connection: only the last attempt's files stay.
    ExportEntries(store, [&](const std::string& name, const std::string& bytes) {
        if (name == "entries.jsonl" || name.rfind("replays/", 0) == 0 || name == "manifest.json" ||
            name == "SHA256SUMS")
            write(name, bytes);
    });
    // Two zero blocks of 512 bytes end a tar archive.
    out << std::string(1024, '\0');
    if (!out.flush()) throw std::runtime_error(path + ": cannot write it");
}

// Returns 0 when every entry was added or was already on the board. Returns 1 on the first fatal
// error or when any entry failed its checks.
int ImportFolder(Store& store, const std::string& folder, const std::string& program, int workers) {
    const auto fail = [](const std::string& why) {
        std::fprintf(stderr, "kv_board import: %s\n", why.c_str());
        return 1;
    };
    const auto read = [&](const std::string& path, std::string& bytes) {
        std::ifstream in(fs::path(folder) / path, std::ios::binary);
        if (!in) return false;
        std::ostringstream all;
        all << in.rdbuf();
        bytes = all.str();
        return true;
    };
    std::string text;
    if (!read("manifest.json", text)) return fail(folder + ": no manifest.json: not an export");
    const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    // value() supplies defaults for missing keys, so a manifest without "format" or "version"
    // fails here rather than throwing.
    if (!manifest.is_object() || manifest.value("format", "") != kExportFormat ||
        manifest.value("version", 0) != 1)
        return fail(folder + "/manifest.json: not an export of a KORVANTH board (version 1)");
    // Every file against its sum before anything is added.
    std::string sums;
    if (!read("SHA256SUMS", sums)) return fail(folder + ": no SHA256SUMS");
    // The sums are kept, not the files: a replay is read again (and checked again) when it is
    // played, so that an export of thousands of entries is never held in memory whole.
    std::istringstream lines(sums);
    std::map<std::string, std::string> sumOf;
    std::string jsonlText;
    for (std::string line; std::getline(lines, line);) {
        // Each line must hold 64 characters of sum, two spaces, and a path of at least one
        // character, which is the layout the export writes.
        if (line.size() < 67 || line.compare(64, 2, "  ") != 0)
            return fail("SHA256SUMS: a line that is not a sum and a file: " + line);
        const std::string path = line.substr(66);
        if (!ValidName(path)) return fail("SHA256SUMS: a file outside the export: " + path);
        std::string bytes;
        if (!read(path, bytes)) return fail(path + ": missing");
        if (Sha256Hex(bytes) != line.substr(0, 64)) return fail(path + ": its checksum differs");
        sumOf[path] = line.substr(0, 64);
        // entries.jsonl is the one file kept in memory, because its lines are needed to list the
        // entries.
        if (path == "entries.jsonl") jsonlText = std::move(bytes);
    }
    if (!sumOf.count("entries.jsonl") || !sumOf.count("manifest.json"))
        return fail("SHA256SUMS names no entries.jsonl or manifest.json");
    struct Line {
        nlohmann::json entry;
        std::string path, file; // the file is read only while its entry is played
    };
    std::vector<Line> entries;
    std::istringstream jsonl(jsonlText);
    for (std::string line; std::getline(jsonl, line);) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        // A line is taken only if its file is listed in SHA256SUMS, so every file played has a sum
        // to check it against.
        if (!j.is_object() || !j.contains("file") || !j["file"].is_string() ||
            !sumOf.count(j["file"].get<std::string>()))
            return fail("entries.jsonl: line " + std::to_string(entries.size() + 1) +
                        " is not an entry with its file");
        entries.push_back({j, j["file"].get<std::string>(), {}});
    }
    // The text is swapped with an empty string to free its memory now that its lines are parsed.
    std::string().swap(jsonlText);
    // A manifest without a count compares against -1, which no list length equals, so it fails
    // here.
    if (static_cast<int64_t>(entries.size()) != manifest.value("entries", int64_t{-1}))
        return fail("entries.jsonl holds " + std::to_string(entries.size()) +
                    " entries, the manifest says " + manifest["entries"].dump());
    Verifier verifier(program, workers, static_cast<int>(entries.size()) + 1, WorkerLimits{});
    // Played side by side, a window at a time; added one by one in the export's order.
    int problems = 0;
    int64_t added = 0;
    // Example: 4 workers play 8 entries at a time, and the next window starts only after all 8
    // results have been taken.
    const size_t window = static_cast<size_t>(workers) * 2;
    for (size_t start = 0; start < entries.size(); start += window) {
        std::vector<std::future<Verdict>> plays;
        for (size_t i = start; i < std::min(entries.size(), start + window); ++i) {
            Line& l = entries[i];
            // Each file is read and hashed again just before it is played, since it could have
            // changed between the sum check and now.
            if (!read(l.path, l.file) || Sha256Hex(l.file) != sumOf[l.path])
                return fail(l.path + ": changed or gone since its sum was checked");
            const bool full = l.entry.value("mode", "") == "full screen";
            // Each play holds a reference to its own Line. The entries vector is not resized while
            // plays run, so these references stay valid.
            plays.push_back(std::async(std::launch::async, [&verifier, &l, full] {
                return verifier.Verify(l.file, full);
            }));
        }
        // Results are taken in index order, so entries are added in the export's order however the
        // plays finish.
        for (size_t k = 0; k < plays.size(); ++k) {
            const Line& l = entries[start + k];
            Verdict v = plays[k].get();
            const std::string what = "entry " + std::to_string(l.entry.value("id", 0)) + " (" +
                                     l.entry.value("file", "") + ")";
            if (v.kind != Verdict::kVerified) {
                std::fprintf(stderr, "kv_board import: %s: %s\n", what.c_str(), v.message.c_str());
                ++problems;
                continue;
            }
            Entry e = std::move(v.entry);
            // A replay that verifies but plays to a different score than the exported one is
            // counted as a problem and not added.
            if (e.finalScore != l.entry.value("final_score", -1)) {
                std::fprintf(stderr,
                             "kv_board import: %s: it plays to %d, not to the %lld exported\n",
                             what.c_str(), e.finalScore,
                             static_cast<long long>(l.entry.value("final_score", -1LL)));
                ++problems;
                continue;
            }
            e.name = l.entry.value("name", "");
            // CheckName gets a copy, so e.name stays exactly as exported; any non-empty return
            // refuses the name.
            std::string checked = e.name;
            if (!CheckName(checked).empty()) {
                std::fprintf(stderr, "kv_board import: %s: not a name the board takes\n",
                             what.c_str());
                ++problems;
                continue;
            }
            e.sha256 = Sha256Hex(l.file);
            // The sha256 and the play identity are computed from the file again rather than read
            // from the export.
            e.play = TrailIdentity(l.file, e, v.trail);
            e.submittedAt = l.entry.value("submitted_at", int64_t{0});
            const std::string seeds = SeedKey(l.file, e);
            try {
                if (store.Add(e, Compress(l.file)) != Store::Added::kNew) {
                    std::fprintf(stderr,
                                 "kv_board import: %s: on this board already (entry %lld)\n",
                                 what.c_str(), static_cast<long long>(e.id));
                    continue;
                }
                // Its name is held with no key, as a name from before keys: the host hands the
                // players their keys on this board.
                store.WithConnection([&](DbConnection& c) {
                    // The seed key and the name row are written after Add. ON CONFLICT DO NOTHING
                    // leaves a name that is already held untouched.
                    c.Exec("UPDATE entries SET seeds = ? WHERE id = ?",
                           {DbValue::Text(seeds), DbValue::Int(e.id)});
                    c.Exec("INSERT INTO names (name_key, name, created_at) VALUES (?, ?, ?) ON "
                           "CONFLICT DO NOTHING",
                           {DbValue::Text(NameKey(e.name)), DbValue::Text(e.name),
                            DbValue::Int(e.submittedAt)});
                    return 0;
                });
                ++added;
            } catch (const DbError& error) {
                // Any database error stops the import at once, and entries already added stay
                // added. Returning here waits for the plays already started, since a future from
                // std::async blocks in its destructor.
                return fail(what + ": " + error.what());
            }
        }
        // Each window's file bytes are freed once its entries are done, so at most one window of
        // files is held in memory.
        for (size_t k = 0; k < plays.size(); ++k)
            std::string().swap(entries[start + k].file);
    }
    std::printf("kv_board import: %lld of %zu entries added\n", static_cast<long long>(added),
                entries.size());
    return problems == 0 ? 0 : 1;
}

} // namespace board
