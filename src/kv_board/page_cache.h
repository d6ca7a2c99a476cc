#pragma once
// The answers most read and least changed (the boards' pages, their JSON, the index), kept in
// memory as they were rendered. A submission this process takes makes every kept answer old at
// once; an answer is also made anew once it is `freshFor` old, so that the entries other
// processes add to a shared database show within that time. While one request makes an answer,
// the others that want it wait for it instead of making it again, or are given the old one when
// it is only old: a slow database never holds up more than the one request that asks it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class PageCache {
  public:
    using Clock = std::chrono::steady_clock;
    explicit PageCache(Clock::duration freshFor, size_t capacity = 512)
        : freshFor_(freshFor), capacity_(capacity) {}

    // The answer kept under `key`, or the one `make` gives (kept, unless the board changed while
    // it was made). What `make` throws reaches the caller and is not kept. `etag`, when given,
    // gets the answer's strong ETag, made from a hash of its bytes when it was made.
    std::shared_ptr<const std::string> Get(const std::string& key,
                                           const std::function<std::string()>& make,
                                           std::string* etag = nullptr);
    // The board changed: no answer kept so far is given again.
    void Invalidate();

  private:
    struct Slot {
        std::shared_ptr<const std::string> body;
        std::string etag;
        Clock::time_point made;
        uint64_t generation = 0;
        bool making = false;
    };
    void MakeRoom();

    const Clock::duration freshFor_;
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable made_;
    uint64_t generation_ = 0;
    std::unordered_map<std::string, Slot> slots_;
};

} // namespace board
