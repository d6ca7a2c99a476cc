/*
 * Copies a SQLite board to a new file while the server keeps writing, using SQLite's online backup
 * API. The copy goes into a ".partial" file, which is switched to a rollback journal and renamed
 * into place only after the copy has finished. A PostgreSQL address is refused with a pg_dump hint
 * and status 2; any other failure removes the partial file and returns 1.
 */
#include "kv_board/backup.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

namespace board {

int BackupBoard(const std::string& db, const std::string& dataFolder, const std::string& out) {
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
        std::fprintf(stderr,
                     "kv_board: a board on PostgreSQL is copied with pg_dump, e.g.\n"
                     "  pg_dump --format=custom --file=board.dump '%s'\n",
                     db.c_str());
        return 2;
    }
    // "sqlite:FILE" names the file directly, with its seven-character prefix dropped; any other
    // address, "" included, falls back to board.sqlite3 in the data folder.
    const std::string path = db.rfind("sqlite:", 0) == 0
                                 ? db.substr(7)
                                 : (std::filesystem::path(dataFolder) / "board.sqlite3").string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "kv_board: no board at %s\n", path.c_str());
        return 1;
    }
    // Refusing an existing target keeps a new backup from overwriting an earlier one.
    if (std::filesystem::exists(out, ec)) {
        std::fprintf(stderr, "kv_board: %s exists already: give a new file\n", out.c_str());
        return 1;
    }
    // Written beside its place under another name and renamed when whole: a copy cut short
    // leaves nothing that looks like a backup.
    const std::string partial = out + ".partial";
    sqlite3 *from = nullptr, *to = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(partial.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    std::string why;
    if (rc == SQLITE_OK) {
        // Each call waits up to 15 seconds for locks on the source before it reports BUSY.
        sqlite3_busy_timeout(from, 15000);
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        if (!b) {
            why = sqlite3_errmsg(to);
        } else {
            // A few hundred pages a step: the server's writers wait at most for one step.
            do {
                rc = sqlite3_backup_step(b, 256);
                // BUSY and LOCKED are retried after a 20 ms pause; the loop ends on DONE or on any
                // other code, which then becomes the error.
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) why = sqlite3_errstr(rc);
        }
    } else {
        // When a source handle exists, the message is taken from the destination handle if that
        // was opened, or else from the source; without a source handle the bare code's text is
        // used.
        why = from ? sqlite3_errmsg(to ? to : from) : sqlite3_errstr(rc);
    }
    // The copy is one file: no journal of its own left beside it.
    if (why.empty() &&
        sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        why = sqlite3_errmsg(to);
    // Both handles are closed before the rename, so the file is complete on disk by the time it
    // takes its final name.
    sqlite3_close(to);
    sqlite3_close(from);
    if (why.empty()) std::filesystem::rename(partial, out, ec);
    if (!why.empty() || ec) {
        std::filesystem::remove(partial, ec);
        std::fprintf(stderr, "kv_board: the backup failed: %s\n",
                     why.empty() ? ec.message().c_str() : why.c_str());
        return 1;
    }
    std::printf("kv_board: %s copied to %s\n", path.c_str(), out.c_str());
    return 0;
}

} // namespace board
