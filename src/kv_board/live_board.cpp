/*
 * Runs live flights: a flier creates a flight and gets a token, posts its frames in order as
 * chunks, and ends it, while watchers read the frames as they arrive. Flights and chunks live in
 * two database tables shared by every process; each process also keeps an in-memory Stream per
 * watched flight, fed at once by its own Append and otherwise by Refresh from the database, which
 * the Listen thread's PostgreSQL notices wake early. A follower thread finishes flights gone
 * silent, re-scores flights in the air with the verifier and drops streams no one touches. Finish
 * claims a flight by moving it to 'ending', judges and verifies its joined chunks and ranks the
 * result, returning it to 'flying' when verification or the database fails.
 */
#include "kv_board/live_board.h"

#include "kv_board/entry_json.h"
#include "kv_board/pages.h"
#include "kv_board/play_identity.h"
#include "kv_board/replay_blob.h"
#include "kv_board/upload.h"

#include <libpq-fe.h>
#include <openssl/rand.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace board {

namespace {

// Indexed by the difficulty after FlightJson clamps it to 0..2.
const char* const kLevelNames[] = {"EASY", "NORMAL", "HARD"};
// A watcher unseen this long is no longer counted.
constexpr int64_t kWatcherGoneMs = 10000;
// A watcher's read holds at most this much of the stream (whole posts): a late joiner asks again.
constexpr size_t kWatchBytes = 64 * 1024;
// How often a process that does not take a flight's posts itself looks in the database for more.
constexpr int64_t kRefreshMs = 200;
// ...and, hearing of the posts on PostgreSQL, after this long without a notice.
constexpr int64_t kQuietMs = 2000;
// A stream no post or watcher touched this long leaves memory (read again from the database when
// asked).
constexpr int64_t kUntouchedMs = 60000;
// A ranking left this long in the middle (its process killed) is taken over by another.
constexpr int64_t kRankingMs = 120000;

// Wall-clock milliseconds, the unit of every *_ms column and limit here.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A NULL cell reads as 0; text that is not a number throws from std::stoll.
int64_t Num(const std::optional<std::string>& cell) {
    return cell ? std::stoll(*cell) : 0;
}

// 16 random bytes as 32 lowercase hex characters. Only the token's SHA-256 is stored, so Create's
// reply is the one place it appears in clear; throws when no random bytes can be had.
std::string NewToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    std::string hex;
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// The body is a JSON object with one "error" field; retryAfter is passed through, 0 by default.
LiveBoard::Reply Error(int status, const std::string& message, int retryAfter = 0) {
    LiveBoard::Reply r;
    r.status = status;
    r.body = {{"error", message}};
    r.retryAfter = retryAfter;
    return r;
}

// The difficulty's slug, a slash and the category's slug, as in the /boards/ addresses PlaceUrl
// builds.
std::string BoardName(int32_t difficulty, int32_t practice) {
    return DifficultySlug(difficulty) + "/" + CategorySlug(Category{difficulty, practice});
}

// A flight's row as the list and its page show it.
constexpr const char* kFlightColumns =
    "id, name, full_screen, difficulty, practice, started_ms, last_ms, frames, state, stage, "
    "score, scored_frames, entry_id, flown_live, pauses, pause_ms, outcome";

// Reads the cells by their place in kFlightColumns, so the two must change together. time_flown is
// the frames at the pace, to a tenth of a second: 600 frames at 60 a second give 10.0.
nlohmann::json FlightJson(const DbRow& r, const live::Pace& pace) {
    const int64_t id = Num(r[0]);
    const int32_t difficulty = static_cast<int32_t>(Num(r[3])),
                  practice = static_cast<int32_t>(Num(r[4]));
    nlohmann::json j;
    j["id"] = id;
    j["name"] = r[1].value_or("");
    j["mode"] = Num(r[2]) ? "full screen" : "window";
    // A difficulty outside 0..2 is clamped, keeping the index inside kLevelNames.
    j["difficulty"] = kLevelNames[std::clamp(difficulty, 0, 2)];
    j["board"] = BoardName(difficulty, practice);
    j["started_at"] = Num(r[5]) / 1000;
    j["frames"] = Num(r[7]);
    // The time flown: its frames at the game's pace (the pauses are not flown).
    j["time_flown"] = std::round(static_cast<double>(Num(r[7])) / pace.framesPerSecond * 10) / 10;
    j["state"] = r[8].value_or("");
    j["stage"] = Num(r[9]);
    j["score"] = Num(r[10]);
    j["scored_frames"] = Num(r[11]); // the frame the stage and score are of
    j["pauses"] = Num(r[14]);
    j["pause_ms"] = Num(r[15]);
    j["url"] = "/live/" + std::to_string(id);
    j["frames_url"] = "/api/live/" + std::to_string(id) + "/frames";
    // The entry fields appear only once Finish has stored an entry_id, that is, once the flight
    // was ranked.
    if (r[12]) {
        j["entry_id"] = Num(r[12]);
        j["entry_url"] = "/replays/" + *r[12];
        j["flown_live"] = Num(r[13]) != 0;
    }
    // The outcome is the JSON text Finish writes; it is parsed without throwing, so malformed text
    // is not an object and adds nothing.
    if (r[16]) {
        const nlohmann::json o = nlohmann::json::parse(*r[16], nullptr, false);
        if (o.is_object() && o.contains("reason")) j["live_reason"] = o["reason"];
        if (o.is_object() && o.contains("error")) j["error"] = o["error"];
    }
    return j;
}

} // namespace

// Makes the tables before either thread starts, so neither ever reads a table that does not exist
// yet. The follower always runs; the listener only on PostgreSQL with a URL to connect to.
LiveBoard::LiveBoard(Store& store, Verifier& verifier, LiveLimits limits,
                     const std::string& postgresUrl)
    : store_(store), verifier_(verifier), limits_(limits), postgresUrl_(postgresUrl) {
    const bool pg = store_.GetDialect() == Dialect::kPostgres;
    store_.WithConnection([pg](DbConnection& c) {
        DbTransaction t(c);
        // Processes starting together make the tables one at a time; the transaction lock is
        // released at Commit.
        if (pg) c.Exec("SELECT pg_advisory_xact_lock(8341)");
        // The id is BIGSERIAL on PostgreSQL and INTEGER PRIMARY KEY on any other dialect; both
        // number the rows themselves, which Create's RETURNING id reads.
        c.Exec(std::string("CREATE TABLE IF NOT EXISTS live_flights (") +
               (pg ? "id BIGSERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY") +
               ", name TEXT NOT NULL, token TEXT NOT NULL, address TEXT NOT NULL, "
               "full_screen INTEGER NOT NULL, difficulty INTEGER NOT NULL, practice INTEGER NOT "
               "NULL, started_ms BIGINT NOT NULL, last_ms BIGINT NOT NULL, frames BIGINT NOT NULL "
               "DEFAULT 0, flags INTEGER NOT NULL DEFAULT 0, state TEXT NOT NULL DEFAULT "
               "'flying', stage INTEGER NOT NULL DEFAULT 0, score INTEGER NOT NULL DEFAULT 0, "
               "scored_frames BIGINT NOT NULL DEFAULT 0, scored_ms BIGINT NOT NULL DEFAULT 0, "
               "entry_id BIGINT, flown_live INTEGER NOT NULL DEFAULT 0, pauses INTEGER NOT NULL "
               "DEFAULT 0, pause_ms BIGINT NOT NULL DEFAULT 0, outcome TEXT)");
        // Serves the lookups by state and age: Follow's silent and stale flights, and List's
        // flying ones.
        c.Exec("CREATE INDEX IF NOT EXISTS live_flights_state ON live_flights (state, last_ms)");
        // Serves Mark's lookup of flights by their entry.
        c.Exec("CREATE INDEX IF NOT EXISTS live_flights_entry ON live_flights (entry_id)");
        // The key (flight_id, first_frame) allows one chunk for each starting frame of a flight.
        c.Exec(std::string("CREATE TABLE IF NOT EXISTS live_chunks (flight_id BIGINT NOT NULL, "
                           "first_frame BIGINT NOT NULL, frames INTEGER NOT NULL, arrived_ms "
                           "BIGINT NOT NULL, bytes ") +
               (pg ? "BYTEA" : "BLOB") + " NOT NULL, PRIMARY KEY (flight_id, first_frame))");
        t.Commit();
        return 0;
    });
    follower_ = std::thread([this] { Follow(); });
    if (pg && !postgresUrl_.empty()) listener_ = std::thread([this] { Listen(); });
}

// Reconnects until stopped. Notices sent while no connection listened are lost, so each new
// connection marks every held stream as notified. The poll waits 250 ms at most, so stopListening_
// is seen within about a quarter second. A notice's payload is a flight id.
void LiveBoard::Listen() {
    while (!stopListening_) {
        PGconn* c = PQconnectdb(postgresUrl_.c_str());
        if (PQstatus(c) == CONNECTION_OK) {
            // The result is freed at once; whether LISTEN succeeded is not checked.
            PQclear(PQexec(c, "LISTEN kv_live"));
            // Whatever came while nobody listened is read once.
            {
                std::lock_guard lock(mutex_);
                for (auto& [id, stream] : streams_)
                    stream->notified = true;
            }
            // While true, Frames refreshes on notices (and after kQuietMs) rather than every
            // kRefreshMs.
            listening_ = true;
            while (!stopListening_) {
                pollfd p{PQsocket(c), POLLIN, 0};
                ::poll(&p, 1, 250);
                // False means the connection is lost: the inner loop ends, the connection is
                // finished and a new one is made.
                if (!PQconsumeInput(c)) break;
                while (PGnotify* n = PQnotifies(c)) {
                    // A notice only flags a stream this process already holds; it never makes one.
                    if (auto s = StreamOf(std::atoll(n->extra), false)) s->notified = true;
                    PQfreemem(n);
                }
            }
            listening_ = false;
        }
        PQfinish(c);
        // About a second between attempts, in four 250 ms waits so a stop cuts it short.
        for (int i = 0; i < 4 && !stopListening_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

// stopping_ is set under stopMutex_ so Follow's predicate cannot miss it between its check and its
// wait. The follower is joined before the listener is told to stop.
LiveBoard::~LiveBoard() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    follower_.join();
    stopListening_ = true;
    if (listener_.joinable()) listener_.join();
}

// Checks the name and the board before touching the database, then counts the flights in the air
// and inserts the new one in one transaction.
LiveBoard::Reply LiveBoard::Create(std::string name, const live::Header& h,
                                   const std::string& address) {
    if (const std::string why = CheckName(name); !why.empty()) return Error(400, why);
    // Difficulty must be 0..2 and the practice stage 0..4.
    if (h.difficulty < 0 || h.difficulty > 2 || h.practiceStage < 0 || h.practiceStage > 4)
        return Error(400, "no such board");
    const std::string token = NewToken();
    const int64_t now = NowMs();
    return store_.WithConnection([&](DbConnection& c) -> Reply {
        DbTransaction t(c);
        // Two creations at once from one address are counted one after the other.
        if (store_.GetDialect() == Dialect::kPostgres) c.Exec("SELECT pg_advisory_xact_lock(8342)");
        const auto byAddress =
            c.Exec("SELECT COUNT(*) FROM live_flights WHERE state = 'flying' AND address = ?",
                   {DbValue::Text(address)});
        // With perAddress 2 and two flights flying from the address, a third gets 429 with a retry
        // after 30 seconds.
        if (Num(byAddress[0][0]) >= limits_.perAddress)
            return Error(429,
                         "this address has " + std::to_string(limits_.perAddress) +
                             " flights in the air already",
                         30);
        const auto byName =
            c.Exec("SELECT COUNT(*) FROM live_flights WHERE state = 'flying' AND name = ?",
                   {DbValue::Text(name)});
        if (Num(byName[0][0]) >= limits_.perName)
            return Error(429, name + " has a flight in the air already", 30);
        // The row stores the token's hash, never the token; started_ms and last_ms both begin at
        // now.
        const auto rows = c.Exec(
            "INSERT INTO live_flights (name, token, address, full_screen, difficulty, practice, "
            "started_ms, last_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
            {DbValue::Text(name), DbValue::Text(Sha256Hex(token)), DbValue::Text(address),
             DbValue::Int(h.fullScreen ? 1 : 0), DbValue::Int(h.difficulty),
             DbValue::Int(h.practiceStage), DbValue::Int(now), DbValue::Int(now)});
        t.Commit();
        const int64_t id = Num(rows[0][0]);
        Reply r;
        r.status = 201;
        r.body = {{"id", id},
                  {"token", token},
                  {"url", "/live/" + std::to_string(id)},
                  {"frames", 0},
                  {"frames_per_second", limits_.pace.framesPerSecond},
                  {"most_frames_a_post", limits_.chunkFrames}};
        return r;
    });
}

// Reads and checks the chunk before any database work. On PostgreSQL the flight's row is locked
// FOR UPDATE, so posts to one flight are taken one at a time. The checks run in order: flight
// exists, token, still flying, no overlap, no gap, total frames, pace.
LiveBoard::Reply LiveBoard::Append(int64_t id, const std::string& token, int64_t from,
                                   const std::string& bytes) {
    const live::ChunkSummary s = live::ReadChunk(bytes);
    if (!s.error.empty()) return Error(400, s.error);
    if (s.frames > limits_.chunkFrames)
        return Error(413, "at most " + std::to_string(limits_.chunkFrames) + " frames a post");
    const int64_t now = NowMs();
    const bool pg = store_.GetDialect() == Dialect::kPostgres;
    Reply r = store_.WithConnection([&](DbConnection& c) -> Reply {
        DbTransaction t(c);
        const auto rows = c.Exec(
            std::string("SELECT frames, state, token, flags, started_ms, pause_ms, pauses FROM "
                        "live_flights WHERE id = ?") +
                (pg ? " FOR UPDATE" : ""),
            {DbValue::Int(id)});
        if (rows.empty()) return Error(404, "no such flight");
        // Cells: frames, state, token hash, flags, started_ms, pause_ms, pauses.
        const DbRow& f = rows[0];
        if (f[2].value_or("") != Sha256Hex(token))
            return Error(403, "this flight's posts carry its token");
        const int64_t frames = Num(f[0]);
        if (f[1].value_or("") != "flying") {
            Reply gone = Error(410, "the flight has ended");
            gone.body["frames"] = frames;
            return gone;
        }
        int32_t flags = static_cast<int32_t>(Num(f[3]));
        // Records the broken rule as a flag bit and commits that update alone, so the mark stays
        // though the post is refused; the reply's frames tells the flier where to go on from.
        const auto refuse = [&](int32_t flag, int status, const std::string& why, int retry) {
            c.Exec("UPDATE live_flights SET flags = ? WHERE id = ?",
                   {DbValue::Int(flags | flag), DbValue::Int(id)});
            t.Commit();
            Reply e = Error(status, why, retry);
            e.body["frames"] = frames;
            return e;
        };
        // Nothing is kept twice or with a gap: the flier asks where it stands and goes on from
        // there. Either breaks the rule all the same.
        if (from < frames)
            return refuse(live::kTwice, 409,
                          "frames from " + std::to_string(from) + " were sent before", 0);
        // A post starting past the stored frames would leave a gap.
        if (from > frames)
            return refuse(
                live::kOutOfOrder, 409,
                "the next frame is " + std::to_string(frames) + ", not " + std::to_string(from), 0);
        // Going past kMostFrames is refused without setting a flag or committing.
        const int64_t total = frames + s.frames;
        if (total > live::kMostFrames) return Error(413, "more frames than a flight can run");
        const int64_t pauseMs = Num(f[5]) + s.pauseMs;
        const double msPerFrame = 1000.0 / limits_.pace.framesPerSecond;
        // When the last frame of the post would be due: the start, plus one frame's time for each
        // frame before it, plus the pauses. At 60 frames a second, started 0, total 601 and 500 ms
        // of pauses give 10000 + 500 = 10500; a post is early when now + aheadMs is still before
        // that.
        const int64_t due =
            Num(f[4]) + static_cast<int64_t>(static_cast<double>(total - 1) * msPerFrame) + pauseMs;
        // A post with no frames is never early.
        if (s.frames > 0 && now + limits_.aheadMs < due)
            return refuse(live::kEarly, 429, "frames sent ahead of the game's pace", 1);
        // kTool is only ever added, never cleared; Finish will not rank a flight that has it.
        if (s.tool) flags |= live::kTool;
        c.Exec("INSERT INTO live_chunks (flight_id, first_frame, frames, arrived_ms, bytes) VALUES "
               "(?, ?, ?, ?, ?)",
               {DbValue::Int(id), DbValue::Int(from), DbValue::Int(s.frames), DbValue::Int(now),
                DbValue::Blob(bytes)});
        c.Exec("UPDATE live_flights SET frames = ?, last_ms = ?, flags = ?, pause_ms = ?, pauses "
               "= ? WHERE id = ?",
               {DbValue::Int(total), DbValue::Int(now), DbValue::Int(flags), DbValue::Int(pauseMs),
                DbValue::Int(Num(f[6]) + s.pauses), DbValue::Int(id)});
        // The other processes' watchers hear of it when it is committed.
        if (pg) c.Exec("SELECT pg_notify('kv_live', ?)", {DbValue::Text(std::to_string(id))});
        t.Commit();
        Reply ok;
        ok.body = {{"frames", total}};
        return ok;
    });
    // Only an accepted post reaches the local stream.
    if (r.status == 200) {
        // The watchers of this process have them at once.
        if (auto stream = StreamOf(id, false)) {
            std::lock_guard lock(stream->mutex);
            // The post is added only when the stream ends exactly where it starts; a stream that
            // lags keeps its place and Refresh fills it in order from the database.
            if (stream->frames == from) {
                stream->posts.push_back({from, stream->bytes.size()});
                stream->bytes += bytes;
                stream->frames = from + s.frames;
                // localMs marks a local feed; Frames skips Refresh for a second after it.
                stream->localMs = stream->touchedMs = NowMs();
            }
        }
    }
    return r;
}

// The flight's chunks from `from` on, in frame order; a NULL blob reads as empty.
std::vector<live::Chunk> LiveBoard::Chunks(DbConnection& c, int64_t id, int64_t from) {
    std::vector<live::Chunk> out;
    for (const DbRow& r :
         c.Exec("SELECT first_frame, frames, arrived_ms, bytes FROM live_chunks WHERE flight_id = "
                "? AND first_frame >= ? ORDER BY first_frame",
                {DbValue::Int(id), DbValue::Int(from)}))
        out.push_back({Num(r[0]), static_cast<int32_t>(Num(r[1])), Num(r[2]), r[3].value_or("")});
    return out;
}

// The token is checked here; Finish itself checks none, since Follow calls it too.
LiveBoard::Reply LiveBoard::End(int64_t id, const std::string& token) {
    const auto rows = store_.WithConnection([&](DbConnection& c) {
        return c.Exec("SELECT token FROM live_flights WHERE id = ?", {DbValue::Int(id)});
    });
    if (rows.empty()) return Error(404, "no such flight");
    if (rows[0][0].value_or("") != Sha256Hex(token))
        return Error(403, "this flight's posts carry its token");
    return Finish(id, "ended");
}

// The conditional UPDATE is the claim: only one caller gets a row back, even across processes. A
// flight left 'ending' longer than kRankingMs can be claimed again.
LiveBoard::Reply LiveBoard::Finish(int64_t id, const std::string& how) {
    // One process ranks it: the one that moves it out of the air (or takes over a ranking that
    // a process killed in the middle of it left behind).
    const int64_t now = NowMs();
    const auto claimed = store_.WithConnection([&](DbConnection& c) {
        return c.Exec("UPDATE live_flights SET state = 'ending', last_ms = ? WHERE id = ? AND "
                      "(state = 'flying' OR (state = 'ending' AND last_ms < ?)) RETURNING name, "
                      "full_screen, difficulty, practice, started_ms, flags",
                      {DbValue::Int(now), DbValue::Int(id), DbValue::Int(now - kRankingMs)});
    });
    // Not claimed: no such flight, another process ranking it now (503, retry in 1 s), or already
    // ended, answered with its info or, when ranked, its entry.
    if (claimed.empty()) {
        const auto info = Info(id);
        if (!info) return Error(404, "no such flight");
        if ((*info)["state"] == "ending") return Error(503, "the flight is being ranked", 1);
        Reply r;
        r.body = *info;
        if (info->contains("entry_id")) {
            if (auto e = store_.Get((*info)["entry_id"].get<int64_t>(), false)) {
                Mark(*e);
                r.body = EntryObject(*e, false);
                r.body["flight"] = id;
            }
        }
        return r;
    }
    const DbRow& f = claimed[0];
    live::Header h;
    h.fullScreen = Num(f[1]) != 0;
    h.difficulty = static_cast<int32_t>(Num(f[2]));
    h.practiceStage = static_cast<int32_t>(Num(f[3]));
    const int64_t started = Num(f[4]);
    const int32_t flags = static_cast<int32_t>(Num(f[5]));
    // Returns the flight to the air, so a later End or Follow tries again; used for transient
    // failures before the outcome is written.
    const auto back = [&] {
        store_.WithConnection([&](DbConnection& c) {
            return c.Exec("UPDATE live_flights SET state = 'flying', last_ms = ? WHERE id = ?",
                          {DbValue::Int(NowMs()), DbValue::Int(id)});
        });
    };
    std::vector<live::Chunk> chunks;
    try {
        chunks = store_.WithConnection([&](DbConnection& c) { return Chunks(c, id, 0); });
    } catch (const DbError&) {
        back();
        throw;
    }
    std::string stream;
    for (const live::Chunk& c : chunks)
        stream += c.bytes;
    // Judges the flight from its chunks, their arrival times, its start and its flags.
    const live::Judgement j = live::Judge(chunks, started, flags, limits_.pace);
    nlohmann::json outcome = {
        {"how", how},         {"flown_live", j.live},  {"frames", j.frames},
        {"pauses", j.pauses}, {"pause_ms", j.pauseMs}, {"flown_ms", j.flownMs}};
    if (!j.reason.empty()) outcome["reason"] = j.reason;
    std::optional<Entry> entry;
    Reply r;
    std::string error;
    // Builds a replay from the header and the joined chunks; an empty result comes with `error`.
    const auto file = live::ReplayOf(h, stream, error);
    // In order: a used tool, then no replay or no frame, then the verifier; only the last can
    // rank.
    if (flags & live::kTool) {
        outcome["error"] = "a practice tool was used: the flight is not ranked";
    } else if (!file || j.frames == 0) {
        outcome["error"] = file ? "no frame was flown" : error;
    } else {
        Verdict v = verifier_.Verify(*file, h.fullScreen, j.frames, h.practiceStage);
        // Busy and failed are taken as passing: the flight goes back to the air with no outcome
        // written, and the caller is told to retry in 2 seconds.
        if (v.kind == Verdict::kBusy || v.kind == Verdict::kFailed) {
            back();
            return Error(503, v.message, 2);
        }
        if (v.kind == Verdict::kRefused) {
            outcome["error"] = v.message;
        } else {
            Entry e = std::move(v.entry);
            e.name = f[0].value_or("");
            e.sha256 = Sha256Hex(*file);
            e.play = PlayIdentity(*file, e);
            e.submittedAt = static_cast<int64_t>(std::time(nullptr));
            try {
                const Store::Added added = store_.Add(e, Compress(*file));
                // Any result but kNew leaves the flight unranked, with the play recorded as a
                // copy.
                if (added != Store::Added::kNew) {
                    outcome["error"] = "this play is on the board already: entry " +
                                       std::to_string(e.id) + " by " + e.name;
                    outcome["copy_of"] = e.id;
                } else {
                    entry = e;
                }
            } catch (const DbError&) {
                back();
                throw;
            }
        }
    }
    // flown_live is 1 only for a ranked flight the judgement found live.
    const bool live = entry && j.live;
    store_.WithConnection([&](DbConnection& c) {
        // entry_id is written only for a ranked flight, so FlightJson and Mark find nothing for
        // the others.
        return c.Exec(std::string("UPDATE live_flights SET state = 'ended', ") +
                          (entry ? "entry_id = " + std::to_string(entry->id) + ", " : "") +
                          "flown_live = ?, pauses = ?, pause_ms = ?, outcome = ? WHERE id = ?",
                      {DbValue::Int(live ? 1 : 0), DbValue::Int(j.pauses), DbValue::Int(j.pauseMs),
                       DbValue::Text(outcome.dump()), DbValue::Int(id)});
    });
    // Sent after the row says 'ended', so another process's Refresh reads that state.
    if (store_.GetDialect() == Dialect::kPostgres)
        store_.WithConnection([&](DbConnection& c) {
            return c.Exec("SELECT pg_notify('kv_live', ?)", {DbValue::Text(std::to_string(id))});
        });
    // This process's watchers stop refreshing at once.
    if (auto s = StreamOf(id, false)) {
        std::lock_guard lock(s->mutex);
        s->ended = true;
    }
    if (entry) {
        // Runs only when a new entry was stored.
        if (onRanked_) onRanked_();
        Mark(*entry);
        r.status = 201;
        r.body = EntryObject(*entry, false);
    } else {
        r.status = 200;
        r.body = outcome;
        r.body["ranked"] = false;
    }
    r.body["flight"] = id;
    r.body["live"] = outcome;
    return r;
}

// Flying flights by id, each with its watchers seen within kWatcherGoneMs; only this process's
// streams are counted.
nlohmann::json LiveBoard::List() {
    const auto rows = store_.WithConnection([&](DbConnection& c) {
        return c.Exec(std::string("SELECT ") + kFlightColumns +
                      " FROM live_flights WHERE state = 'flying' ORDER BY id");
    });
    nlohmann::json list = nlohmann::json::array();
    std::lock_guard lock(mutex_);
    const int64_t now = NowMs();
    for (const DbRow& r : rows) {
        nlohmann::json j = FlightJson(r, limits_.pace);
        int watchers = 0;
        if (auto found = streams_.find(Num(r[0])); found != streams_.end())
            for (const auto& [key, seen] : found->second->watchers)
                watchers += now - seen < kWatcherGoneMs;
        j["watchers"] = watchers;
        list.push_back(std::move(j));
    }
    return {{"flights", list}};
}

std::optional<nlohmann::json> LiveBoard::Info(int64_t id) {
    const auto rows = store_.WithConnection([&](DbConnection& c) {
        return c.Exec(std::string("SELECT ") + kFlightColumns + " FROM live_flights WHERE id = ?",
                      {DbValue::Int(id)});
    });
    if (rows.empty()) return std::nullopt;
    return FlightJson(rows[0], limits_.pace);
}

// Under mutex_: the one stream for an id. With create false an unknown id gives nullptr; with
// create true a stream made meanwhile by another caller is returned, not replaced.
std::shared_ptr<LiveBoard::Stream> LiveBoard::StreamOf(int64_t id, bool create) {
    std::lock_guard lock(mutex_);
    if (auto found = streams_.find(id); found != streams_.end()) return found->second;
    if (!create) return nullptr;
    return streams_[id] = std::make_shared<Stream>();
}

// Clears `notified` first, so a notice arriving during the read is not lost.
void LiveBoard::Refresh(int64_t id, Stream& s, int64_t now) {
    // Called with s.mutex held: the database is asked by one watcher of the flight at a time.
    s.refreshedMs = now;
    s.notified = false;
    const auto [chunks, state] = store_.WithConnection([&](DbConnection& c) {
        auto more = Chunks(c, id, s.frames);
        const auto row = c.Exec("SELECT state FROM live_flights WHERE id = ?", {DbValue::Int(id)});
        return std::make_pair(std::move(more),
                              row.empty() ? std::string() : row[0][0].value_or(""));
    });
    for (const live::Chunk& c : chunks) {
        // Appends only while chunks follow on; at a gap (stream at 300, next chunk at 360) it
        // stops, and the next Refresh tries again from 300.
        if (c.first != s.frames) break;
        s.posts.push_back({c.first, s.bytes.size()});
        s.bytes += c.bytes;
        s.frames += c.frames;
    }
    // A flight still 'ending' is not yet ended for its watchers.
    s.ended = state == "ended";
}

// Registers the watcher, refreshes the stream when due, and returns whole posts starting at the
// one that holds `from`.
LiveBoard::Watch LiveBoard::Frames(int64_t id, int64_t from, const std::string& watcher) {
    Watch w;
    // The database is asked only for a flight this process holds no stream of yet.
    auto s = StreamOf(id, false);
    if (!s) {
        // The database is read only to refuse an unknown flight before a stream is made for it.
        if (!Info(id)) {
            w.status = 404;
            w.error = "no such flight";
            return w;
        }
        s = StreamOf(id, true);
    }
    const int64_t now = NowMs();
    {
        std::lock_guard all(mutex_);
        // Watchers unseen for kWatcherGoneMs leave this flight and the count across all flights.
        for (auto it = s->watchers.begin(); it != s->watchers.end();)
            if (now - it->second >= kWatcherGoneMs) {
                it = s->watchers.erase(it);
                --watching_;
            } else {
                ++it;
            }
        // A watcher key already present only has its time renewed and is not counted again.
        if (!s->watchers.count(watcher)) {
            if (static_cast<int>(s->watchers.size()) >= limits_.watchersPerFlight ||
                watching_ >= limits_.watchers) {
                w.status = 503;
                w.error = "this flight has as many watchers as the board takes";
                return w;
            }
            ++watching_;
        }
        s->watchers[watcher] = now;
    }
    // Keeps the stream from Follow's sweep of untouched ones.
    s->touchedMs = now;
    std::lock_guard lock(s->mutex);
    // Told of each post on PostgreSQL (and asked again after a quiet while, for a notice lost
    // with a connection), else asked at most every kRefreshMs.
    const bool due = listening_ ? s->notified || now - s->refreshedMs >= kQuietMs
                                : now - s->refreshedMs >= kRefreshMs;
    // Refreshes only when the watcher has read all held frames, the flight has not ended, there
    // was no local post in the last second (or nothing is held), and the schedule makes it due.
    if (from >= s->frames && !s->ended && (now - s->localMs > 1000 || s->posts.empty()) && due)
        Refresh(id, *s, now);
    w.ended = s->ended;
    // The post that holds `from`, and whole posts from it up to kWatchBytes.
    auto at = std::upper_bound(s->posts.begin(), s->posts.end(), std::make_pair(from, SIZE_MAX));
    // Nothing to send: a from at or past the held frames, or nothing held; the watcher is told
    // where the stream stands.
    if (at == s->posts.begin() || from >= s->frames) {
        w.from = w.to = s->frames;
        return w;
    }
    --at;
    w.from = at->first;
    const size_t begin = at->second;
    auto end = at + 1;
    // At least one post is always sent, so a post longer than kWatchBytes goes out whole.
    while (end != s->posts.end() && end->second - begin <= kWatchBytes)
        ++end;
    const size_t stop = end == s->posts.end() ? s->bytes.size() : end->second;
    // w.to is the first frame not sent; the watcher asks from there next.
    w.to = end == s->posts.end() ? s->frames : end->first;
    w.bytes = s->bytes.substr(begin, stop - begin);
    return w;
}

void LiveBoard::Mark(Entry& e) {
    std::vector<Entry> one{e};
    Mark(one);
    e = std::move(one[0]);
}

// Fills each entry's live fields from the flight that ranked it, in one query over all the ids;
// entries no flight ranked are left as they were.
void LiveBoard::Mark(std::vector<Entry>& entries) {
    if (entries.empty()) return;
    std::string in;
    std::vector<DbValue> ids;
    for (const Entry& e : entries) {
        in += in.empty() ? "?" : ", ?";
        ids.push_back(DbValue::Int(e.id));
    }
    const auto rows = store_.WithConnection([&](DbConnection& c) {
        return c.Exec("SELECT entry_id, id, flown_live, pauses, pause_ms FROM live_flights WHERE "
                      "entry_id IN (" +
                          in + ")",
                      ids);
    });
    for (const DbRow& r : rows)
        for (Entry& e : entries)
            if (e.id == Num(r[0])) {
                e.liveFlight = Num(r[1]);
                e.flownLive = Num(r[2]) != 0;
                e.livePauses = static_cast<int32_t>(Num(r[3]));
                e.livePauseMs = Num(r[4]);
            }
}

// Rebuilds the replay from every chunk and verifies it to record the stage and score reached so
// far. Busy or failed leaves scored_ms alone, so the flight stays first in line for the next turn;
// any other result writes scored_frames as the frames read, so it waits for more frames.
void LiveBoard::Progress(int64_t id) {
    const auto rows = store_.WithConnection([&](DbConnection& c) {
        return c.Exec("SELECT full_screen, difficulty, practice, frames FROM live_flights WHERE "
                      "id = ?",
                      {DbValue::Int(id)});
    });
    if (rows.empty()) return;
    live::Header h;
    h.fullScreen = Num(rows[0][0]) != 0;
    h.difficulty = static_cast<int32_t>(Num(rows[0][1]));
    h.practiceStage = static_cast<int32_t>(Num(rows[0][2]));
    const auto chunks = store_.WithConnection([&](DbConnection& c) { return Chunks(c, id, 0); });
    std::string stream;
    int64_t frames = 0;
    for (const live::Chunk& c : chunks) {
        stream += c.bytes;
        frames += c.frames;
    }
    std::string error;
    const auto file = live::ReplayOf(h, stream, error);
    int32_t stage = 0, score = 0;
    if (file && frames > 0) {
        const Verdict v = verifier_.Verify(*file, h.fullScreen, frames, h.practiceStage);
        if (v.kind == Verdict::kBusy || v.kind == Verdict::kFailed) return;
        if (v.kind == Verdict::kVerified && !v.entry.stages.empty()) {
            stage = v.entry.stages.back().stage;
            score = v.entry.finalScore;
        }
    }
    store_.WithConnection([&](DbConnection& c) {
        return c.Exec("UPDATE live_flights SET stage = ?, score = ?, scored_frames = ?, scored_ms "
                      "= ? WHERE id = ?",
                      {DbValue::Int(stage), DbValue::Int(score), DbValue::Int(frames),
                       DbValue::Int(NowMs()), DbValue::Int(id)});
    });
}

// Every 250 ms until stopped: finishes silent flights and stale rankings, re-scores flights
// behind, and sweeps streams. An exception ends that turn only; it is logged and the loop goes on.
void LiveBoard::Follow() {
    for (;;) {
        {
            std::unique_lock lock(stopMutex_);
            if (stopped_.wait_for(lock, std::chrono::milliseconds(250),
                                  [this] { return stopping_; }))
                return;
        }
        try {
            const int64_t now = NowMs();
            const auto silent = store_.WithConnection([&](DbConnection& c) {
                return c.Exec(
                    "SELECT id FROM live_flights WHERE (state = 'flying' AND last_ms < ?) "
                    "OR (state = 'ending' AND last_ms < ?)",
                    {DbValue::Int(now - limits_.silenceMs), DbValue::Int(now - kRankingMs)});
            });
            // A throwing Finish ends the turn here; the remaining flights are found again next
            // turn.
            for (const DbRow& r : silent)
                Finish(Num(r[0]), "silent");
            // The flights whose stage and score are oldest, once they are progressMs old, for a
            // fifth of a second at most in each turn (the rest waits for the next).
            const auto behind = store_.WithConnection([&](DbConnection& c) {
                return c.Exec("SELECT id FROM live_flights WHERE state = 'flying' AND frames > "
                              "scored_frames AND scored_ms < ? ORDER BY scored_ms LIMIT 64",
                              {DbValue::Int(now - limits_.progressMs)});
            });
            for (const DbRow& r : behind) {
                Progress(Num(r[0]));
                // Stops once the turn has run 200 ms; the others are oldest next time.
                if (NowMs() - now > 200) break;
            }
            // Streams nobody reads or posts to leave memory.
            std::lock_guard lock(mutex_);
            for (auto it = streams_.begin(); it != streams_.end();) {
                const bool gone = now - it->second->touchedMs > kUntouchedMs;
                // The dropped stream's watchers come off the count, so watching_ stays the sum
                // over held streams.
                if (gone) watching_ -= static_cast<int>(it->second->watchers.size());
                it = gone ? streams_.erase(it) : std::next(it);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kv_board: live flights: %s\n", e.what());
        }
    }
}

} // namespace board
