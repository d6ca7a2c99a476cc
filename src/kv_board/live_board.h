#pragma once
// The live flights of a board: their frames taken in order and kept in the database as they are
// acknowledged (a restart loses none), relayed to watchers, followed by the game's own rules for
// their stage and score, and ranked when they end by the same re-play as an upload, marked
// "flown live" when the stream kept the rule of live_flight.h. Every process on one database
// sees every flight: the database is the truth, each process keeps a copy of the streams its
// watchers ask for.
#include "kv_board/live_flight.h"
#include "kv_board/store.h"
#include "kv_board/verifier.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace board {

struct LiveLimits {
    live::Pace pace;
    int perAddress = 4;           // flights in the air from one client address
    int perName = 1;              // flights in the air under one name
    int watchersPerFlight = 1000; // watchers of one flight...
    int watchers = 20000;         // ...and of all (a watcher unseen for 10 s is let go)
    int64_t silenceMs = 30000;    // a flight with no frame for this long is ended and ranked
    int64_t aheadMs = 5000;       // frames further ahead of the pace are refused (429)
    int32_t chunkFrames = 4000;   // frames in one post at most (100 s of play)
    int64_t progressMs = 2000;    // a flight's stage and score are played again this often
};

class LiveBoard {
  public:
    // With `postgresUrl` (the board's PostgreSQL) every process hears of each post at once
    // (LISTEN/NOTIFY) and reads it from the database then; without, a process reads what others
    // took at most every 200 ms a flight that its watchers wait on.
    LiveBoard(Store& store, Verifier& verifier, LiveLimits limits,
              const std::string& postgresUrl = "");
    ~LiveBoard();
    LiveBoard(const LiveBoard&) = delete;
    LiveBoard& operator=(const LiveBoard&) = delete;

    struct Reply {
        int status = 200;
        nlohmann::json body;
        int retryAfter = 0; // seconds, when the client is to come back
    };
    // A new flight: 201 with its `id` and `token` (which its posts carry).
    Reply Create(std::string name, const live::Header& header, const std::string& address);
    // Frames from frame `from`: 200 with `frames` acknowledged in all, 409 when `from` is not the
    // next frame (nothing kept), 429 ahead of the pace.
    Reply Append(int64_t id, const std::string& token, int64_t from, const std::string& bytes);
    // The flier's end: ranks it (201 and the entry), or the outcome of an end before.
    Reply End(int64_t id, const std::string& token);
    // The flights in the air.
    nlohmann::json List();
    // One flight, in the air or ended.
    std::optional<nlohmann::json> Info(int64_t id);

    // A watcher's read: the stream from the post that holds frame `from` on.
    struct Watch {
        int status = 200;
        std::string error;
        std::string bytes;
        int64_t from = 0, to = 0; // the frames the bytes hold
        bool ended = false;
    };
    Watch Frames(int64_t id, int64_t from, const std::string& watcher);

    // An entry's live flight, if it was one: `flownLive` and its pauses.
    void Mark(Entry& entry);
    void Mark(std::vector<Entry>& entries);
    // Called after a flight's entry was added (the boards' pages are then out of date).
    void OnRanked(std::function<void()> f) { onRanked_ = std::move(f); }
    const LiveLimits& Limits() const { return limits_; }

  private:
    struct Stream {
        std::mutex mutex;
        std::string bytes;
        std::vector<std::pair<int64_t, size_t>> posts; // each post's first frame and byte
        int64_t frames = 0;
        bool ended = false;
        int64_t refreshedMs = 0, localMs = 0;
        // A post or a watcher's read; untouched a minute, the stream is let go.
        std::atomic<int64_t> touchedMs{0};
        std::atomic<bool> notified{true};        // a post this process has not read may be there
        std::map<std::string, int64_t> watchers; // by key, last seen; under LiveBoard::mutex_
    };
    std::shared_ptr<Stream> StreamOf(int64_t id, bool create);
    void Refresh(int64_t id, Stream& s, int64_t now);
    Reply Finish(int64_t id, const std::string& how);
    void Follow(); // the thread: silent flights ended, stages and scores played
    void Listen(); // the thread on PostgreSQL: the posts other processes took, as they come
    void Progress(int64_t id);
    std::vector<live::Chunk> Chunks(DbConnection& c, int64_t id, int64_t from);

    Store& store_;
    Verifier& verifier_;
    LiveLimits limits_;
    std::function<void()> onRanked_;
    // The streams and their watchers. Never taken while a stream's own mutex is held.
    std::mutex mutex_;
    std::map<int64_t, std::shared_ptr<Stream>> streams_;
    int watching_ = 0;
    std::mutex stopMutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread follower_;
    std::string postgresUrl_;
    std::atomic<bool> listening_{false}, stopListening_{false};
    std::thread listener_;
};

} // namespace board
