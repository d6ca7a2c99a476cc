/*
 * Keeps the board's player names, moderation and upload pacing on top of the Store, with each
 * method borrowing a connection through store_.WithConnection. Each host moderation change runs in
 * one DbTransaction together with its moderation_log row, and is committed only when every step
 * succeeds. Names are matched by NameKey, so look-alike spellings share one names row holding the
 * first spelling, a hash of the player key, a ban reason and a contact. CheckName reports whether
 * an upload may use a name and whether the name is new; TakeName claims a new name and returns its
 * key, and ReleaseName drops a claimed name that has no entries. RetryAfter paces uploads in
 * memory under capsMutex_.
 */
#include "kv_board/community.h"

#include "kv_board/community_schema.h"

#include "kv_board/names.h"
#include "kv_board/near_copies.h"
#include "kv_board/replay_blob.h"

#include "records/replay.h"

#include <algorithm>
#include <ctime>

namespace board {

namespace {

// A NULL cell reads as 0; a non-numeric cell makes std::stoll throw.
int64_t Number(const std::optional<std::string>& cell) {
    return cell ? std::stoll(*cell) : 0;
}

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// The holder of a name: its spelling, key hash ("" none), ban ("" none).
struct Holder {
    // banned holds the ban's reason, so a ban is recognized by a nonempty string; contact is ""
    // when unset.
    std::string name, keyHash, banned, contact;
};

// The lookup uses the normalized key, so any look-alike spelling finds the same row; a key with no
// row gives nullopt.
std::optional<Holder> HolderOf(DbConnection& c, const std::string& nameKey) {
    const auto rows = c.Exec("SELECT name, key_hash, banned, contact FROM names WHERE name_key = ?",
                             {DbValue::Text(nameKey)});
    if (rows.empty()) return std::nullopt;
    return Holder{rows[0][0].value_or(""), rows[0][1].value_or(""), rows[0][2].value_or(""),
                  rows[0][3].value_or("")};
}

const char kLostKey[] = "if it is yours and you lost its key, ask the board's host for a new one "
                        "(kv_board admin reset-key)";

} // namespace

// The checks run in a fixed order and the first failure wins: an unreadable name (400), then a
// live address ban, the holder's ban, a missing stored key, a missing sent key and a wrong key
// (all 403). A name nobody holds comes back with isNew set. Otherwise claim.name becomes the
// stored spelling, so new entries take the first holder's spelling. When every check passes,
// status and message keep NameClaim's defaults.
NameClaim Community::CheckName(const std::string& name, const std::string& key,
                               const std::string& address) {
    NameClaim claim;
    claim.name = name;
    claim.nameKey = NameKey(name);
    if (claim.nameKey.empty()) {
        claim.status = 400;
        claim.message = "the name cannot be read as Unicode";
        return claim;
    }
    return store_.WithConnection([&](DbConnection& c) {
        // Only bans whose until_at is still ahead count; expired rows stay in the table and simply
        // stop matching.
        const auto ban = c.Exec("SELECT until_at, reason FROM address_bans WHERE address = ? AND "
                                "until_at > ?",
                                {DbValue::Text(address), DbValue::Int(Now())});
        if (!ban.empty()) {
            claim.status = 403;
            claim.message = "uploads from your address are barred by the host until " +
                            std::to_string(Number(ban[0][0])) +
                            " (Unix time): " + ban[0][1].value_or("");
            return claim;
        }
        const auto holder = HolderOf(c, claim.nameKey);
        if (!holder) {
            claim.isNew = true;
            return claim;
        }
        claim.name = holder->name;
        if (!holder->banned.empty()) {
            claim.status = 403;
            claim.message =
                "the name " + holder->name + " is banned by the host: " + holder->banned;
        } else if (holder->keyHash.empty()) {
            claim.status = 403;
            claim.message = "the name " + holder->name +
                            " has entries from before player keys and no key yet: new entries "
                            "under it wait until the board's host hands out its key";
        } else if (key.empty()) {
            claim.status = 403;
            claim.message = "the name " + holder->name +
                            " is taken: send its player key (the form field key, given with its "
                            "first entry); " +
                            kLostKey;
        } else if (!PlayerKeyMatches(key, holder->keyHash)) {
            claim.status = 403;
            claim.message = "this is not the player key of " + holder->name + "; " + kLostKey;
        }
        return claim;
    });
}

// A fresh key is made and hashed on each call, and only the hash is stored, so the returned key is
// the sole copy. The insert returns a row only when it created one: if another upload claimed the
// same name key first, ON CONFLICT leaves that row alone and the result is nullopt.
std::optional<std::string> Community::TakeName(const NameClaim& claim) {
    const std::string key = NewPlayerKey();
    const std::string hash = HashPlayerKey(key);
    const bool taken = store_.WithConnection([&](DbConnection& c) {
        return !c.Exec("INSERT INTO names (name_key, name, key_hash, created_at) VALUES (?, ?, ?, "
                       "?) ON CONFLICT DO NOTHING RETURNING name_key",
                       {DbValue::Text(claim.nameKey), DbValue::Text(claim.name),
                        DbValue::Text(hash), DbValue::Int(Now())})
                    .empty();
    });
    if (!taken) return std::nullopt;
    return key;
}

// The names row is dropped only while no entry carries the claim's exact spelling, so a claim
// whose first entry was already stored keeps its name.
void Community::ReleaseName(const NameClaim& claim) {
    store_.WithConnection([&](DbConnection& c) {
        c.Exec("DELETE FROM names WHERE name_key = ? AND NOT EXISTS (SELECT 1 FROM entries WHERE "
               "name = ?)",
               {DbValue::Text(claim.nameKey), DbValue::Text(claim.name)});
        return 0;
    });
}

// Applies sliding-window limits per name key and per address, kept in one map whose keys are
// prefixed "name " or "address ". Each deque holds upload times oldest first; times a full window
// old are dropped, and a full deque yields the seconds until its oldest time leaves. For example,
// with a 60 s window, a cap of 3 and uploads at 0, 10 and 20 s, a request at 30 s waits ceil(0 +
// 60 - 30) = 30 seconds. A cap of zero or less turns that check off.
int Community::RetryAfter(const std::string& nameKey, const std::string& address) {
    const auto now = std::chrono::steady_clock::now();
    const auto window = std::chrono::seconds(caps_.windowSeconds);
    std::lock_guard lock(capsMutex_);
    // Whole windows past are forgotten, so the map holds only the recent uploaders.
    if (uploads_.size() > 10000)
        std::erase_if(uploads_, [&](const auto& kv) {
            return kv.second.empty() || now - kv.second.back() >= window;
        });
    int wait = 0;
    const auto check = [&](const std::string& who, int cap) {
        if (cap <= 0) return;
        auto& times = uploads_[who];
        while (!times.empty() && now - times.front() >= window)
            times.pop_front();
        if (static_cast<int>(times.size()) >= cap)
            wait = std::max(
                wait,
                static_cast<int>(
                    std::chrono::ceil<std::chrono::seconds>(times.front() + window - now).count()));
    };
    check("name " + nameKey, caps_.perName);
    check("address " + address, caps_.perAddress);
    // Both checks run before either time is recorded, so a refused upload counts against neither
    // cap. Any refusal returns at least 1.
    if (wait > 0) return std::max(wait, 1);
    if (caps_.perName > 0) uploads_["name " + nameKey].push_back(now);
    if (caps_.perAddress > 0) uploads_["address " + address].push_back(now);
    return 0;
}

// Stores the seed key on the entry; NearCopyOf finds other entries through this same column.
void Community::Keep(int64_t entryId, const std::string& seedKey) {
    store_.WithConnection([&](DbConnection& c) {
        c.Exec("UPDATE entries SET seeds = ? WHERE id = ?",
               {DbValue::Text(seedKey), DbValue::Int(entryId)});
        return 0;
    });
}

// Walks the entries that share the seed key in id order, 200 rows per query, decompressing each
// stored replay. It returns the id of the first one whose DifferingShare against file is at most
// share, or 0 when none matches or there is no seed key. Each page resumes after the last id seen,
// so no entry is read twice, and replays that fail to decompress are skipped.
int64_t Community::NearCopyOf(const std::string& file, const Entry& e, const std::string& seedKey,
                              double share) {
    if (seedKey.empty()) return 0;
    // With no share allowed, the trail finds every copy but of the entries known by their
    // inputs only: the same inputs are the same play.
    const std::string only = share > 0 ? "" : " AND e.inputs_only = 1";
    for (int64_t after = 0;;) {
        const auto rows = store_.WithConnection([&](DbConnection& c) {
            return c.Exec("SELECT e.id, r.data FROM entries e JOIN replays r ON r.sha256 = "
                          "e.sha256 WHERE e.seeds = ? AND e.id > ?" +
                              only + " ORDER BY e.id LIMIT 200",
                          {DbValue::Text(seedKey), DbValue::Int(after)});
        });
        if (rows.empty()) return 0;
        for (const DbRow& r : rows) {
            after = Number(r[0]);
            const auto otherFile = Decompress(r[1].value_or(""), kReplayFileSize);
            if (otherFile && DifferingShare(file, e, *otherFile) <= share) return after;
        }
    }
}

// Returns nullopt both for a missing entry and for a shown one (hidden = 0). Otherwise it returns
// the kind, 1 as set by Hide or 2 as set by DeleteOwn, together with its reason.
std::optional<HiddenState> Community::Hidden(int64_t entryId) {
    return store_.WithConnection([&](DbConnection& c) -> std::optional<HiddenState> {
        const auto rows = c.Exec("SELECT hidden, hidden_reason FROM entries WHERE id = ?",
                                 {DbValue::Int(entryId)});
        if (rows.empty() || Number(rows[0][0]) == 0) return std::nullopt;
        return HiddenState{static_cast<int>(Number(rows[0][0])), rows[0][1].value_or("")};
    });
}

// Runs on the caller's connection, so inside a caller's transaction the log row commits or rolls
// back together with the change it records.
void Community::Record(DbConnection& c, const std::string& actor, const std::string& action,
                       const std::string& target, const std::string& reason) {
    c.Exec("INSERT INTO moderation_log (at, actor, action, target, reason) VALUES (?, ?, ?, ?, ?)",
           {DbValue::Int(Now()), DbValue::Text(actor), DbValue::Text(action), DbValue::Text(target),
            DbValue::Text(reason)});
}

namespace {

// Sets an entry's visibility and computes its board again, in one transaction.
std::string SetHidden(DbConnection& c, int64_t id, int kind, const std::string& reason,
                      std::string& name) {
    const auto rows = c.Exec("SELECT name, difficulty, practice_stage, hidden FROM entries WHERE "
                             "id = ?",
                             {DbValue::Int(id)});
    if (rows.empty()) return "no entry " + std::to_string(id);
    name = rows[0][0].value_or("");
    // A player's deletion is final for the host: neither hide nor show may change kind 2, while a
    // repeated delete is let through.
    if (Number(rows[0][3]) == 2 && kind != 2)
        return "entry " + std::to_string(id) + " was deleted by its player";
    c.Exec("UPDATE entries SET hidden = ?, hidden_reason = ? WHERE id = ?",
           {DbValue::Int(kind), DbValue::Text(reason), DbValue::Int(id)});
    // The entry's category and name pick the single board that is recomputed, so its ranks and
    // records drop or regain this entry.
    RecomputeBoard(c,
                   Category{static_cast<int32_t>(Number(rows[0][1])),
                            static_cast<int32_t>(Number(rows[0][2]))},
                   name);
    return "";
}

} // namespace

// Sets kind 1 with the host's reason. An error from SetHidden returns before Commit, so neither
// the change nor the log row is committed.
std::string Community::Hide(int64_t id, const std::string& reason, const std::string& actor) {
    if (reason.empty()) return "give the reason the entry's page will show (--reason TEXT)";
    return store_.WithConnection([&](DbConnection& c) {
        DbTransaction t(c);
        std::string name;
        if (std::string why = SetHidden(c, id, 1, reason, name); !why.empty()) return why;
        Record(c, actor, "hide", "entry " + std::to_string(id) + " by " + name, reason);
        t.Commit();
        return std::string();
    });
}

// Sets kind 0 with an empty reason, so the entry's page no longer carries the host's text.
std::string Community::Show(int64_t id, const std::string& actor) {
    return store_.WithConnection([&](DbConnection& c) {
        DbTransaction t(c);
        std::string name;
        if (std::string why = SetHidden(c, id, 0, "", name); !why.empty()) return why;
        Record(c, actor, "show", "entry " + std::to_string(id) + " by " + name, "");
        t.Commit();
        return std::string();
    });
}

// The key must match the hash held for the entry's name key; a name with no key, or with no names
// row, is refused the same way as a wrong key. The log names the player, not the host, as the
// actor.
std::string Community::DeleteOwn(int64_t id, const std::string& key) {
    return store_.WithConnection([&](DbConnection& c) {
        DbTransaction t(c);
        const auto rows =
            c.Exec("SELECT name, hidden FROM entries WHERE id = ?", {DbValue::Int(id)});
        if (rows.empty()) return "no entry " + std::to_string(id);
        const std::string name = rows[0][0].value_or("");
        const auto holder = HolderOf(c, NameKey(name));
        if (!holder || holder->keyHash.empty() || !PlayerKeyMatches(key, holder->keyHash))
            return "this is not the player key of " + name + "; " + kLostKey;
        std::string ignored;
        if (std::string why = SetHidden(c, id, 2, "deleted by its player", ignored); !why.empty())
            return why;
        Record(c, name, "delete", "entry " + std::to_string(id) + " by " + name,
               "deleted by its player");
        t.Commit();
        return std::string();
    });
}

std::string Community::Rename(const std::string& from, const std::string& to,
                              const std::string& actor) {
    // Both names must normalize. A new spelling of the same key is allowed and changes only how
    // the name is written, while a key held by another row is refused.
    const std::string fromKey = NameKey(from), toKey = NameKey(to);
    if (fromKey.empty() || toKey.empty()) return "a name cannot be read as Unicode";
    return store_.WithConnection([&](DbConnection& c) {
        DbTransaction t(c);
        const auto holder = HolderOf(c, fromKey);
        if (!holder) return "nobody holds the name " + from;
        if (toKey != fromKey && HolderOf(c, toKey))
            return "the name " + to + " is held by another player";
        // Every spelling of the name's entries takes the new one.
        const auto spellings = c.Exec("SELECT DISTINCT name FROM entries");
        for (const DbRow& r : spellings) {
            const std::string spelling = r[0].value_or("");
            if (NameKey(spelling) != fromKey) continue;
            c.Exec("UPDATE entries SET name = ? WHERE name = ?",
                   {DbValue::Text(to), DbValue::Text(spelling)});
            const auto boards = c.Exec("SELECT difficulty, practice_stage FROM bests WHERE "
                                       "name = ?",
                                       {DbValue::Text(spelling)});
            // The old spelling's best rows are deleted and each of its boards is recomputed under
            // the new name, so no board keeps a row for the old spelling.
            c.Exec("DELETE FROM bests WHERE name = ?", {DbValue::Text(spelling)});
            for (const DbRow& b : boards)
                RecomputeBoard(c,
                               Category{static_cast<int32_t>(Number(b[0])),
                                        static_cast<int32_t>(Number(b[1]))},
                               to);
        }
        // The names row moves to the new key last and keeps its key hash, ban and contact.
        c.Exec("UPDATE names SET name_key = ?, name = ? WHERE name_key = ?",
               {DbValue::Text(toKey), DbValue::Text(to), DbValue::Text(fromKey)});
        Record(c, actor, "rename", holder->name + " to " + to, "");
        t.Commit();
        return std::string();
    });
}

std::string Community::BanName(const std::string& name, const std::string& reason,
                               const std::string& actor) {
    const std::string key = NameKey(name);
    if (key.empty()) return "the name cannot be read as Unicode";
    if (reason.empty()) return "give the reason (--reason TEXT)";
    return store_.WithConnection([&](DbConnection& c) {
        DbTransaction t(c);
        // A name nobody holds yet gets a names row with no key hash, so the ban also stops its
        // first upload; an existing row keeps its spelling and key. The new reason replaces any
        // earlier one.
        c.Exec("INSERT INTO names (name_key, name, created_at) VALUES (?, ?, ?) ON CONFLICT DO "
               "NOTHING",
               {DbValue::Text(key), DbValue::Text(name), DbValue::Int(Now())});
        c.Exec("UPDATE names SET banned = ? WHERE name_key = ?",
               {DbValue::Text(reason), DbValue::Text(key)});
        Record(c, actor, "ban name", name, reason);
        t.Commit();
        return std::string();
    });
}

// Clears the ban but keeps the row, so a name created only by BanName stays held with no key, and
// CheckName refuses it until its key is reset.
std::string Community::UnbanName(const std::string& name, const std::string& actor) {
    const std::string key = NameKey(name);
    return store_.WithConnection([&](DbConnection& c) {
        DbTransaction t(c);
        if (!HolderOf(c, key)) return "nobody holds the name " + name;
        c.Exec("UPDATE names SET banned = NULL WHERE name_key = ?", {DbValue::Text(key)});
        Record(c, actor, "unban name", name, "");
        t.Commit();
        return std::string();
    });
}

std::string Community::BanAddress(const std::string& address, int64_t seconds,
                                  const std::string& reason, const std::string& actor) {
    if (address.empty() || seconds <= 0) return "give an address and a time";
    return store_.WithConnection([&](DbConnection& c) {
        DbTransaction t(c);
        // Any earlier ban of the address is replaced, so the new duration counts from now, even
        // when it is shorter than the old one.
        c.Exec("DELETE FROM address_bans WHERE address = ?", {DbValue::Text(address)});
        c.Exec("INSERT INTO address_bans (address, until_at, reason) VALUES (?, ?, ?)",
               {DbValue::Text(address), DbValue::Int(Now() + seconds), DbValue::Text(reason)});
        // The log is public: it names the time, not the address.
        Record(c, actor, "ban address", "an address for " + std::to_string(seconds) + " s", reason);
        t.Commit();
        return std::string();
    });
}

std::string Community::ResetKey(const std::string& name, const std::string& actor,
                                std::string& key) {
    // The key is made before the lookup and is written into the caller's string even when the name
    // is unknown. Only its hash is stored, and it replaces the old one, so the old key stops
    // matching.
    const std::string nameKey = NameKey(name);
    if (nameKey.empty()) return "the name cannot be read as Unicode";
    key = NewPlayerKey();
    const std::string hash = HashPlayerKey(key);
    return store_.WithConnection([&](DbConnection& c) {
        DbTransaction t(c);
        const auto holder = HolderOf(c, nameKey);
        if (!holder) return "nobody holds the name " + name;
        c.Exec("UPDATE names SET key_hash = ? WHERE name_key = ?",
               {DbValue::Text(hash), DbValue::Text(nameKey)});
        Record(c, actor, "reset key", holder->name, "");
        t.Commit();
        return std::string();
    });
}

std::string Community::SetContact(const std::string& name, const std::string& key,
                                  const std::string& contact) {
    // Contacts over 500 bytes are refused before any query. Like DeleteOwn, this needs the
    // player's key, but it writes no log row and runs without a transaction.
    if (contact.size() > 500) return "the contact is longer than 500 bytes";
    return store_.WithConnection([&](DbConnection& c) {
        const auto holder = HolderOf(c, NameKey(name));
        if (!holder || holder->keyHash.empty() || !PlayerKeyMatches(key, holder->keyHash))
            return "this is not the player key of " + name + "; " + kLostKey;
        c.Exec("UPDATE names SET contact = ? WHERE name_key = ?",
               {DbValue::Text(contact), DbValue::Text(NameKey(name))});
        return std::string();
    });
}

std::optional<std::vector<std::string>> Community::NameFacts(const std::string& name) {
    return store_.WithConnection([&](DbConnection& c) -> std::optional<std::vector<std::string>> {
        const auto holder = HolderOf(c, NameKey(name));
        if (!holder) return std::nullopt;
        // Four strings in a fixed order: the stored spelling, "yes" or "no" for a key hash, the
        // contact, and the ban reason ("" when not banned).
        return std::vector<std::string>{holder->name, holder->keyHash.empty() ? "no" : "yes",
                                        holder->contact, holder->banned};
    });
}

std::vector<ModerationAction> Community::Log(int64_t offset, int64_t limit) {
    return store_.WithConnection([&](DbConnection& c) {
        // Rows come newest first by id, and offset skips that many of the newest, so offset 20
        // with limit 20 gives the second page.
        const auto rows = c.Exec("SELECT id, at, actor, action, target, reason FROM "
                                 "moderation_log ORDER BY id DESC LIMIT ? OFFSET ?",
                                 {DbValue::Int(limit), DbValue::Int(offset)});
        std::vector<ModerationAction> out;
        for (const DbRow& r : rows)
            out.push_back({Number(r[0]), Number(r[1]), r[2].value_or(""), r[3].value_or(""),
                           r[4].value_or(""), r[5].value_or("")});
        return out;
    });
}

} // namespace board
