// The ship's hit box and the input display, drawn over a golden flight in the replay theatre:
// the box marks the very point the collision pass tests, the input cells show the replay file's
// own bytes, and neither changes the play (the state hashes stay the trail's).
#include "base/view_options.h"
#include "fixture.h"
#include "persist/config.h"
#include "platform/player_choices.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "render/input_display.h"
#include "screens/practice_tools.h"
#include "screens/replay_theatre.h"
#include "tools/replay/state_hash.h"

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
        headless::WatchBlits([&](const headless::DrawCall&) {
            if (headless::UpdateCount() == hashedAt) return;
            hashedAt = headless::UpdateCount();
            now = {FrameCounter,
                   static_cast<uint32_t>(PlayStateHash()),
                   PlayerShip.X,
                   PlayerShip.Y,
                   PlayerShip.Present != 0,
                   {}};
        });
        headless::OnUpdate([&](int64_t) {
            const auto& log = headless::OutlineLog();
            now.outlines.assign(log.begin() + static_cast<ptrdiff_t>(seenOutlines), log.end());
            seenOutlines = log.size();
            frames_.push_back(now);
        });
        ReplayScreen();
        headless::OnUpdate(nullptr);
        headless::WatchBlits(nullptr);
    }
    std::vector<Frame> frames_;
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
                if (o.left == 10 + c.dx && o.top == 50 + c.dy && o.right - o.left == kInputCell)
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
            EXPECT_EQ(cells[static_cast<size_t>(b)].left, 10 + kInputCells[b].dx);
            EXPECT_EQ(cells[static_cast<size_t>(b)].top, 50 + kInputCells[b].dy);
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
