// The launch pad's list of replays: every file of the replays folder and the display mode's
// replay file, newest first, described as the replay checker describes it, a damaged file named
// so, a taken-over run marked, and unchanged files read from the cache rather than re-played.
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "drawn_text.h"
#include "fixture.h"
#include "kv_replay/replay_run.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/headless/headless.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "screens/replay_library.h"
#include "screens/screens.h"
#include "screens/taken_over_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kFolder = fs::path(KV_SOURCE_DIR) / "tests" / "replays";

} // namespace

class ReplayLibraryTest : public GameTest {
  protected:
    struct Kept {
        std::string golden; // "" for a damaged file
        fs::path path;
        int minutesOld;
    };
    std::vector<Kept> Fill() {
        fs::create_directories(dir_ / "replays");
        FullScreen = 0; // the display mode's file is replay_w.kvr
        std::vector<Kept> kept = {
            {"practice2_normal.kvr", dir_ / "replays" / "replay_f-20261201-100000.kvr", 30},
            {"practice1_easy.kvr", dir_ / "replays" / "replay_w-20261203-100000.kvr", 10},
            {"", dir_ / "replays" / "replay_w-20261202-100000.kvr", 20},
            {"x11_window_stage1.kvr", dir_ / "replay_w.kvr", 5},
        };
        const auto now = fs::file_time_type::clock::now();
        for (const Kept& k : kept) {
            if (k.golden.empty())
                std::ofstream(k.path) << "not a replay";
            else
                fs::copy_file(kFolder / k.golden, k.path, fs::copy_options::overwrite_existing);
            fs::last_write_time(k.path, now - std::chrono::minutes(k.minutesOld));
        }
        return kept;
    }
    // The list read now is `kept` as `checked` describes each.
    void Check(const std::vector<Kept>& kept, const std::vector<ReplayOutcome>& checked);
};

// Newest first, each as kv_replay checks it, whether the files are checked by checker processes
// two at a time, here (no checker program, or one that cannot be started); the player's
// difficulty, display mode and high scores come through the silent checks unchanged.
TEST_F(ReplayLibraryTest, TheListIsWhatTheCheckerSaysNewestFirst) {
    const std::vector<Kept> kept = Fill();
    std::vector<ReplayOutcome> checked;
    for (const Kept& k : kept)
        checked.push_back(k.golden.empty() ? ReplayOutcome{} : PlayReplayFile(k.path.string()));
    NoteTakenOver(kept[1].path.string());
    for (const std::string& checker :
         {std::string(KV_LIST_CHECKER), std::string(), (dir_ / "no-such-program").string()}) {
        SCOPED_TRACE("checker \"" + checker + "\"");
        fs::remove(dir_ / "replay_list.cache");
        ReplayListChecker = checker;
        ReplayListCheckers = 2;
        Check(kept, checked);
    }
    ReplayListChecker.clear();
    ReplayListCheckers = 0;
}

void ReplayLibraryTest::Check(const std::vector<Kept>& kept,
                              const std::vector<ReplayOutcome>& checked) {
    Difficulty = 2;
    FullScreen = 0;
    HighScores[0].fill(12345);
    const auto scores = HighScores;
    const std::vector<LibraryEntry> list = ReadReplayLibrary();
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(HighScores, scores);
    ASSERT_EQ(list.size(), kept.size());
    // By the dates in the names the game gave them; the display mode's file by its last change.
    const size_t order[] = {3, 1, 2, 0};
    for (size_t i = 0; i < list.size(); ++i) {
        const Kept& k = kept[order[i]];
        const ReplayOutcome& c = checked[order[i]];
        const LibraryEntry& e = list[i];
        SCOPED_TRACE(k.path.filename().string());
        EXPECT_EQ(fs::path(e.path), k.path);
        EXPECT_TRUE(e.checked && !e.failed);
        EXPECT_EQ(e.usable, !k.golden.empty());
        EXPECT_EQ(e.takenOver, order[i] == 1);
        if (k.golden.empty()) continue;
        ASSERT_EQ(c.status, kReplayOk);
        EXPECT_EQ(e.finalScore, c.finalScore);
        std::vector<int32_t> stages;
        for (const StageOutcome& s : c.stages)
            stages.push_back(s.stage);
        EXPECT_EQ(e.stages, stages);
        EXPECT_EQ(e.practiceStage, c.practice ? c.startStage : 0);
        EXPECT_EQ(e.difficulty, c.difficulty);
        EXPECT_EQ(e.fullScreen, c.fullScreen);
    }
}

// A file is dated by its name when the game named it, by its last change otherwise (another
// name, or a date that does not exist); the display mode's file is listed once with its kept copy
// (the copy's line), and on its own line when no copy holds the same recording.
TEST_F(ReplayLibraryTest, FilesAreDatedByTheirNamesAndTheNewestIsListedOnce) {
    fs::create_directories(dir_ / "replays");
    FullScreen = 0;
    const auto now = fs::file_time_type::clock::now();
    const auto put = [&](const char* golden, const fs::path& path) {
        fs::copy_file(kFolder / golden, path, fs::copy_options::overwrite_existing);
        fs::last_write_time(path, now);
    };
    // 10 December 2026, 10:00 local time.
    std::tm named{};
    named.tm_year = 2026 - 1900;
    named.tm_mon = 11;
    named.tm_mday = 10;
    named.tm_hour = 10;
    named.tm_isdst = -1;
    const std::time_t tenth = std::mktime(&named);
    put("practice1_easy.kvr", dir_ / "stamp.kvr");
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "stamp.kvr").c_str(), &st), 0);
    const std::time_t changed = st.st_mtim.tv_sec;
    const struct {
        const char* name;
        std::time_t when;
    } dated[] = {
        {"replay_w-20261210-100000.kvr", tenth},
        {"replay_w-20261210-100000-2.kvr", tenth},
        {"mine.kvr", changed},
        {"replay_w-20261131-100000.kvr", changed},
        {"replay_w-2026121-1000000.kvr", changed},
    };
    for (const auto& d : dated)
        put("practice1_easy.kvr", dir_ / "replays" / d.name);
    std::map<std::string, std::time_t> expected;
    for (const auto& d : dated)
        expected[(dir_ / "replays" / d.name).string()] = d.when;

    // The display mode's file holds the newest copy's recording: one line, the copy's.
    put("practice2_normal.kvr", dir_ / "replays" / "replay_w-20261212-080000.kvr");
    put("practice2_normal.kvr", dir_ / "replay_w.kvr");
    std::vector<LibraryEntry> list = ReadReplayLibrary();
    ASSERT_EQ(list.size(), std::size(dated) + 1);
    for (const LibraryEntry& e : list) {
        EXPECT_NE(fs::path(e.path).filename(), "replay_w.kvr");
        if (expected.count(e.path)) {
            EXPECT_EQ(e.when, expected[e.path]) << e.path;
        }
    }
    // The later of two in one second first.
    const auto second = std::find_if(list.begin(), list.end(), [](const LibraryEntry& e) {
        return e.path.ends_with("-100000-2.kvr");
    });
    ASSERT_NE(second, list.end());
    EXPECT_TRUE((second + 1)->path.ends_with("replay_w-20261210-100000.kvr")) << (second + 1)->path;

    // Another recording in the display mode's file: a line of its own, dated by its change.
    put("practice3_hard.kvr", dir_ / "replay_w.kvr");
    list = ReadReplayLibrary();
    ASSERT_EQ(list.size(), std::size(dated) + 2);
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [&](const LibraryEntry& e) {
                                return e.path == (dir_ / "replay_w.kvr").string() &&
                                       e.when == changed;
                            }),
              1);
}

// A checker that answers nothing leaves its files "could not be checked", out of the cache, and
// still chosen to play; the next reading checks them again.
TEST_F(ReplayLibraryTest, AFailedCheckIsSaidAndCheckedAgainNextTime) {
    const std::vector<Kept> kept = Fill();
    ReplayListChecker = "/bin/false";
    const std::vector<LibraryEntry> failed = ReadReplayLibrary();
    ASSERT_EQ(failed.size(), kept.size());
    for (const LibraryEntry& e : failed)
        EXPECT_TRUE(e.failed && !e.checked) << e.path;
    ReplayListChecker = KV_LIST_CHECKER;
    const std::vector<LibraryEntry> again = ReadReplayLibrary();
    ReplayListChecker.clear();
    for (const LibraryEntry& e : again)
        EXPECT_TRUE(e.checked && !e.failed) << e.path;
    EXPECT_EQ(again[1].finalScore, PlayReplayFile(kept[1].path.string()).finalScore);
}

// The list is on the screen at its first picture, before any check has come back, and the
// figures are filled in as the checker processes answer, the newest first; the files below the
// first screenful, checked a few to a process, come in too (the cache holds them all).
TEST_F(ReplayLibraryTest, TheListIsShownAtOnceAndFilledInNewestFirst) {
    WriteAssets();
    OpenDisplayWithAssets();
    fs::create_directories(dir_ / "replays");
    FullScreen = 0;
    constexpr int kFiles = 8; // a screenful
    for (int n = 0; n < kFiles + 5; ++n)
        fs::copy_file(kFolder / "practice2_normal.kvr",
                      dir_ / "replays" /
                          ("replay_w-202612" + std::to_string(10 + n) + "-100000.kvr"));
    ReplayListChecker = KV_LIST_CHECKER;
    ReplayListCheckers = 2;
    // The second line of each row (8 shown): "checking ..." until its figures come.
    std::vector<std::vector<std::string>> pictures;
    headless::OnUpdate([&](int64_t) {
        std::vector<std::string> rows;
        const auto frame = headless::LastFrame();
        for (int r = 0; r < kFiles; ++r)
            rows.push_back(TextOnLine(frame, 60 + 48 * r + 20));
        pictures.push_back(rows);
        const bool filled = std::none_of(rows.begin(), rows.end(), [](const std::string& t) {
            return t.find("checking") != std::string::npos;
        });
        // Closed once every row is filled in (or after a long wait).
        headless::SetKey(VK_ESCAPE, filled || pictures.size() > 400000);
    });
    ReturnToTitle = 0;
    EXPECT_EQ(ReplayLibraryScreen(), kScreenLaunchPad);
    headless::OnUpdate(nullptr);
    ReplayListChecker.clear();
    ReplayListCheckers = 0;

    ASSERT_GE(pictures.size(), 2u);
    for (const std::string& row : pictures.front())
        EXPECT_EQ(row, "  checking ...");
    // The picture each row was first filled in, newest (top) first: a row's check starts only
    // once all but one of the rows above it have their answers (two checks run side by side), so
    // when a row is filled in, at most one row above it is still waiting.
    std::vector<size_t> filledAt;
    for (int r = 0; r < kFiles; ++r) {
        size_t at = 0;
        while (at < pictures.size() &&
               pictures[at][static_cast<size_t>(r)].find("score") == std::string::npos)
            ++at;
        ASSERT_LT(at, pictures.size()) << "row " << r << " never filled in";
        EXPECT_EQ(pictures.back()[static_cast<size_t>(r)], "  practice, stage 2 score 369800");
        filledAt.push_back(at);
    }
    for (int r = 1; r < kFiles; ++r) {
        const auto above = std::count_if(filledAt.begin(), filledAt.begin() + r, [&](size_t at) {
            return at <= filledAt[static_cast<size_t>(r)];
        });
        EXPECT_GE(above, r - 1) << r;
    }
    const std::vector<LibraryEntry> all = ReadReplayLibrary();
    ASSERT_EQ(all.size(), static_cast<size_t>(kFiles + 5));
    for (const LibraryEntry& e : all)
        EXPECT_TRUE(e.checked && e.finalScore == 369800) << e.path;
}

// A file unchanged since the list was last read comes from the cache (here a cache line made to
// say otherwise shows through); a changed file is checked again, and a damaged cache is only a
// cache to build again.
TEST_F(ReplayLibraryTest, UnchangedFilesComeFromTheCache) {
    const std::vector<Kept> kept = Fill();
    const std::vector<LibraryEntry> first = ReadReplayLibrary();
    ASSERT_EQ(first.size(), kept.size());
    const fs::path cache = dir_ / "replay_list.cache";
    std::ifstream in(cache);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    // Every score the cache holds for the practice of stage 1 becomes 777.
    const std::string score = std::to_string(first[1].finalScore);
    std::string changed = text.str();
    const size_t line = changed.find("replay_w-20261203-100000.kvr");
    ASSERT_NE(line, std::string::npos);
    const size_t at = changed.find(" " + score + " ", line);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at + 1, score.size(), "777");
    std::ofstream(cache, std::ios::trunc) << changed;
    EXPECT_EQ(ReadReplayLibrary()[1].finalScore, 777);

    fs::last_write_time(kept[1].path, fs::last_write_time(kept[1].path) + std::chrono::seconds(1));
    EXPECT_EQ(ReadReplayLibrary()[1].finalScore, first[1].finalScore);

    std::ofstream(cache, std::ios::trunc) << "\t\tgarbage\nreplays/x\t1 2\n";
    const std::vector<LibraryEntry> again = ReadReplayLibrary();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].finalScore, first[i].finalScore) << i;
}

// On the launch pad with play back chosen, L opens the list; Esc closes it back to the launch
// pad, Enter plays the newest replay back; with another replay setting L does nothing.
TEST_F(ReplayLibraryTest, TheLaunchPadsKeyOpensTheList) {
    WriteAssets();
    OpenDisplayWithAssets();
    Fill();
    const struct {
        const char* name;
        int32_t rights; // Right presses on the replay item: 2 is play back
        int32_t key;    // pressed once the list is open
        int32_t next;
        bool played;
    } cases[] = {
        {"Esc closes it", 2, VK_ESCAPE, kScreenLaunchPad, false},
        {"Enter plays the newest", 2, VK_RETURN, kScreenTitle, true},
        {"record: no list", 1, VK_X, kScreenTitle, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t start = headless::Now();
        auto at = [&](int32_t frame) { return start + 25u * static_cast<uint32_t>(frame); };
        for (int32_t n = 0; n < c.rights; ++n)
            headless::HoldKey(VK_RIGHT, at(5 + 8 * n), at(7 + 8 * n));
        headless::HoldKey(kLibraryKey, at(30), at(32));
        headless::HoldKey(c.key, at(45), at(47));
        headless::HoldKey(VK_F6, at(120), at(122)); // leaves the playback
        headless::HoldKey(VK_X, at(130), at(132));  // leaves the launch pad
        int32_t playedStage = 0;
        headless::OnUpdate([&](int64_t) {
            if (ReplayMode == kReplayPlayback && Stage > 0) playedStage = Stage;
        });
        const int32_t next = LaunchPadScreen();
        headless::OnUpdate(nullptr);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(playedStage != 0, c.played);
        headless::Advance(5000); // past every key this case scheduled
    }
}
