#include "kv_board/page_cache.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace board {

namespace {

// A strong ETag of the bytes: their 64-bit FNV-1a hash and their size. Two answers with the same
// tag are the same bytes, but for a chance of one in 2^64.
std::string TagOf(const std::string& body) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : body) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char tag[48];
    std::snprintf(tag, sizeof tag, "\"%016llx-%zx\"", static_cast<unsigned long long>(hash),
                  body.size());
    return tag;
}

} // namespace

std::shared_ptr<const std::string> PageCache::Get(const std::string& key,
                                                  const std::function<std::string()>& make,
                                                  std::string* etag) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto found = slots_.find(key);
        if (found == slots_.end()) break;
        Slot& slot = found->second;
        if (slot.making) {
            // An answer only old (not outdated by a submission here) is given while another
            // request makes it anew: a slow or hung database holds that one request up, no other.
            if (slot.body && slot.generation == generation_) return slot.body;
            made_.wait(lock);
            continue; // the slot may be gone or still old
        }
        if (slot.body && slot.generation == generation_ && Clock::now() - slot.made < freshFor_) {
            if (etag) *etag = slot.etag;
            return slot.body;
        }
        break;
    }
    MakeRoom();
    Slot& slot = slots_[key];
    slot.making = true;
    const uint64_t generation = generation_;
    const Clock::time_point started = Clock::now();
    lock.unlock();
    std::shared_ptr<const std::string> body;
    std::string tag;
    try {
        body = std::make_shared<const std::string>(make());
        tag = TagOf(*body);
    } catch (...) {
        lock.lock();
        // The old answer, if any, is kept to be given while the next request tries again.
        Slot& failed = slots_[key];
        failed.making = false;
        if (!failed.body) slots_.erase(key);
        made_.notify_all();
        throw;
    }
    lock.lock();
    // Made from what the database held when it began: as fresh as that moment.
    Slot& done = slots_[key];
    done.body = body;
    done.etag = tag;
    done.made = started;
    done.generation = generation;
    done.making = false;
    made_.notify_all();
    if (etag) *etag = tag;
    return body;
}

void PageCache::Invalidate() {
    std::lock_guard lock(mutex_);
    ++generation_;
}

// Past the capacity the answers not being made go: the many pages of a board's far end, each read
// now and then, must not hold memory for good.
void PageCache::MakeRoom() {
    if (slots_.size() < capacity_) return;
    for (auto it = slots_.begin(); it != slots_.end();)
        it = it->second.making ? std::next(it) : slots_.erase(it);
}

} // namespace board
