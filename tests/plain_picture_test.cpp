// The plainer picture: the HUD without its development counters (the random seed, fps and frame
// count) draws everything else as before, and the play does not change.
#include "drawn_text.h"
#include "fixture.h"
#include "kv_replay/replay_run.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/hud.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const std::filesystem::path kFolder = std::filesystem::path(KV_SOURCE_DIR) / "tests" / "replays";

struct CountersChoice {
    explicit CountersChoice(bool shown) { HudCountersShown = shown; }
    ~CountersChoice() { HudCountersShown = true; }
};

} // namespace

class PlainPictureTest : public GameTest {};

TEST_F(PlainPictureTest, TheCountersCellsAreLeftOutAndNothingElse) {
    WriteAssets();
    OpenDisplayWithAssets();
    Stage = 1;
    FrameCounter = 321;
    FpsValue = 40;
    ReplayMode = kReplayPlayback;
    std::vector<headless::DrawCall> frames[2];
    for (const bool shown : {true, false}) {
        const CountersChoice choice(shown);
        headless::ClearDrawLog();
        DrawHud();
        frames[shown ? 1 : 0] = headless::LastFrame();
    }
    const auto& full = frames[1];
    const auto& plain = frames[0];
    for (const int32_t y : {410, 430, 450}) {
        SCOPED_TRACE(y);
        EXPECT_FALSE(TextOnLine(full, y).empty());
        EXPECT_EQ(TextOnLine(plain, y), "");
    }
    EXPECT_EQ(TextOnLine(full, 450), "321 frames");
    // Everything else is drawn alike, in the same order.
    std::vector<headless::DrawCall> rest;
    for (const auto& c : full)
        if (!(c.src == kSheetFont && c.y >= 410)) rest.push_back(c);
    EXPECT_EQ(plain, rest);
}

// A golden replay played with the counters left out gives the state hash of every frame its trail
// holds.
TEST_F(PlainPictureTest, ThePlayIsTheSame) {
    const CountersChoice choice(false);
    RunOptions options;
    options.trail = true;
    const ReplayOutcome outcome =
        PlayReplayFile((kFolder / "practice1_easy.kvr").string(), options);
    ASSERT_EQ(outcome.status, kReplayOk);
    std::ifstream in(kFolder / "practice1_easy.trail", std::ios::binary);
    std::vector<uint32_t> trail;
    unsigned char b[4];
    while (in.read(reinterpret_cast<char*>(b), 4))
        trail.push_back(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    EXPECT_EQ(outcome.trail, trail);
}
