#pragma once
// The board's records: its entries and the replay files they were verified from, in SQLite (one
// file in the data folder) or PostgreSQL (shared by every kv_board process that opens it). One
// versioned schema for both, created and brought up to date by Open.
#include "kv_board/database.h"
#include "kv_board/entry.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace board {

class Store {
  public:
    // `db` is "postgresql://..." (or "postgres://..."), "sqlite:PATH", or empty for SQLite at
    // DATA/board.sqlite3. Throws DbError with a one-line reason.
    // `threads` request threads may ask it at once; `timeout` bounds each wait on the database (a
    // connection, a statement, a free connection), past which DbTimeout.
    static std::unique_ptr<Store> Open(const std::string& db, const std::string& dataFolder,
                                       size_t threads, DbWait timeout = kDefaultTimeout);
    static constexpr DbWait kDefaultTimeout{5000};
    // SQLite connections at most, each with a page cache of 2 MiB at most.
    static constexpr size_t kSqliteConnections = 8;
    // Health's own limit, within the default time-out of a client's probe.
    static constexpr DbWait kHealthTimeout{1500};

    const char* Kind() const { return dialect_ == Dialect::kSqlite ? "sqlite" : "postgresql"; }
    struct Health {
        int schema = 0;
        int64_t entries = 0;
        // Why an entry could not be written now (a full disk, a read-only database), else "";
        // found by a real write at most once a second.
        std::string writeProblem;
    };
    // Asked on a connection of its own within kHealthTimeout, so that a probe neither waits
    // behind the requests that hold the pool's connections nor for a database that does not
    // answer. Throws DbError (DbTimeout when it did not answer in time).
    Health CheckHealth();

    // Adds the entry and its file (once per SHA-256) in one transaction, then fills in its id and
    // rank. When an entry of the same file, or of the same play (Entry::play) in another file, is
    // there already, adds nothing and sets `entry` to it.
    enum class Added { kNew, kSameFile, kSamePlay };
    Added Add(Entry& entry, const std::string& compressedFile);
    std::optional<Entry> Get(int64_t id, bool withChart = true);
    std::optional<Entry> FindBySha(const std::string& sha256);
    // The compressed file of an entry.
    std::optional<std::string> File(const std::string& sha256);
    // Each player's best on a board, in rank order (ties by earlier submission); `total` is the
    // number of players on it.
    std::vector<Entry> Board(const Category& category, int64_t offset, int64_t limit,
                             int64_t& total);
    // Every entry of a player, newest first, each with its rank (0 when not their best).
    std::vector<Entry> Player(const std::string& name);
    // A page of them: `limit` from `offset`, and how many there are in all.
    std::vector<Entry> Player(const std::string& name, int64_t offset, int64_t limit,
                              int64_t& total);
    // Where a player's best stands on a board: the rows before it in the board's order, and its
    // entry; nullopt when the player is not on it.
    std::optional<std::pair<int64_t, int64_t>> Place(const Category& category,
                                                     const std::string& name);
    // The players on every board, the empty boards included.
    std::vector<std::pair<Category, int64_t>> Counts();
    // The newest entries of every board (only the new records of their board: `recordsOnly`).
    std::vector<Entry> Recent(bool recordsOnly, int64_t offset, int64_t limit);
    // The players whose name holds `part` (any case), by name (any case); `total` of them.
    std::vector<PlayerSummary> Players(const std::string& part, int64_t offset, int64_t limit,
                                       int64_t& total);
    // Keeps a refusal, returns its id.
    int64_t Refuse(const Refusal& refusal);
    std::optional<Refusal> GetRefusal(int64_t id);

    // Runs `f(DbConnection&)` on a pooled connection, tried again as the store's own questions
    // (for the board's other records: names, moderation, exports, the live flights).
    template <class F> auto WithConnection(F&& f) { return Retrying(std::forward<F>(f)); }
    Dialect GetDialect() const { return dialect_; }

  private:
    using Opener = std::function<std::unique_ptr<DbConnection>(DbWait)>;
    Store(Dialect dialect, Opener open, size_t threads, DbWait timeout);
    void Migrate();
    // Runs `f` on a pooled connection. A connection the database dropped (PostgreSQL restarted)
    // fails once: the idle ones, dropped with it, are let go and `f` runs again on a new one. A
    // database that did not answer in time is not asked again.
    template <class F> auto Retrying(F&& f) {
        for (int attempt = 0;; ++attempt) {
            auto c = pool_->Take();
            try {
                return f(*c);
            } catch (const DbTimeout&) {
                throw;
            } catch (const DbError&) {
                if (attempt > 0 || !c->Broken()) throw;
                pool_->DropIdle();
            }
        }
    }
    Added AddOn(DbConnection& c, Entry& entry, const std::string& compressedFile);
    std::vector<Entry> BoardOn(DbConnection& c, const Category& category, int64_t offset,
                               int64_t limit, int64_t& total);
    int32_t RankOf(DbConnection& c, const Entry& e);
    static int64_t PlayersAbove(DbConnection& c, const Category& category, int32_t score);
    Dialect dialect_;
    Opener open_;
    DbWait timeout_;
    std::unique_ptr<DbPool> pool_;
    std::timed_mutex healthMutex_; // the health connection, the write check
    std::unique_ptr<DbConnection> healthConnection_;
    std::chrono::steady_clock::time_point writeCheckedAt_{};
    std::string writeProblem_;
};

} // namespace board
