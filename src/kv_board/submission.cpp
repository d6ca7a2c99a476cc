#include "kv_board/submission.h"

#include "kv_board/community_pages.h"
#include "kv_board/entry_json.h"
#include "kv_board/near_copies.h"
#include "kv_board/pages.h"
#include "kv_board/replay_blob.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace board {

namespace {

Answer ErrorAnswer(bool html, int status, const std::string& message) {
    Answer a;
    a.status = status;
    if (html) {
        a.contentType = "text/html; charset=utf-8";
        a.body = ErrorPage(status, message);
    } else {
        a.contentType = "application/json";
        a.body = nlohmann::json{{"error", message}}.dump();
    }
    return a;
}

// The entry there already: the same file, or the same play in another file (a copy).
Answer AlreadyThere(bool html, const Entry& there, bool samePlay) {
    const std::string message = samePlay ? "this play is on the board already: a copy of entry " +
                                               std::to_string(there.id) + " by " + there.name
                                         : "this replay is on the board already: entry " +
                                               std::to_string(there.id) + " by " + there.name;
    Answer a;
    a.status = 409;
    a.headers.push_back({"Location", "/replays/" + std::to_string(there.id)});
    if (html) {
        a.contentType = "text/html; charset=utf-8";
        a.body = CopyPage(there, samePlay);
        return a;
    }
    nlohmann::json j = nlohmann::json::parse(EntryJson(there, false));
    j["error"] = message;
    j["copy_of"] = there.id;
    a.contentType = "application/json";
    a.body = j.dump();
    return a;
}

// The database could not be asked or could not keep the entry (restarting, away, slow, a full
// disk, read-only): the play may be good, and is to be sent again later.
Answer CannotKeep(bool html, const DbError& error) {
    Answer a = ErrorAnswer(html, 503,
                           std::string("the board cannot keep entries just now (") + error.what() +
                               "): send it again later");
    a.headers.push_back({"Retry-After", dynamic_cast<const DbTimeout*>(&error) ? "5" : "60"});
    return a;
}

} // namespace

Answer TakeSubmission(Store& store, Community& community, Verifier& verifier, const Upload& u,
                      bool html, double nearCopyShare) {
    const std::string sha = Sha256Hex(u.file);
    NameClaim claim;
    try {
        if (auto existing = store.FindBySha(sha)) return AlreadyThere(html, *existing, false);
        // The name before the play: a name held by another is refused before a worker is used.
        claim = community.CheckName(u.name, u.key, u.address);
    } catch (const DbError& error) {
        return CannotKeep(html, error);
    }
    if (claim.status != 0) return ErrorAnswer(html, claim.status, claim.message);
    if (const int wait = community.RetryAfter(claim.nameKey, u.address); wait > 0) {
        Answer a = ErrorAnswer(html, 429,
                               "too many uploads under this name or from this address: send it "
                               "again in " +
                                   std::to_string(wait) + " s");
        a.headers.push_back({"Retry-After", std::to_string(wait)});
        return a;
    }
    Verdict v = verifier.Verify(u.file, u.fullScreen);
    if (v.kind == Verdict::kBusy || v.kind == Verdict::kFailed) {
        Answer a = ErrorAnswer(html, 503, v.message);
        a.headers.push_back({"Retry-After", v.kind == Verdict::kBusy ? "5" : "1"});
        return a;
    }
    if (v.kind == Verdict::kRefused) {
        // Kept, so that the player can show anyone why: the answer names its address.
        Refusal kept{0, u.name, 422, v.message, sha, static_cast<int64_t>(std::time(nullptr))};
        try {
            kept.id = store.Refuse(kept);
        } catch (const DbError&) {
            // The refusal is answered all the same, only not kept.
        }
        const std::string url = "/refusals/" + std::to_string(kept.id);
        Answer a = ErrorAnswer(html, 422, v.message);
        if (kept.id == 0) return a;
        a.headers.push_back({"Location", url});
        if (html) {
            a.status = 303;
            a.body.clear();
        } else {
            a.body = nlohmann::json{{"error", v.message}, {"refusal_url", url}}.dump();
        }
        return a;
    }
    Entry e = std::move(v.entry);
    e.name = claim.name;
    e.sha256 = sha;
    e.play = TrailIdentity(u.file, e, v.trail);
    e.submittedAt = static_cast<int64_t>(std::time(nullptr));
    const std::string seeds = SeedKey(u.file, e);
    const std::string packed = Compress(u.file);
    if (packed.empty() || e.play.empty())
        return ErrorAnswer(html, 500, "the file could not be kept");
    Store::Added added;
    std::optional<std::string> key;
    try {
        // A near copy: the same seeds, the inputs of a few frames changed.
        if (const int64_t of = community.NearCopyOf(u.file, e, seeds, nearCopyShare); of != 0) {
            if (auto there = store.Get(of)) return AlreadyThere(html, *there, true);
        }
        if (claim.isNew) {
            key = community.TakeName(claim);
            if (!key)
                return ErrorAnswer(html, 403,
                                   "the name " + u.name +
                                       " was taken a moment ago by another player: send its "
                                       "player key, or choose another name");
        }
        // The answer goes out only once the entry is committed.
        added = store.Add(e, packed);
        if (added == Store::Added::kNew) community.Keep(e.id, seeds);
    } catch (const DbError& error) {
        if (key) community.ReleaseName(claim);
        return CannotKeep(html, error);
    }
    if (added != Store::Added::kNew) {
        if (key) community.ReleaseName(claim);
        return AlreadyThere(html, e, added == Store::Added::kSamePlay);
    }
    Answer a;
    a.added = true;
    a.headers.push_back({"Location", "/replays/" + std::to_string(e.id)});
    if (html) {
        // The page's form shows the new key once, on a page of its own, before the entry.
        if (key) {
            a.status = 201;
            a.contentType = "text/html; charset=utf-8";
            a.body = NewKeyPage(e, *key);
            a.headers.push_back({"Cache-Control", "no-store"});
        } else {
            a.status = 303;
        }
        return a;
    }
    a.status = 201;
    a.contentType = "application/json";
    if (key) {
        nlohmann::json j = nlohmann::json::parse(EntryJson(e, false));
        j["player_key"] = *key;
        a.body = j.dump();
        a.headers.push_back({"Cache-Control", "no-store"});
    } else {
        a.body = EntryJson(e, false);
    }
    return a;
}

} // namespace board
