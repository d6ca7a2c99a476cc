#pragma once
// What a community needs of its board beyond the entries: names that belong to their players
// (a player key each), a host who moderates (hidden entries, renamed players, banned names and
// addresses, reset keys, each action in a public log), and caps on uploads. Kept in the board's
// own database, beside the entries, with a schema version of its own, so that every kv_board
// process on the database and `kv_board admin` see the same at once.
#include "kv_board/database.h"
#include "kv_board/entry.h"
#include "kv_board/store.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace board {

// A name as an upload asks for it.
struct NameClaim {
    int status = 0;      // 0: it may go on; else the HTTP status of the refusal
    std::string message; // why not
    std::string name;    // the name the entry takes: the holder's spelling of a name taken
    std::string nameKey; // NameKey of it
    bool isNew = false;  // nobody holds it yet: the entry's answer gives its key
};

struct ModerationAction {
    int64_t id = 0;
    int64_t at = 0; // Unix seconds
    std::string actor, action, target, reason;
};

struct HiddenState {
    int kind = 0; // 1 hidden by the host, 2 deleted by its player
    std::string reason;
};

struct UploadCaps {
    int perName = 30;     // uploads under one name in a window; 0: no cap
    int perAddress = 120; // from one client address in a window; 0: no cap
    int windowSeconds = 600;
};

// How near a copy may come: a play whose inputs differ from another's on the same seeds in at
// most this share of its frames is refused as its copy (0: only the same play is). Independent
// runs on the same seeds differ in most of their frames (the golden replays: 53 % to 85 %).
inline constexpr double kDefaultNearCopyShare = 0.05;

// What the host sets of the community's rules (kv_board serve's options).
struct CommunityOptions {
    UploadCaps caps;
    double nearCopyShare = kDefaultNearCopyShare;
    std::string hostKey; // the host pages' key (--host-key-file); "" leaves them off
};

class Community {
  public:
    Community(Store& store, UploadCaps caps = {}) : store_(store), caps_(caps) {}

    // Whether an upload under `name` with `key` ("" none) from `address` may go on: 403 for a name
    // held by another key, one from before keys, a banned name or address.
    NameClaim CheckName(const std::string& name, const std::string& key,
                        const std::string& address);
    // Takes a name nobody holds for the upload's entry: its new key, or nullopt when another
    // upload took it meanwhile.
    std::optional<std::string> TakeName(const NameClaim& claim);
    // Lets go of a name taken for an entry that was not added after all.
    void ReleaseName(const NameClaim& claim);
    // The seconds to wait before another upload under this name or from this address; 0: it may
    // go on now (and is counted).
    int RetryAfter(const std::string& nameKey, const std::string& address);
    // Keeps the seed key of a new entry, for the near copies that come after it.
    void Keep(int64_t entryId, const std::string& seedKey);
    // The entry whose play `e` (of `file`) differs from in at most `share` of its frames, on the
    // same seeds; 0 when none does.
    int64_t NearCopyOf(const std::string& file, const Entry& e, const std::string& seedKey,
                       double share);

    std::optional<HiddenState> Hidden(int64_t entryId);
    // Each returns "" when done, else why not.
    std::string Hide(int64_t entryId, const std::string& reason, const std::string& actor);
    std::string Show(int64_t entryId, const std::string& actor);
    // The player's own deletion, with the name's key.
    std::string DeleteOwn(int64_t entryId, const std::string& key);
    std::string Rename(const std::string& from, const std::string& to, const std::string& actor);
    std::string BanName(const std::string& name, const std::string& reason,
                        const std::string& actor);
    std::string UnbanName(const std::string& name, const std::string& actor);
    std::string BanAddress(const std::string& address, int64_t seconds, const std::string& reason,
                           const std::string& actor);
    // A new key for the name (a lost key, or a name from before keys): the old one stops working.
    // Sets `key`; returns "" or why not.
    std::string ResetKey(const std::string& name, const std::string& actor, std::string& key);
    // The player's contact text, for the host to check a reset against (with the key).
    std::string SetContact(const std::string& name, const std::string& key,
                           const std::string& contact);
    // The host's view of a name: its holder's spelling, whether it has a key, its contact, ban.
    std::optional<std::vector<std::string>> NameFacts(const std::string& name);
    std::vector<ModerationAction> Log(int64_t offset, int64_t limit);

  private:
    void Record(DbConnection& c, const std::string& actor, const std::string& action,
                const std::string& target, const std::string& reason);
    Store& store_;
    UploadCaps caps_;
    std::mutex capsMutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> uploads_;
};

} // namespace board
