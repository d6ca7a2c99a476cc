// The kept answers: given again while fresh, made again after a submission or once old, made once
// for many readers at once, and never kept when making them failed or the board changed meanwhile.
#include "kv_board/page_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Counts every making across all keys, so a repeated number shows an answer was given from the
// cache and a new number shows it was made again.
struct Maker {
    std::atomic<int> made{0};
    std::string operator()(const std::string& what) { return what + " #" + std::to_string(++made); }
};

TEST(PageCache, AnAnswerIsGivenAgainUntilTheBoardChangesOrItGrowsOld) {
    // Answers live 300 ms here; the 350 ms sleep below is what makes "a" old.
    board::PageCache cache(300ms);
    Maker m;
    const auto get = [&](const std::string& key) {
        return *cache.Get(key, [&] { return m(key); });
    };
    EXPECT_EQ(get("a"), "a #1");
    EXPECT_EQ(get("a"), "a #1");
    // The counter is shared, so the first making for "b" is the second making overall.
    EXPECT_EQ(get("b"), "b #2") << "each key its own answer";
    cache.Invalidate();
    EXPECT_EQ(get("a"), "a #3") << "a submission here shows at once";
    EXPECT_EQ(get("a"), "a #3");
    std::this_thread::sleep_for(350ms);
    EXPECT_EQ(get("a"), "a #4") << "another process's submission shows once the answer is old";
}

TEST(PageCache, ManyReadersAtOnceWaitForOneMaking) {
    board::PageCache cache(10s);
    std::atomic<int> made{0};
    std::vector<std::thread> readers;
    // Sixteen readers ask for one key, and each making sleeps 50 ms, so the others ask while the
    // first is still making.
    std::vector<std::string> got(16);
    for (size_t i = 0; i < got.size(); ++i)
        readers.emplace_back([&, i] {
            got[i] = *cache.Get("board", [&] {
                std::this_thread::sleep_for(50ms);
                return "page " + std::to_string(++made);
            });
        });
    for (auto& t : readers)
        t.join();
    // One making for all sixteen readers means the others waited for it and got its answer.
    EXPECT_EQ(made, 1);
    for (const std::string& g : got)
        EXPECT_EQ(g, "page 1");
}

TEST(PageCache, AnOldAnswerIsGivenWhileItIsMadeAnew) {
    board::PageCache cache(100ms);
    EXPECT_EQ(*cache.Get("a", [] { return std::string("old"); }), "old");
    // 150 ms against a 100 ms life: the kept "old" is now past its time.
    std::this_thread::sleep_for(150ms);
    // One request makes it anew on a database that hangs (2 s at most), and fails.
    std::atomic<bool> making{false}, release{false};
    std::thread maker([&] {
        try {
            cache.Get("a", [&]() -> std::string {
                making = true;
                // The hang is bounded at 400 × 5 ms = 2 s, unless it is released sooner.
                for (int i = 0; i < 400 && !release; ++i)
                    std::this_thread::sleep_for(5ms);
                throw std::runtime_error("database hung");
            });
        } catch (const std::runtime_error&) {
        }
    });
    // Waits until the maker is inside its making, so the next Get meets a making already under
    // way.
    for (int i = 0; i < 400 && !making; ++i)
        std::this_thread::sleep_for(5ms);
    const auto asked = std::chrono::steady_clock::now();
    // This Get neither runs its own making nor waits for the hung one: it gets the old answer at
    // once.
    EXPECT_EQ(*cache.Get("a", [] { return std::string("second making"); }), "old");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    release = true;
    maker.join();
    // The failed making left nothing in place, so the next Get makes its own answer.
    EXPECT_EQ(*cache.Get("a", [] { return std::string("new"); }), "new");
}

TEST(PageCache, AFailedOrOvertakenMakingIsNotKept) {
    board::PageCache cache(10s);
    // The making's exception reaches the caller, and no answer is kept for "a".
    EXPECT_THROW(cache.Get("a", []() -> std::string { throw std::runtime_error("database gone"); }),
                 std::runtime_error);
    EXPECT_EQ(*cache.Get("a", [] { return std::string("after"); }), "after");

    // A submission lands while the page is being made from the board as it was before.
    EXPECT_EQ(*cache.Get("b",
                         [&] {
                             // Invalidating during the making means its result goes to this caller
                             // but is not kept, as the next Get shows.
                             cache.Invalidate();
                             return std::string("before the submission");
                         }),
              "before the submission");
    EXPECT_EQ(*cache.Get("b", [] { return std::string("with it"); }), "with it");
}

TEST(PageCache, EachAnswerCarriesAStrongTagOfItsBytes) {
    board::PageCache cache(10s);
    std::string body = "one";
    const auto tagOf = [&](const std::string& key) {
        std::string tag;
        // The third argument receives the tag of the answer given.
        cache.Get(
            key, [&] { return body; }, &tag);
        return tag;
    };
    const std::string one = tagOf("a");
    // Three characters at least: the two quotes and something between them.
    ASSERT_GE(one.size(), 3u);
    EXPECT_EQ(one.front(), '"');
    EXPECT_EQ(one.back(), '"');
    EXPECT_EQ(tagOf("a"), one) << "the kept answer, its tag";
    // The tag follows only the bytes, not the key or the making.
    EXPECT_EQ(tagOf("b"), one) << "the same bytes under another key";
    cache.Invalidate();
    EXPECT_EQ(tagOf("a"), one) << "made again, the same bytes";
    body = "two";
    cache.Invalidate();
    EXPECT_NE(tagOf("a"), one);
    // A single trailing space is enough to change the tag.
    body = "one ";
    cache.Invalidate();
    EXPECT_NE(tagOf("a"), one);
}

} // namespace
