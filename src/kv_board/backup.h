#pragma once
// kv_board backup: a copy of a SQLite board taken while the server runs, page by page through
// SQLite's online backup (each step under a read lock, so writers wait only for a step, and a
// commit during the copy restarts it). A board on PostgreSQL is copied with pg_dump.
#include <string>

namespace board {

// Copies the board of `db` ("sqlite:FILE", or "" for DATA/board.sqlite3) to `out`, a new file.
// Returns 0, or prints why not and returns 1 (2 for a PostgreSQL address).
int BackupBoard(const std::string& db, const std::string& dataFolder, const std::string& out);

} // namespace board
