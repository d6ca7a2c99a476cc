// The ship's hit box and the input display, drawn over a golden flight in the replay theatre:
// the box marks the very point the collision pass tests, the input cells show the replay file's
// own bytes, and neither changes the play (the state hashes stay the trail's).
#include "base/view_options.h"
#include "fixture.h"
#include "kv_replay/state_hash.h"
#include "persist/config.h"
#include "platform/player_choices.h"
#include "platform/system.h"
#include "player/collisions.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/input_display.h"
#include "render/sheets.h"
#include "screens/practice_tools.h"
#include "screens/replay_seek.h"
#include "screens/replay_theatre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kFolder = fs::path(KV_SOURCE_DIR) / "tests" / "replays";

constexpr int32_t kMarkColour = 0xFF00FF; // the hit pixel itself

// One frame as the theatre shows it: the state after its logic, and the outlines it drew.
struct Frame {
    int32_t frame = 0;
    uint32_t hash = 0;
    float x = 0, y = 0;
    bool present = false;
    std::vector<headless::OutlineCall> outlines;
    bool paused = false, bossGauge = false;
    std::vector<headless::DrawCall> calls;      // the picture's blits
    std::vector<headless::OutlineCall> picture; // and outlines, since its clear
    uint32_t at = 0;                            // virtual ms when it was shown
};

class PracticeViewsTest : public GameTest {
  protected:
    // Watches `golden` in the theatre at x1, from its start to its end.
    void Watch(const std::string& golden) {
        WriteAssets();
        OpenDisplayWithAssets();
        fs::copy_file(kFolder / golden, dir_ / "replay_w.kvr");
        ASSERT_EQ(LoadReplayFile((dir_ / "replay_w.kvr").string()).status, 0);
        const int32_t practice = RecordedPracticeStage();
        PracticeMode = practice > 0 ? -1 : 0;
        StartStage = practice;
        Stage = 0;
        ReplayMode = kReplayPlayback;
        Frame now;
        int64_t hashedAt = -1;
        size_t seenOutlines = 0;
        // The blits of the picture being built (the watcher takes them from the draw log).
        std::vector<headless::DrawCall> blits;
        size_t blitsSince = SIZE_MAX;
        headless::WatchBlits([&](const headless::DrawCall& call) {
            if (keepCalls_) {
                const size_t clear = LastClear();
                if (clear != blitsSince) blits.clear();
                blitsSince = clear;
                blits.push_back(call);
            }
            if (headless::UpdateCount() == hashedAt) return;
            hashedAt = headless::UpdateCount();
            now = {FrameCounter,
                   static_cast<uint32_t>(PlayStateHash()),
                   PlayerShip.X,
                   PlayerShip.Y,
                   PlayerShip.Present != 0,
                   {},
                   false,
                   false,
                   {},
                   {},
                   0};
        });
        headless::OnUpdate([&](int64_t) {
            const auto& log = headless::OutlineLog();
            now.outlines.assign(log.begin() + static_cast<ptrdiff_t>(seenOutlines), log.end());
            seenOutlines = log.size();
            now.paused = Paused != 0;
            now.at = headless::Now();
            now.bossGauge = BossTimer.Shown != 0;
            if (keepCalls_) {
                // The whole picture since its clear: a pause shows what was drawn before it too.
                const size_t clear = LastClear();
                now.calls = clear == blitsSince ? blits : std::vector<headless::DrawCall>{};
                now.picture.clear();
                for (size_t i = log.size(); i > 0 && log[i - 1].drawIndex >= clear; --i)
                    now.picture.push_back(log[i - 1]);
            }
            frames_.push_back(now);
        });
        ReplayScreen();
        headless::OnUpdate(nullptr);
        headless::WatchBlits(nullptr);
    }
    std::vector<Frame> frames_;
    bool keepCalls_ = false;
    // Where the picture being built began in the draw log (it holds the clears and updates).
    static size_t LastClear() {
        const auto& draws = headless::DrawLog();
        size_t clear = draws.size();
        while (clear > 0 && draws[clear - 1].kind != headless::DrawCall::Clear)
            --clear;
        return clear;
    }
};

} // namespace

// Every frame of a golden flight with the hit box on: one mark, on the pixel of the point the
// collision pass tests (within half a pixel of the ship's X and Y), none without a ship; the
// hashes are the trail's.
TEST_F(PracticeViewsTest, TheHitBoxSitsOnTheCollisionPointAndChangesNothing) {
    ShipHitBoxShown = true;
    Watch("practice2_normal.kvr");
    ShipHitBoxShown = false;
    const std::vector<uint32_t> trail = ReadTrail(kFolder / "practice2_normal.trail");
    ASSERT_EQ(frames_.size(), trail.size());
    int32_t absent = 0;
    for (size_t i = 0; i < frames_.size(); ++i) {
        const Frame& f = frames_[i];
        ASSERT_EQ(f.hash, trail[i]) << "frame " << i;
        std::vector<headless::OutlineCall> marks;
        for (const auto& o : f.outlines)
            if (o.colour == kMarkColour) marks.push_back(o);
        if (!f.present) {
            EXPECT_TRUE(marks.empty()) << "frame " << i;
            ++absent;
            continue;
        }
        ASSERT_EQ(marks.size(), 1u) << "frame " << i;
        const auto& m = marks[0];
        EXPECT_EQ(m.right - m.left, 1);
        EXPECT_EQ(m.bottom - m.top, 1);
        EXPECT_LE(std::fabs(f.x - static_cast<float>(m.left)), 0.5f) << "frame " << i;
        EXPECT_LE(std::fabs(f.y - static_cast<float>(m.top)), 0.5f) << "frame " << i;
    }
    // Off, nothing is drawn for it.
    frames_.clear();
    fs::remove(dir_ / "replay_w.kvr");
    headless::Reset();
    Watch("practice2_normal.kvr");
    for (const Frame& f : frames_)
        for (const auto& o : f.outlines)
            ASSERT_NE(o.colour, kMarkColour);
}

// The input cells of every frame shown read back as the replay file's byte of that frame; the
// inputs key hides them from the moment it is pressed.
TEST_F(PracticeViewsTest, TheInputDisplayShowsTheReplaysBytes) {
    const std::vector<uint8_t> file = ReadBytes(kFolder / "practice1_easy.kvr");
    constexpr uint32_t kHiddenAt = 1000 + 60000; // virtual ms: frame 2400
    headless::HoldKey(kInputsKey, kHiddenAt, kHiddenAt + 60);
    InputDisplayShown = true;
    KeepReplayBarChoice(true); // the inputs stand beside the bar
    Watch("practice1_easy.kvr");
    ASSERT_GT(frames_.size(), 3000u);
    int32_t shown = 0, held = 0;
    for (size_t i = 0; i < frames_.size(); ++i) {
        const Frame& f = frames_[i];
        std::vector<headless::OutlineCall> cells;
        for (const auto& o : f.outlines)
            for (const InputCell& c : kInputCells)
                if (o.left == kInputDisplayX + c.dx && o.top == kInputDisplayY + c.dy &&
                    o.right - o.left == kInputCell)
                    cells.push_back(o);
        if (i >= 2401) {
            EXPECT_TRUE(cells.empty()) << "frame " << i;
            continue;
        }
        if (i < 2399) {
            ASSERT_EQ(cells.size(), 6u) << "frame " << i;
        }
        if (cells.size() != 6) continue;
        // Stage 1's byte of this frame, as the file holds it (after its 18 header bytes).
        const uint8_t expected = file.at(18 + static_cast<size_t>(f.frame));
        for (int b = 0; b < 6; ++b) {
            EXPECT_EQ(cells[static_cast<size_t>(b)].left, kInputDisplayX + kInputCells[b].dx);
            EXPECT_EQ(cells[static_cast<size_t>(b)].top, kInputDisplayY + kInputCells[b].dy);
            const bool drawnHeld = cells[static_cast<size_t>(b)].penWidth > 1;
            ASSERT_EQ(drawnHeld, ((expected >> b) & 1) != 0) << "frame " << i << " bit " << b;
            held += drawnHeld;
        }
        ++shown;
    }
    EXPECT_GT(shown, 2000);
    EXPECT_GT(held, 1000);
    InputDisplayShown = true;
}

// Paused in a boss fight and stepped frame by frame, the input display stays as the inputs key
// left it, and none of its cells lies over anything the HUD draws: the boss gauge, the counters,
// the REPLAY mark, the score and the shield and graze boxes. The inputs key, still paused, hides
// it from the held picture at once.
TEST_F(PracticeViewsTest, TheInputDisplayStaysWhilePausedClearOfTheHud) {
    // The first frame of the boss fight, from a silent re-play.
    ASSERT_EQ(LoadReplayFile((kFolder / "practice1_easy.kvr").string()).status, 0);
    PracticeMode = -1;
    StartStage = RecordedPracticeStage();
    ReplayMode = kReplayPlayback;
    int64_t boss = -1;
    ReplayToFrame(kLongestReplayPlay, [&](int64_t at) {
        if (boss < 0 && BossTimer.Shown) boss = at;
    });
    ASSERT_GT(boss, 0);
    // Paused 5 s into it; Space steps twice, then the play resumes and ends.
    const uint32_t pause = 1000 + static_cast<uint32_t>(boss + 200) * 25;
    headless::HoldKey(VK_ESCAPE, pause, pause + 60);
    headless::HoldKey(kTheatreStep, pause + 300, pause + 360);
    headless::HoldKey(kTheatreStep, pause + 600, pause + 660);
    constexpr uint32_t kHide = 750;
    headless::HoldKey(kInputsKey, pause + kHide, pause + kHide + 60);
    headless::HoldKey(VK_F6, pause + 900, pause + 1000);
    InputDisplayShown = true;
    KeepReplayBarChoice(true);
    keepCalls_ = true;
    Watch("practice1_easy.kvr");

    int32_t pausedShown = 0, hiddenShown = 0, steppedTo = -1;
    for (const Frame& f : frames_) {
        if (!f.paused) continue;
        ASSERT_TRUE(f.bossGauge) << "frame " << f.frame;
        std::vector<headless::OutlineCall> cells;
        for (const auto& o : f.picture)
            if (o.right - o.left == kInputCell && o.bottom - o.top == kInputCell)
                cells.push_back(o);
        if (f.at >= pause + kHide) {
            EXPECT_TRUE(cells.empty()) << "paused on frame " << f.frame;
            EXPECT_EQ(f.frame, steppedTo);
            ++hiddenShown;
            continue;
        }
        steppedTo = f.frame;
        ASSERT_EQ(cells.size(), 6u) << "paused on frame " << f.frame;
        ++pausedShown;
        // The HUD's pictures: its texts and digits, and its cells of the two title sheets (the
        // sparks of those sheets are smaller than any of them).
        for (const auto& c : f.calls) {
            const bool hud = c.src == kSheetFont || c.src == kSheetNumber ||
                             ((c.src == kSheetTitle || c.src == kSheetTitle2) && c.w >= 20);
            if (!hud ||
                (c.kind != headless::DrawCall::Blit && c.kind != headless::DrawCall::Stretch))
                continue;
            for (const auto& o : cells)
                ASSERT_FALSE(o.left < c.x + c.w && c.x < o.right && o.top < c.y + c.h &&
                             c.y < o.bottom)
                    << "input cell (" << o.left << ", " << o.top << ") over a HUD picture at ("
                    << c.x << ", " << c.y << ") " << c.w << " x " << c.h;
        }
    }
    // The pause's picture and the two steps', then the same frame without the inputs.
    EXPECT_GE(pausedShown, 3);
    EXPECT_GE(hiddenShown, 1);
    InputDisplayShown = true;
}
