// The golden replays: every replay in tests/replays plays back headless to the outcome written in
// tests/replays/outcomes.txt (what kv_replay prints for it), frame by frame as in its .trail file.
// A change that alters one is a change of the game that breaks the replays players have saved.
//
// After a deliberate change of the game, and only then, KV_GOLDEN_WRITE=1 rewrites the outcomes
// and trails from the current code.
#include "fixture.h"
#include "kv_replay/replay_run.h"
#include "persist/config.h"
#include "persist/files.h"
#include "persist/highscore.h"
#include "platform/system.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "screens/play_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kFolder = fs::path(KV_SOURCE_DIR) / "tests" / "replays";

std::vector<fs::path> ReplayFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kFolder))
        if (entry.path().extension() == ".kvr") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// outcomes.txt: each replay's report, the first line naming the file.
std::map<std::string, std::string> ExpectedOutcomes() {
    std::map<std::string, std::string> blocks;
    std::ifstream in(kFolder / "outcomes.txt");
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t colon = line.find(".kvr: ");
        if (colon != std::string::npos) current = line.substr(0, colon + 4);
        blocks[current] += line + "\n";
    }
    return blocks;
}

void WriteTrail(const fs::path& path, const std::vector<uint32_t>& trail) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uint32_t v : trail) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        out.write(reinterpret_cast<const char*>(b), 4);
    }
}

// Names the stage and frame of the first frame whose state differs from the trail.
std::string FirstDifference(const ReplayOutcome& got, const std::vector<uint32_t>& want) {
    size_t i = 0;
    while (i < got.trail.size() && i < want.size() && got.trail[i] == want[i])
        ++i;
    if (i == got.trail.size() && i == want.size()) return "every frame's state is as recorded";
    size_t start = 0;
    for (const StageOutcome& s : got.stages) {
        if (i < start + static_cast<size_t>(s.frames))
            return "first difference at stage " + std::to_string(s.stage) + " frame " +
                   std::to_string(i - start);
        start += static_cast<size_t>(s.frames);
    }
    return "the play " + std::string(i < want.size() ? "ended early" : "ran on") + " after " +
           std::to_string(i) + " frames";
}

TEST(GoldenReplays, EveryReplayPlaysBackToItsRecordedOutcome) {
    const bool write = std::getenv("KV_GOLDEN_WRITE") != nullptr;
    const std::vector<fs::path> files = ReplayFiles();
    ASSERT_GE(files.size(), 10u) << "the corpus is in " << kFolder;
    const auto expected = ExpectedOutcomes();
    std::string all = "# What kv_replay prints for each replay of this folder; see README.md.\n";
    std::set<std::string> seen;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        seen.insert(name);
        RunOptions options;
        options.trail = true;
        const ReplayOutcome got = PlayReplayFile(file.string(), options);
        const std::string report = FormatOutcome(name, got);
        all += report;
        const fs::path trailPath = fs::path(file).replace_extension(".trail");
        if (write) {
            WriteTrail(trailPath, got.trail);
            continue;
        }
        EXPECT_EQ(got.status, kReplayOk) << name << ": " << got.message;
        const auto want = expected.find(name);
        if (want == expected.end()) {
            ADD_FAILURE() << name << " has no outcome in outcomes.txt";
            continue;
        }
        EXPECT_EQ(report, want->second)
            << "replay " << name
            << " plays differently: " << FirstDifference(got, ReadTrail(trailPath));
    }
    if (write) {
        std::ofstream(kFolder / "outcomes.txt", std::ios::trunc) << all;
        GTEST_SKIP() << "outcomes and trails rewritten";
    }
    for (const auto& [name, block] : expected)
        EXPECT_TRUE(seen.count(name)) << "outcomes.txt names " << name << ", which is missing";
}

// A practice clear flown through the game's own recording, with the keys of a golden replay: the
// game records the same replay, ranks the clear and writes it to highscore.dat at shutdown, and
// kv_replay's final score for the replay it saved is the score in the table.
class RankedReplay : public GameTest {};

TEST_F(RankedReplay, TheScoreTheGameRanksIsTheFinalScoreKvReplayGives) {
    const std::vector<uint8_t> golden = ReadBytes(kFolder / "practice2_normal.kvr");
    ASSERT_TRUE(DecodeReplay(golden));
    const ReplayDataRecord keys = ReplayData;
    ChooseFolders();
    headless::SetQuiet(true);
    MusicOn = 0;
    SoundEffectsOn = 0;
    Difficulty = static_cast<int16_t>(keys.Level);
    PracticeMode = -1;
    StartStage = 2;
    ReplayMode = kReplayRecording;
    PreparePlay();
    const std::pair<int32_t, uint8_t> keyBits[] = {{VK_UP, 1},    {VK_DOWN, 2}, {VK_LEFT, 4},
                                                   {VK_RIGHT, 8}, {VK_Z, 16},   {VK_X, 32}};
    bool goesOn = true;
    for (int32_t n = 0; goesOn && n < 20000; ++n) {
        const uint8_t bits = FrameCounter >= 0 && FrameCounter < kReplayFrames
                                 ? keys.Inputs[static_cast<size_t>(Stage - 1) * kReplayFrames +
                                               static_cast<size_t>(FrameCounter)]
                                 : 0;
        for (const auto& [key, bit] : keyBits)
            headless::SetKey(key, (bits & bit) != 0);
        headless::Advance(25);
        goesOn = StepPlayFrame();
    }
    for (const auto& [key, bit] : keyBits)
        headless::SetKey(key, false);
    ASSERT_FALSE(goesOn) << "the practice run did not end";
    const int32_t place = RankingPosition;
    ASSERT_GE(place, 0) << "the clear was not ranked";
    EndPlay();
    HighScoreSave();
    PracticeMode = 0;
    StartStage = 0;

    EXPECT_EQ(ReadBytes(dir_ / "replay_w.kvr"), golden) << "the game recorded another replay";
    // The same recording, kept under its date and time as well.
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(dir_ / "replays"))
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("replay_w-", 0), 0u) << kept[0];
    EXPECT_EQ(ReadBytes(kept[0]), golden);
    const std::vector<uint8_t> table = ReadBytes(dir_ / "highscore.dat");
    ASSERT_EQ(table.size(), 60u);
    const size_t at = static_cast<size_t>(4 * (5 * keys.Level + place));
    const int32_t ranked =
        static_cast<int32_t>(table[at] | table[at + 1] << 8 | table[at + 2] << 16 |
                             static_cast<uint32_t>(table[at + 3]) << 24);
    const ReplayOutcome checked = PlayReplayFile((dir_ / "replay_w.kvr").string());
    ASSERT_EQ(checked.status, kReplayOk) << checked.message;
    EXPECT_GT(ranked, 0);
    EXPECT_EQ(checked.finalScore, ranked);
}

// The cases the corpus is there to keep, each seen happening as its replay plays back.
TEST(GoldenReplays, TheCorpusHoldsTheCasesThatMatter) {
    struct Case {
        const char* file;
        int32_t difficulty;
        bool practice;
        std::vector<int32_t> stages; // stages reached, in order
        bool guard = false, doubleHit = false, shieldRestore = false, timeout = false;
    };
    const Case cases[] = {
        {"practice1_easy.kvr", 0, true, {1}, true},
        {"practice2_normal.kvr", 1, true, {2}},
        {"practice3_hard.kvr", 2, true, {3}, false, true, false, true},
        {"practice4_normal.kvr", 1, true, {4}},
        {"practice4_easy.kvr", 0, true, {4}, true},
        {"normal_run_easy.kvr", 0, false, {1, 2, 3, 4}, true, false, true},
        // NORMAL to the last clear: the stage-3 boss runs out of time, the final boss is shot down.
        {"normal_run.kvr", 1, false, {1, 2, 3, 4}, false, false, true, true},
        {"boss_timeout_stage1_hard.kvr", 2, true, {1}, false, false, false, true},
        {"graze_restore_stage2.kvr", 1, true, {2}, false, false, true},
        // Ended by F12 in stage 2: the play runs on past the recording until the ship is lost.
        {"replay_f_f12_in_stage2.kvr", 1, false, {1, 2}},
        // Flown in the real game under Xvfb and ended by F12.
        {"x11_window_stage1.kvr", 1, false, {1}},
        {"x11_window_practice2_hard.kvr", 2, true, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        bool guard = false, doubleHit = false, shieldRestore = false, timeout = false;
        int16_t lastGuard = -1;
        int32_t lastShields = 8;
        RunOptions options;
        options.afterLogic = [&] {
            guard = guard || (lastGuard != 0 && PlayerShip.EasyGuard == 0);
            doubleHit = doubleHit || lastShields - PlayerShip.Shields == 2;
            shieldRestore =
                shieldRestore || (PlayerShip.Shields == lastShields + 1 && RestoreCount > 0);
            timeout = timeout || (BossTimer.Shown && BossTimer.SecondsLeft <= 0);
            lastGuard = PlayerShip.EasyGuard;
            lastShields = PlayerShip.Shields;
        };
        const ReplayOutcome got = PlayReplayFile((kFolder / c.file).string(), options);
        ASSERT_EQ(got.status, kReplayOk) << got.message;
        EXPECT_EQ(got.difficulty, c.difficulty);
        EXPECT_EQ(got.practice, c.practice);
        std::vector<int32_t> stages;
        for (const StageOutcome& s : got.stages)
            stages.push_back(s.stage);
        EXPECT_EQ(stages, c.stages);
        // Each replay must hold the cases it is kept for; others may happen along the way.
        if (c.guard) {
            EXPECT_TRUE(guard) << "the EASY guard";
        }
        if (c.doubleHit) {
            EXPECT_TRUE(doubleHit) << "HARD's double hit";
        }
        if (c.shieldRestore) {
            EXPECT_TRUE(shieldRestore) << "a shield point restored by the gauge";
        }
        if (c.timeout) {
            EXPECT_TRUE(timeout) << "a boss out of time";
        }
    }
}

} // namespace
