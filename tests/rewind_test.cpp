// Rewind in a live flight: a recorded practice flight flown on a golden replay's inputs (its stage
// seed matched through the clock) wanders off its course before each rewind and takes the
// golden's inputs again after it, so the flight it finally flies is the golden one. The saved
// replay is then the golden file byte for byte, kv_replay plays it to the live flight's end, and
// the rewound flight never enters the high scores.
#include "base/shell_flags.h"
#include "fixture.h"
#include "kv_replay/replay_run.h"
#include "kv_replay/state_hash.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/input.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"
#include "screens/play_screen.h"
#include "screens/practice_tools.h"
#include "screens/replay_seek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kGolden = fs::path(KV_SOURCE_DIR) / "tests" / "replays" / "practice1_easy.kvr";

constexpr int32_t kInputKeys[6] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_Z, VK_X};

// The rewind key goes down before the frame `at` runs and stays down for `steps` steps.
struct Press {
    int32_t at, steps;
};

struct Shown {
    int32_t stage, frame, score;
    uint32_t hash;   // after the frame's logic, before its drawing
    uint32_t at;     // virtual ms when it was shown
    int32_t fps;     // the frame rate the picture's HUD shows
    bool replaySign; // the REPLAY mark is in the picture
};

} // namespace

class RewindTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        WriteAssets();
        OpenDisplayWithAssets();
        ASSERT_EQ(LoadReplayFile(kGolden.string()).status, 0);
        golden_ = ReplayData;
        trail_ = ReadTrail(fs::path(kGolden).replace_extension(".trail"));
        // The frame whose logic ends the boss's death sequence.
        PracticeMode = -1;
        StartStage = 1;
        Difficulty = static_cast<int16_t>(golden_.Level);
        ReplayMode = kReplayPlayback;
        ReplayToFrame(kLongestReplayPlay, [&](int64_t at) {
            if (StageCleared && clearedAt_ < 0) clearedAt_ = static_cast<int32_t>(at);
        });
        ReplayMode = kReplayOff;
    }

    // The clock at which the play's clock seed draws the golden's stage seed, as recording does.
    void MatchClockToGoldenSeed() {
        for (uint32_t t = headless::Now();; ++t) {
            SeedRandom(static_cast<int32_t>(t));
            const auto seed = static_cast<int32_t>(std::floor(double{RandomNext()} * 9999.0));
            if (seed == golden_.Seeds[1]) {
                headless::Advance(t - headless::Now());
                return;
            }
        }
    }

    // Flies the recorded practice of stage 1; before each press the flight leaves the golden's
    // course for 100 frames (less than a step takes back).
    int32_t Fly(const std::vector<Press>& presses, int32_t mode = kReplayRecording) {
        MatchClockToGoldenSeed();
        PracticeMode = -1;
        StartStage = 1;
        Stage = 0;
        ReplayMode = mode;
        size_t next = 0;
        int32_t stepsDone = 0, lastFrame = 0;
        bool rewinding = false;
        uint32_t hash = 0;
        int32_t hashedFrame = 0, hashedStage = 0;
        int64_t hashedAt = -1;
        bool replaySign = false;
        headless::WatchBlits([&](const headless::DrawCall& c) {
            if (c.src == kSheetTitle2 && c.sx == cell::kReplaySign.x &&
                c.sy == cell::kReplaySign.y && c.w == cell::kReplaySign.w)
                replaySign = true;
            // The first picture of a frame comes before any rule of the draw phase.
            if (headless::UpdateCount() != hashedAt) {
                hashedAt = headless::UpdateCount();
                hash = static_cast<uint32_t>(PlayStateHash());
                hashedFrame = FrameCounter;
                hashedStage = Stage;
            }
        });
        headless::OnUpdate([&](int64_t) {
            // A clear's last frame ends with the next stage's state: the frame is the one hashed.
            shown_.push_back(
                {hashedStage, hashedFrame, Score, hash, headless::Now(), FpsValue, replaySign});
            replaySign = false;
            const bool slowKey =
                std::find(slowAt_.begin(), slowAt_.end(), FrameCounter + 1) != slowAt_.end();
            headless::SetKey(kSlowMotionKey, slowKey);
            if (rewinding && FrameCounter < lastFrame && ++stepsDone == presses[next].steps) {
                rewinding = false;
                headless::SetKey(kRewindKey, false);
                ++next;
            }
            lastFrame = FrameCounter;
            const int32_t coming = FrameCounter + 1;
            if (!rewinding && next < presses.size() && coming == presses[next].at) {
                rewinding = true;
                stepsDone = 0;
                headless::SetKey(kRewindKey, true);
            }
            const bool astray = next < presses.size() && coming >= presses[next].at - 100;
            const uint8_t bits = astray ? 1 | 32 : ReplayInputByteOf(coming);
            for (int b = 0; b < 6; ++b)
                headless::SetKey(kInputKeys[b], (bits >> b) & 1);
        });
        for (int b = 0; b < 6; ++b)
            headless::SetKey(kInputKeys[b], (ReplayInputByteOf(0) >> b) & 1);
        // A flight gone wrong (a rewind that could not happen holds its key for ever, a lost ship
        // waits at the continue prompt) is ended by F12.
        headless::HoldKey(VK_F12, headless::Now() + 300000, headless::Now() + 300100);
        const int32_t screen = PlayScreen();
        headless::OnUpdate(nullptr);
        headless::WatchBlits(nullptr);
        EXPECT_EQ(next, presses.size()) << "not every rewind was made";
        return screen;
    }

    uint8_t ReplayInputByteOf(int32_t frame) const {
        if (frame < 0 || frame >= kReplayFrames) return 0;
        return golden_.Inputs[static_cast<size_t>(frame)];
    }

    ReplayDataRecord golden_;
    std::vector<uint32_t> trail_;
    int32_t clearedAt_ = -1;
    std::vector<int32_t> slowAt_; // the slow-motion key is down before these frames
    std::vector<Shown> shown_;
};

// Without a rewind the flight is the golden one and is saved as it; its clear is ranked.
TEST_F(RewindTest, AFlightWithoutRewindRecordsAsToday) {
    const auto table = HighScores;
    EXPECT_EQ(Fly({}), 1);
    EXPECT_EQ(ReadBytes(dir_ / "replay_w.kvr"), ReadBytes(kGolden));
    EXPECT_NE(HighScores, table) << "a practice clear is ranked";
}

// Rewound at a table of places, the flight flown on is saved as the golden replay, the frames
// shown after the last rewind have the golden's states, kv_replay ends the saved file on the
// flight's last frame, and the clear enters no high score.
TEST_F(RewindTest, ARewoundFlightSavesTheInputsKeptAndIsNeverRanked) {
    ASSERT_GT(clearedAt_, 1000);
    const struct {
        const char* name;
        std::vector<Press> presses;
        int32_t firstShown; // the frame shown by the last rewind
    } cases[] = {
        {"mid-stage", {{2000, 1}}, 1799},
        {"near the stage start", {{120, 1}}, 0},
        {"across the boss's death", {{clearedAt_ + 60, 3}}, clearedAt_ + 60 - 600 - 1},
        {"twice in a row", {{1500, 1}, {1302, 1}}, 1101},
        {"held for several steps", {{3000, 4}}, 2199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        SetDefaultHighScores();
        const auto table = HighScores;
        ASSERT_EQ(Fly(c.presses), 1);
        EXPECT_EQ(HighScores, table);
        EXPECT_EQ(ReadBytes(dir_ / "replay_w.kvr"), ReadBytes(kGolden));

        // From the last rewind's picture on, the frames are the golden's.
        size_t from = shown_.size();
        for (size_t i = 1; i < shown_.size(); ++i)
            if (shown_[i].frame < shown_[i - 1].frame) from = i;
        ASSERT_LT(from, shown_.size());
        EXPECT_EQ(shown_[from].frame, c.firstShown);
        for (size_t i = from; i < shown_.size(); ++i)
            ASSERT_EQ(shown_[i].hash, trail_.at(static_cast<size_t>(shown_[i].frame)))
                << "frame " << shown_[i].frame;

        const Shown last = shown_.back();
        RunOptions options;
        options.probes = {{1, last.frame}};
        const ReplayOutcome again = PlayReplayFile((dir_ / "replay_w.kvr").string(), options);
        ASSERT_TRUE(again.probes[0].reached);
        EXPECT_EQ(static_cast<uint32_t>(again.probes[0].hash), last.hash);
        ASSERT_EQ(again.stages.size(), 1u);
        EXPECT_EQ(again.stages[0].frames, last.frame + 1);
        fs::remove(dir_ / "replay_w.kvr");
        fs::remove_all(dir_ / "replays");
        headless::Reset();
        OpenDisplayWithAssets();
    }
}

// A flight not recorded keeps its inputs too, and its stages are never seeded: rewound, it flies
// again the frames it had flown on the same inputs exactly as before, and nothing is saved.
TEST_F(RewindTest, AFlightNotRecordedRewindsOnItsOwnCourse) {
    for (const Press press : {Press{2000, 1}, Press{3000, 4}}) {
        SCOPED_TRACE("rewound at " + std::to_string(press.at));
        shown_.clear();
        ASSERT_EQ(Fly({press}, kReplayOff), 1);
        EXPECT_FALSE(fs::exists(dir_ / "replay_w.kvr"));
        size_t from = 0;
        for (size_t i = 1; i < shown_.size(); ++i)
            if (shown_[i].frame < shown_[i - 1].frame) from = i;
        ASSERT_GT(from, 0u);
        // Frames before the flight went astray, flown on the golden's inputs both times.
        std::map<int32_t, uint32_t> before;
        for (size_t i = 0; i < from; ++i)
            if (shown_[i].frame < press.at - 100) before[shown_[i].frame] = shown_[i].hash;
        int32_t compared = 0;
        for (size_t i = from; i < shown_.size(); ++i) {
            const auto was = before.find(shown_[i].frame);
            if (was == before.end()) continue;
            ASSERT_EQ(shown_[i].hash, was->second) << "frame " << shown_[i].frame;
            ++compared;
        }
        // The frame shown by the rewind, then the frames up to where the flight went astray.
        EXPECT_EQ(compared, 1 + 100 + 200 * (press.steps - 1));
        headless::Reset();
        OpenDisplayWithAssets();
    }
}

// Slowed to x1/2 and x1/4 and back, a practice run is the same flight frame for frame, only
// each frame's wait is two and four times as long; it is saved as the golden, and not ranked.
TEST_F(RewindTest, ASlowedPracticeRunIsTheSameFlightAndIsNotRanked) {
    slowAt_ = {1000, 1500, 2000};
    const auto table = HighScores;
    ASSERT_EQ(Fly({}), 1);
    EXPECT_EQ(HighScores, table);
    EXPECT_EQ(ReadBytes(dir_ / "replay_w.kvr"), ReadBytes(kGolden));
    ASSERT_EQ(shown_.size(), trail_.size());
    const struct {
        int32_t from, to;
        uint32_t period;
    } spans[] = {{100, 999, 25}, {1001, 1499, 50}, {1501, 1999, 100}, {2001, 4000, 25}};
    for (const auto& span : spans)
        for (int32_t f = span.from; f < span.to; ++f) {
            const auto i = static_cast<size_t>(f);
            ASSERT_EQ(shown_[i + 1].at - shown_[i].at, span.period) << "frame " << f;
            ASSERT_EQ(shown_[i].hash, trail_[i]) << "frame " << f;
        }
}

// After a rewind the stage's piece plays on from the place it had at the frame the flight goes
// on from, as after a seek.
TEST_F(RewindTest, AfterARewindTheStagePiecePlaysFromItsPlace) {
    headless::ClearSoundLog();
    ASSERT_EQ(Fly({{2000, 1}}), 1);
    const auto& log = headless::SoundLog();
    const auto seek = std::find_if(
        log.begin(), log.end(), [](const headless::SoundCall& c) { return c.routine == "MTSeek"; });
    ASSERT_NE(seek, log.end());
    const auto read = std::find_if(std::make_reverse_iterator(seek), log.rend(),
                                   [](const auto& c) { return c.routine == "MTReadFile"; });
    ASSERT_NE(read, log.rend());
    EXPECT_NE(read->path.find("dayandda.mid"), std::string::npos) << read->path;
    // The piece started on the stage's first frame; the flight goes on from frame 1800.
    EXPECT_EQ(seek->a, 25 * 1800);
}

// A rewound flight, recorded or not and held for several steps, is a live flight all along: no
// picture of it shows the REPLAY mark, and its frame rate counts the pictures shown, never the
// frames the rewind re-plays unseen (nor does the re-play's reset of the play show as 0 fps).
TEST_F(RewindTest, ARewoundFlightIsNoPlaybackOnTheScreen) {
    for (const int32_t mode : {kReplayRecording, kReplayOff}) {
        SCOPED_TRACE(mode);
        shown_.clear();
        ASSERT_EQ(Fly({{3000, 4}}, mode), 1);
        size_t rewound = 0;
        for (size_t i = 1; i < shown_.size(); ++i)
            if (shown_[i].frame < shown_[i - 1].frame) rewound = i;
        ASSERT_GT(rewound, 0u);
        for (const Shown& s : shown_) {
            ASSERT_FALSE(s.replaySign) << "frame " << s.frame;
            // 40 pictures a second, and the one that closes a second.
            ASSERT_LE(s.fps, 41) << "frame " << s.frame;
        }
        // The count went on through the rewind: its own picture shows the rate before it.
        EXPECT_GE(shown_[rewound].fps, 39);
        ASSERT_LT(rewound + 80, shown_.size());
        EXPECT_GE(shown_[rewound + 80].fps, 39);
        fs::remove(dir_ / "replay_w.kvr");
        fs::remove_all(dir_ / "replays");
        headless::Reset();
        OpenDisplayWithAssets();
    }
}
