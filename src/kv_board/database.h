#pragma once
// The two databases the board runs on, behind one small interface: SQL with bound parameters
// only, one connection per caller at a time from a pool. The board's own SQL (store.cpp) is the
// same for both; a placeholder is written `?` and numbered for PostgreSQL here.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

struct DbError : std::runtime_error {
    explicit DbError(const std::string& what, bool unique = false)
        : std::runtime_error(what), uniqueViolation(unique) {}
    bool uniqueViolation;
};

// The database did not answer in time (a connection, a statement, a free connection of the
// pool): asking again at once would only wait as long again.
struct DbTimeout : DbError {
    explicit DbTimeout(const std::string& what) : DbError(what) {}
};

using DbClock = std::chrono::steady_clock;
// How long the board waits on its database for one thing (zero: as long as it takes).
using DbWait = std::chrono::milliseconds;

struct DbValue {
    enum Kind { kInt, kText, kBlob } kind = kInt;
    int64_t number = 0;
    std::string text; // text, or the bytes of a blob
    static DbValue Int(int64_t v) { return {kInt, v, {}}; }
    static DbValue Text(std::string v) { return {kText, 0, std::move(v)}; }
    static DbValue Blob(std::string v) { return {kBlob, 0, std::move(v)}; }
};

// A cell as text (numbers in decimal), a blob as its bytes; nullopt for NULL.
using DbRow = std::vector<std::optional<std::string>>;

enum class Dialect { kSqlite, kPostgres };

class DbConnection {
  public:
    virtual ~DbConnection() = default;
    std::vector<DbRow> Exec(const std::string& sql, const std::vector<DbValue>& params = {}) {
        return Run(sql, params);
    }
    virtual std::vector<DbRow> Run(const std::string& sql, const std::vector<DbValue>& params) = 0;
    // A transaction that will write: SQLite takes its write lock at once (no upgrade dead-lock).
    virtual void BeginWrite() = 0;
    void Commit() { Exec("COMMIT"); }
    void Rollback() noexcept;
    virtual bool Broken() const = 0;
    // The most one statement may take from now on; past it, DbTimeout.
    virtual void SetTimeout(DbWait timeout) = 0;
};

// `timeout` bounds the opening and every statement (SQLite: the wait for its lock too).
std::unique_ptr<DbConnection> OpenSqlite(const std::string& path, DbWait timeout = {});
std::unique_ptr<DbConnection> OpenPostgres(const std::string& url, DbWait timeout = {});

// Connections for the request threads; a broken one is replaced on its next lease. At most
// `callers` threads hold or wait for one, each for `wait` at most: the rest of the request threads
// stay free for what needs no database (health, files, kept pages) however slow it is.
class DbPool {
  public:
    DbPool(std::function<std::unique_ptr<DbConnection>()> open, size_t size, size_t callers,
           DbWait wait);
    class Lease {
      public:
        Lease(DbPool& pool, std::unique_ptr<DbConnection> c) : pool_(pool), c_(std::move(c)) {}
        Lease(const Lease&) = delete;
        ~Lease() { pool_.Return(std::move(c_)); }
        DbConnection* operator->() { return c_.get(); }
        DbConnection& operator*() { return *c_; }

      private:
        DbPool& pool_;
        std::unique_ptr<DbConnection> c_;
    };
    Lease Take();
    // Lets go of every idle connection: when one was dropped by the database, the others were too.
    void DropIdle();

  private:
    void Return(std::unique_ptr<DbConnection> c);
    std::function<std::unique_ptr<DbConnection>()> open_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<DbConnection>> idle_;
    size_t out_ = 0, waiting_ = 0, size_, callers_;
    DbWait wait_;
};

// A transaction rolled back unless committed, also when an exception leaves it.
class DbTransaction {
  public:
    explicit DbTransaction(DbConnection& c) : c_(c) { c_.BeginWrite(); }
    ~DbTransaction() {
        if (!done_) c_.Rollback();
    }
    void Commit() {
        c_.Commit();
        done_ = true;
    }

  private:
    DbConnection& c_;
    bool done_ = false;
};

} // namespace board
