// The replays folder: only the game's own names are pruned, in the order of the date, time and
// number they carry; the copy just written always stays; two games saving in one second keep both
// copies; temporaries of a killed save are cleared once stale.
#include "fixture.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "base/shell_flags.h"
#include "kv_replay/replay_run.h"
#include "records/replay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class KeptReplaysTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        FullScreen = 0;
        ReplayData.Inputs.assign(size_t{kReplayFrames} * kReplaySlots, 0);
        ReplayData.Seeds = {0, 11, 22, 33, 44, 0};
        ReplayData.Level = 1;
        fs::create_directories(Folder());
    }
    fs::path Folder() const { return fs::path(ReplayFolder()); }
    void Put(const std::string& name, const std::string& text = "player's own") const {
        std::ofstream(Folder() / name) << text;
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Folder()))
            names.insert(e.path().filename().string());
        return names;
    }
};

// 2025-12-13 15:33:20 UTC.
constexpr std::time_t kNow = 1765640000;

// Files dated after the clock fill the folder: the new copy stays, the oldest of the game's own
// (by number, -9 before -10) goes, and no name of the player's is touched.
TEST_F(KeptReplaysTest, PruningKeepsTheNewCopyAndLeavesThePlayersNamesAlone) {
    const std::vector<std::string> players = {
        "replay_w-0-my-best.kvr",
        "replay_f-20250101-120000 copy.kvr",
        "replay_w-best-run.kvr",
        "replay_w-20250101-120000-02.kvr", // a leading zero: not a number the game gives
        "replay_w-20250101-120000-1.kvr",  // the game's second copy is -2
        "replay_w-2025010-1200000.kvr",
        "replay_x-20250101-120000.kvr",
        "replay_w-20250101-120000.kvr.bak",
    };
    for (const auto& name : players)
        Put(name);
    // 100 of the game's own names, all later than the clock.
    Put("replay_w-20300101-000000-9.kvr");
    Put("replay_f-20300101-000000-10.kvr");
    for (int n = 0; n < 98; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "replay_%c-203001%02d-%06d.kvr", n % 2 ? 'f' : 'w',
                      2 + n / 60, n % 60);
        Put(name);
    }

    const std::string kept = KeepReplayCopy(kNow);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(fs::path(kept).filename(), "replay_w-20251213-153320.kvr");
    std::ifstream in(kept, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, EncodeReplay());

    const auto names = Names();
    for (const auto& name : players)
        EXPECT_TRUE(names.count(name)) << name << " was deleted";
    EXPECT_FALSE(names.count("replay_w-20300101-000000-9.kvr"));
    EXPECT_TRUE(names.count("replay_f-20300101-000000-10.kvr"));
    EXPECT_EQ(names.size(), players.size() + kKeptReplays);

    // The next copy goes on in the same order: now the first copy is the oldest, and the new one
    // stays again.
    EXPECT_FALSE(KeepReplayCopy(kNow + 1).empty());
    EXPECT_FALSE(Names().count("replay_w-20251213-153320.kvr"));
    EXPECT_TRUE(Names().count("replay_w-20251213-153321.kvr"));
    EXPECT_TRUE(Names().count("replay_f-20300101-000000-10.kvr"));
    EXPECT_EQ(Names().size(), players.size() + kKeptReplays);
}

// Two games in one folder save in the same second, again and again: every copy is kept under a
// name of its own, none replaces another.
TEST_F(KeptReplaysTest, TwoGamesSavingInOneSecondKeepEveryCopy) {
    constexpr int kGames = 2, kEach = 20;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> games;
    for (int g = 0; g < kGames; ++g) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            char start;
            ::close(go[1]);
            if (::read(go[0], &start, 1) != 0) ::_exit(3);
            ReplayData.Seeds[1] = g; // each game its own record
            int failed = 0;
            for (int n = 0; n < kEach; ++n)
                failed += KeepReplayCopy(kNow).empty() ? 1 : 0;
            ::_exit(failed == 0 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        games.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]); // both start at once
    for (const pid_t pid : games) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto names = Names();
    EXPECT_EQ(names.size(), size_t{kGames * kEach});
    EXPECT_TRUE(names.count("replay_w-20251213-153320.kvr"));
    EXPECT_TRUE(names.count("replay_w-20251213-153320-40.kvr"));
    int fromEach[kGames] = {};
    for (const auto& name : names) {
        ASSERT_EQ(fs::file_size(Folder() / name), kReplayFileSize) << name;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(fileio::ReadFileStart((Folder() / name).string(), kReplayFileSize, bytes), 0);
        ASSERT_TRUE(DecodeReplay(bytes));
        ASSERT_GE(ReplayData.Seeds[1], 0);
        ASSERT_LT(ReplayData.Seeds[1], kGames);
        ++fromEach[ReplayData.Seeds[1]];
    }
    for (int g = 0; g < kGames; ++g)
        EXPECT_EQ(fromEach[g], kEach) << "game " << g;
}

// Temporaries left by a killed save are removed by the next save into their folder once they are
// stale; a fresh one (a save under way) and anything else hidden stay.
TEST_F(KeptReplaysTest, StaleTemporariesOfKilledSavesAreCleared) {
    const auto age = [](const fs::path& p, int seconds) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };
    struct Case {
        fs::path file;
        int seconds;
        bool removed;
    };
    const fs::path replays = Folder(), player = dir_;
    const Case cases[] = {
        {replays / ".replay_w-20250101-120000.kvr.aB3xYz", 3600, true},
        {replays / ".replay_f-20250101-120000-3.kvr.Q1w2E3", 700, true},
        {replays / ".replay_w-20250101-120000.kvr.Fresh1", 30, false},
        {replays / ".my-notes.txt.aB3xYz", 3600, false},
        {replays / ".replay_w-best.kvr.aB3xYz", 3600, false},
        {player / ".replay_w.kvr.Zz9Yy8", 3600, true},
        {player / ".replay_w.kvr.Zz9Yy", 3600, false},  // five letters: not a temporary
        {player / ".replay_f.kvr.Zz9Yy8", 3600, false}, // the other mode's file, not saved now
    };
    for (const Case& c : cases) {
        std::ofstream(c.file) << "half a save";
        age(c.file, c.seconds);
    }
    SaveReplay();
    ASSERT_FALSE(KeepReplayCopy(kNow).empty());
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(c.file), !c.removed) << c.file;

    EXPECT_EQ(fileio::TemporaryOf(".config.dat.a1B2c3"), "config.dat");
    EXPECT_EQ(fileio::TemporaryOf(".config.dat.a1B2c-"), "");
    EXPECT_EQ(fileio::TemporaryOf("config.dat.a1B2c3"), "");
}

// A folder that takes no new file: the 393,262-byte replay cannot be written whole in one write,
// so the old file stays as it was (a kill between two writes would tear it) and the save says it
// could not be done, as for a read-only file.
TEST_F(KeptReplaysTest, AReplayInAFolderThatTakesNoNewFileIsNotTorn) {
    std::vector<uint8_t> old(kReplayFileSize, 0x5A);
    {
        std::ofstream out(dir_ / "replay_w.kvr", std::ios::binary);
        out.write(reinterpret_cast<const char*>(old.data()),
                  static_cast<std::streamsize>(old.size()));
    }
    fileio::SaveFailureForTests = {true, fileio::SaveStep::Create, EACCES, true};
    int32_t number = 0;
    try {
        SaveReplay();
    } catch (const KvError& e) {
        number = e.Number();
    }
    fileio::SaveFailureForTests = {};
    EXPECT_EQ(number, kErrPathFileAccess);
    std::vector<uint8_t> now;
    ASSERT_EQ(fileio::ReadFileStart((dir_ / "replay_w.kvr").string(), kReplayFileSize + 1, now), 0);
    EXPECT_EQ(now, old) << "the replay was torn";
}

// A file name in a one-line message keeps the line one line and sends no control character to
// the terminal.
TEST(OneLineNames, ControlCharactersAreEscaped) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"replay_w.kvr", "replay_w.kvr"},          {"two\nlines.kvr", "two\\nlines.kvr"},
        {"\x1b[2Jclear.kvr", "\\x1B[2Jclear.kvr"}, {"tab\tcr\r\x7f.kvr", "tab\\tcr\\r\\x7F.kvr"},
        {"日本語 ok.kvr", "日本語 ok.kvr"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileio::ForLine(c.name), c.shown);
        ReplayOutcome unreadable;
        unreadable.message = "cannot read: it is a folder";
        EXPECT_EQ(FormatOutcome(c.name, unreadable),
                  c.shown + ": error: " + unreadable.message + "\n");
    }
}

} // namespace
