#include "kv_board/database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace board {

void DbConnection::Rollback() noexcept {
    // A connection given up (dropped, or left waiting) is never asked again.
    if (Broken()) return;
    try {
        Exec("ROLLBACK");
    } catch (const DbError&) {
        // A connection that lost its transaction has nothing left to roll back.
    }
}

namespace {

std::string Seconds(DbWait wait) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(wait.count()) / 1000.0);
    return text;
}

DbClock::time_point DeadlineAfter(DbWait wait) {
    return wait.count() > 0 ? DbClock::now() + wait : DbClock::time_point::max();
}

// Waits for `events` on `fd` until `deadline`: false when it passed first.
bool WaitFor(int fd, short events, DbClock::time_point deadline) {
    for (;;) {
        int ms = -1;
        if (deadline != DbClock::time_point::max()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - DbClock::now());
            if (left.count() <= 0) return false;
            ms = static_cast<int>(std::min<int64_t>(left.count() + 1, 60000));
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, ms);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true; // libpq tells what is wrong with the socket
    }
}

class SqliteConnection : public DbConnection {
  public:
    SqliteConnection(const std::string& path, DbWait timeout) : timeout_(timeout) {
        const int rc = sqlite3_open_v2(
            path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(path + ": " + why);
        }
        // A writer waits for another's lock (a busy board, a backup) within the limit; a statement
        // still running past its deadline is interrupted.
        SetTimeout(timeout);
        sqlite3_progress_handler(
            db_, 1000,
            [](void* self) {
                return DbClock::now() > static_cast<SqliteConnection*>(self)->deadline_ ? 1 : 0;
            },
            this);
        // WAL lets readers go on beside the one writer; FULL makes a commit survive a power cut,
        // since the answer to a submission goes out only after it.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
        // Each connection keeps a page cache of its own: bounded, so that the few connections
        // of the pool stay small however long the board runs.
        Exec("PRAGMA cache_size=-" + std::to_string(kCacheKiB));
    }
    static constexpr int kCacheKiB = 2048;
    ~SqliteConnection() override {
        for (auto& [sql, st] : prepared_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    std::vector<DbRow> Run(const std::string& sql, const std::vector<DbValue>& params) override {
        // The board asks the same few questions over and over: each is prepared once per
        // connection (the schema's own statements, run once, are not kept).
        deadline_ = DeadlineAfter(timeout_);
        sqlite3_stmt* st = nullptr;
        const bool keep = sql.rfind("SELECT", 0) == 0 || sql.rfind("WITH", 0) == 0 ||
                          sql.rfind("INSERT", 0) == 0 || sql.rfind("UPDATE", 0) == 0;
        if (auto found = prepared_.find(sql); keep && found != prepared_.end()) {
            st = found->second;
        } else {
            if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
                SQLITE_OK)
                throw DbError(sqlite3_errmsg(db_));
            if (keep) prepared_.emplace(sql, st);
        }
        const auto finish = [keep](sqlite3_stmt* s) {
            if (keep) {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            } else {
                sqlite3_finalize(s);
            }
        };
        std::unique_ptr<sqlite3_stmt, decltype(finish)> hold(st, finish);
        for (size_t i = 0; i < params.size(); ++i) {
            const DbValue& p = params[i];
            const int at = static_cast<int>(i + 1);
            if (p.kind == DbValue::kInt)
                sqlite3_bind_int64(st, at, p.number);
            else if (p.kind == DbValue::kText)
                sqlite3_bind_text(st, at, p.text.data(), static_cast<int>(p.text.size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_blob(st, at, p.text.data(), static_cast<int>(p.text.size()),
                                  SQLITE_TRANSIENT);
        }
        std::vector<DbRow> rows;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                const int ext = sqlite3_extended_errcode(db_);
                if (rc == SQLITE_INTERRUPT || rc == SQLITE_BUSY)
                    throw DbTimeout("SQLite: no answer within " + Seconds(timeout_) + " (" +
                                    sqlite3_errmsg(db_) + ")");
                throw DbError(sqlite3_errmsg(db_), ext == SQLITE_CONSTRAINT_UNIQUE ||
                                                       ext == SQLITE_CONSTRAINT_PRIMARYKEY);
            }
            DbRow row;
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
                const int type = sqlite3_column_type(st, c);
                if (type == SQLITE_NULL) {
                    row.emplace_back();
                } else if (type == SQLITE_BLOB) {
                    const void* data = sqlite3_column_blob(st, c);
                    row.emplace_back(std::string(static_cast<const char*>(data),
                                                 static_cast<size_t>(sqlite3_column_bytes(st, c))));
                } else {
                    const unsigned char* text = sqlite3_column_text(st, c);
                    row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                                 static_cast<size_t>(sqlite3_column_bytes(st, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    void BeginWrite() override { Exec("BEGIN IMMEDIATE", {}); }
    bool Broken() const override { return false; }
    void SetTimeout(DbWait timeout) override {
        timeout_ = timeout;
        sqlite3_busy_timeout(db_, timeout.count() > 0 ? static_cast<int>(timeout.count()) : 15000);
    }

  private:
    DbWait timeout_;
    DbClock::time_point deadline_ = DbClock::time_point::max();
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> prepared_;
};

class PostgresConnection : public DbConnection {
  public:
    PostgresConnection(const std::string& url, DbWait timeout) : timeout_(timeout) {
        // Connected step by step, so that a server that takes the connection and never answers
        // (stopped, or its machine gone) fails it at the deadline.
        const auto deadline = DeadlineAfter(timeout);
        conn_ = PQconnectStart(url.c_str());
        if (!conn_) throw DbError("PostgreSQL: out of memory");
        for (PostgresPollingStatusType step = PGRES_POLLING_WRITING; step != PGRES_POLLING_OK;
             step = PQconnectPoll(conn_)) {
            if (PQstatus(conn_) == CONNECTION_BAD || step == PGRES_POLLING_FAILED)
                Fail(PQerrorMessage(conn_));
            if (!WaitFor(PQsocket(conn_), step == PGRES_POLLING_READING ? POLLIN : POLLOUT,
                         deadline))
                Fail("no connection within " + Seconds(timeout), true);
        }
        // Sent and awaited here with the deadline, never blocked on a socket.
        PQsetnonblocking(conn_, 1);
        // Notices (e.g. "relation already exists, skipping") are not for the server's log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        try {
            // The server ends a statement past the limit itself as well: a busy server frees the
            // connection without the board's giving it up.
            Exec("SET statement_timeout = " + std::to_string(timeout.count()));
        } catch (...) {
            PQfinish(conn_);
            throw;
        }
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    void SetTimeout(DbWait timeout) override { timeout_ = timeout; }

    std::vector<DbRow> Run(const std::string& sql, const std::vector<DbValue>& params) override {
        // `?` becomes $1, $2, ... (the board's SQL has no `?` anywhere else).
        std::string text;
        int n = 0;
        for (char c : sql) {
            if (c == '?') {
                text += '$';
                text += std::to_string(++n);
            } else {
                text += c;
            }
        }
        std::vector<std::string> values(params.size());
        std::vector<const char*> pointers(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const DbValue& p = params[i];
            values[i] = p.kind == DbValue::kInt ? std::to_string(p.number) : p.text;
            pointers[i] = values[i].data();
            lengths[i] = static_cast<int>(values[i].size());
            formats[i] = p.kind == DbValue::kBlob ? 1 : 0;
        }
        // The board's own questions are prepared once per connection and then only run (the
        // schema's statements, run once, are not kept).
        const bool keep = sql.rfind("SELECT", 0) == 0 || sql.rfind("WITH", 0) == 0 ||
                          sql.rfind("INSERT", 0) == 0 || sql.rfind("UPDATE", 0) == 0;
        std::string name;
        if (keep) {
            if (auto found = prepared_.find(sql); found != prepared_.end()) {
                name = found->second;
            } else {
                const std::string fresh = "kv" + std::to_string(prepared_.size() + 1);
                Check(Await(PQsendPrepare(conn_, fresh.c_str(), text.c_str(),
                                          static_cast<int>(params.size()), nullptr)));
                prepared_.emplace(sql, fresh);
                name = fresh;
            }
        }
        PGresult* res = Await(
            keep ? PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(params.size()),
                                       pointers.data(), lengths.data(), formats.data(), 0)
                 : PQsendQueryParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr,
                                     pointers.data(), lengths.data(), formats.data(), 0));
        std::unique_ptr<PGresult, void (*)(PGresult*)> hold = Check(res);
        std::vector<DbRow> rows;
        const int columns = PQnfields(res);
        for (int r = 0, count = PQntuples(res); r < count; ++r) {
            DbRow row;
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(res, r, c)) {
                    row.emplace_back();
                } else if (PQftype(res, c) == 17) { // bytea, sent as text: \x followed by hex
                    size_t length = 0;
                    unsigned char* bytes = PQunescapeBytea(
                        reinterpret_cast<const unsigned char*>(PQgetvalue(res, r, c)), &length);
                    if (!bytes) throw DbError("PostgreSQL: out of memory");
                    row.emplace_back(std::string(reinterpret_cast<char*>(bytes), length));
                    PQfreemem(bytes);
                } else {
                    row.emplace_back(std::string(PQgetvalue(res, r, c),
                                                 static_cast<size_t>(PQgetlength(res, r, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    void BeginWrite() override { Exec("BEGIN", {}); }
    bool Broken() const override { return broken_ || PQstatus(conn_) != CONNECTION_OK; }

  private:
    [[noreturn]] void Fail(std::string why, bool timedOut = false) {
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        PQfinish(conn_);
        conn_ = nullptr;
        if (timedOut) throw DbTimeout("PostgreSQL: " + why);
        throw DbError("PostgreSQL: " + why);
    }

    // The result of the statement just sent (the first failed one of several), within the
    // statement's deadline. A connection left waiting is given up (the server's own time-out
    // ends the statement there): it is broken from then on and never used again.
    PGresult* Await(int sent) {
        const auto deadline = DeadlineAfter(timeout_);
        const auto timedOut = [&] {
            broken_ = true;
            return DbTimeout("PostgreSQL: no answer within " + Seconds(timeout_));
        };
        if (!sent) return nullptr; // Check reports the connection's error
        for (int left; (left = PQflush(conn_)) != 0;) {
            if (left < 0) return nullptr;
            if (!WaitFor(PQsocket(conn_), POLLIN | POLLOUT, deadline)) throw timedOut();
            if (!PQconsumeInput(conn_)) return nullptr;
        }
        PGresult* kept = nullptr;
        for (;;) {
            while (PQisBusy(conn_)) {
                if (!WaitFor(PQsocket(conn_), POLLIN, deadline)) {
                    PQclear(kept);
                    throw timedOut();
                }
                // A connection lost: PQgetResult then reports it without waiting.
                if (!PQconsumeInput(conn_)) {
                    if (PQstatus(conn_) == CONNECTION_OK) {
                        PQclear(kept);
                        broken_ = true;
                        return nullptr;
                    }
                    break;
                }
            }
            PGresult* res = PQgetResult(conn_);
            if (!res) break;
            const ExecStatusType was = kept ? PQresultStatus(kept) : PGRES_COMMAND_OK;
            if (was != PGRES_COMMAND_OK && was != PGRES_TUPLES_OK) {
                PQclear(res);
            } else {
                PQclear(kept);
                kept = res;
            }
        }
        return kept;
    }

    // The result when it succeeded; otherwise a DbError with PostgreSQL's reason.
    std::unique_ptr<PGresult, void (*)(PGresult*)> Check(PGresult* res) {
        std::unique_ptr<PGresult, void (*)(PGresult*)> hold(res, PQclear);
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            std::string why = PQresultErrorMessage(res);
            if (why.empty()) why = PQerrorMessage(conn_);
            while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
                why.pop_back();
            // The server going away (shut down, restarted, crashed) or a connection lost: the
            // connection is not asked anything again.
            if (!state || std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0)
                broken_ = true;
            if (state && std::strcmp(state, "57014") == 0) throw DbTimeout("PostgreSQL: " + why);
            throw DbError("PostgreSQL: " + why, state && std::strcmp(state, "23505") == 0);
        }
        return hold;
    }
    DbWait timeout_;
    bool broken_ = false;
    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;
};

} // namespace

std::unique_ptr<DbConnection> OpenSqlite(const std::string& path, DbWait timeout) {
    return std::make_unique<SqliteConnection>(path, timeout);
}

std::unique_ptr<DbConnection> OpenPostgres(const std::string& url, DbWait timeout) {
    return std::make_unique<PostgresConnection>(url, timeout);
}

DbPool::DbPool(std::function<std::unique_ptr<DbConnection>()> open, size_t size, size_t callers,
               DbWait wait)
    : open_(std::move(open)), size_(size), callers_(std::max(callers, size)), wait_(wait) {}

DbPool::Lease DbPool::Take() {
    std::unique_ptr<DbConnection> c;
    {
        std::unique_lock lock(mutex_);
        const auto free = [&] { return !idle_.empty() || out_ < size_; };
        if (!free()) {
            if (out_ + waiting_ >= callers_)
                throw DbTimeout("the database is slow to answer: every connection is taken");
            ++waiting_;
            const bool came = wait_.count() > 0 ? freed_.wait_for(lock, wait_, free)
                                                : (freed_.wait(lock, free), true);
            --waiting_;
            if (!came)
                throw DbTimeout("the database is slow to answer: no connection came free within " +
                                Seconds(wait_));
        }
        ++out_;
        if (!idle_.empty()) {
            c = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    try {
        if (!c || c->Broken()) c = open_();
    } catch (...) {
        Return(nullptr);
        throw;
    }
    return Lease(*this, std::move(c));
}

void DbPool::DropIdle() {
    std::vector<std::unique_ptr<DbConnection>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(idle_);
    }
}

void DbPool::Return(std::unique_ptr<DbConnection> c) {
    {
        std::lock_guard lock(mutex_);
        --out_;
        if (c && !c->Broken()) idle_.push_back(std::move(c));
    }
    freed_.notify_one();
}

} // namespace board
