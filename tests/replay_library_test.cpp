// The launch pad's list of replays: every file of the replays folder and the display mode's
// replay file, newest first, described as the replay checker describes it, a damaged file named
// so, a taken-over run marked, and unchanged files read from the cache rather than re-played.
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "fixture.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/headless/headless.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "screens/replay_library.h"
#include "screens/screens.h"
#include "tools/replay/replay_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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
            {"practice1_easy.kvr", dir_ / "replays" / "replay_w-20261202-100000.kvr", 10},
            {"", dir_ / "replays" / "replay_w-20261203-100000.kvr", 20},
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
};

// Newest first, each as kv_replay checks it; the player's difficulty, display mode and high
// scores come through the silent checks unchanged.
TEST_F(ReplayLibraryTest, TheListIsWhatTheCheckerSaysNewestFirst) {
    const std::vector<Kept> kept = Fill();
    std::vector<ReplayOutcome> checked;
    for (const Kept& k : kept)
        checked.push_back(k.golden.empty() ? ReplayOutcome{} : PlayReplayFile(k.path.string()));
    Difficulty = 2;
    FullScreen = 0;
    HighScores[0].fill(12345);
    const auto scores = HighScores;
    NoteTakenOver(kept[1].path.string());

    const std::vector<LibraryEntry> list = ReadReplayLibrary();
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(HighScores, scores);
    ASSERT_EQ(list.size(), kept.size());
    const size_t order[] = {3, 1, 2, 0}; // by age
    for (size_t i = 0; i < list.size(); ++i) {
        const Kept& k = kept[order[i]];
        const ReplayOutcome& c = checked[order[i]];
        const LibraryEntry& e = list[i];
        SCOPED_TRACE(k.path.filename().string());
        EXPECT_EQ(fs::path(e.path), k.path);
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
    const size_t line = changed.find("replay_w-20261202-100000.kvr");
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
