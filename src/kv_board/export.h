#pragma once
// A board's data in an open form that outlives its host: every entry shown, as JSON lines, each
// with its replay file, a manifest and a SHA-256 for every file. Written as a folder
// (`kv_board export`) or as one tar archive of the same folder (`GET /api/export`), and read by
// `kv_board import` on another board, which plays every replay again.
#include "kv_board/store.h"

#include <cstdint>
#include <functional>
#include <string>

namespace board {

// The folder's files: entries.jsonl (one entry a line, oldest first), replays/replay_w-ID.kvr
// (replay_f-ID.kvr for a full-screen replay), manifest.json, SHA256SUMS (as sha256sum writes it).
inline constexpr char kExportFormat[] = "korvanth-board-export";

// Hands each file of the export to `put` (its path in the folder, its bytes), the entries as one
// snapshot of the database: an entry added meanwhile is in it whole or not at all. Returns the
// number of entries. Throws DbError.
int64_t ExportEntries(Store& store,
                      const std::function<void(const std::string&, const std::string&)>& put);

// `kv_board export DIR`: a new folder (DIR must not hold files). Returns the exit status.
int ExportToFolder(Store& store, const std::string& folder);

// The export as a ustar archive in the file `path` (made anew). Throws on failure.
void ExportToTar(Store& store, const std::string& path);

// `kv_board import DIR` into `store`: checks every file against the manifest's sums, plays every
// replay again with `program`'s workers (the same rules as an upload), and adds each entry under
// its name with its original date, in the export's order. Returns the exit status.
int ImportFolder(Store& store, const std::string& folder, const std::string& program, int workers);

} // namespace board
