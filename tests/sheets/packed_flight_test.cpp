// The packed sheets draw a whole flight exactly as the plain sheets drew it: every other frame of
// the NORMAL golden flight, four stages of every sheet the game has, drawn both ways from the
// build's pictures and compared pixel for pixel.
#include "base/bitmap.h"
#include "kv_replay/replay_run.h"
#include "platform/common/software_surfaces.h"
#include "platform/headless/headless.h"
#include "render/sheets.h"
#include "tests/plain_blits.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(PackedSheetsInFlight, EveryOtherFrameOfTheGoldenFlightDrawsAsFromPlainSheets) {
    std::array<PlainSheet, SoftwareSurfaces::kCount> plain;
    SoftwareSurfaces packed;
    packed.Open();
    PackedPictureReader reader;
    for (const SheetFile& f : kSheetFiles) {
        const std::string path = std::string(KV_BIN_DIR) + "/" + f.path;
        const Bitmap picture = LoadBitmapFile(path);
        PlainSheet& p = plain.at(static_cast<size_t>(f.id));
        p.width = picture.width;
        p.height = picture.height;
        p.pixels = picture.pixels;
        p.keyed = f.id <= 42;
        // As the display set-up makes them: created from the packed picture, then keyed.
        const Bitmap read = reader.Load(path, 0);
        packed.CreateSprite(f.id, &read, read.width, read.height);
        if (p.keyed) packed.SetColorKey(f.id, 0);
    }
    PlainSheet back;
    back.width = 640;
    back.height = 480;
    back.pixels.resize(640 * 480);

    int64_t frame = -1, compared = 0;
    std::vector<int64_t> differing;
    const auto compare = [&] {
        if (frame < 0 || frame % 2 != 0) return;
        ++compared;
        if (back.pixels != packed.BackBuffer().pixels) differing.push_back(frame);
    };
    RunOptions options;
    options.watchBlits = [&](const headless::DrawCall& call) {
        if (headless::UpdateCount() != frame) {
            compare();
            frame = headless::UpdateCount();
            std::fill(back.pixels.begin(), back.pixels.end(), 0u);
            packed.Clear();
        }
        if (frame % 2 != 0) return;
        const PlainSheet& sheet = plain.at(static_cast<size_t>(call.src));
        if (call.kind == headless::DrawCall::Blit) {
            PlainBitBlt(back, call.x, call.y, call.w, call.h, sheet, call.sx, call.sy);
            packed.BitBlt(0, call.x, call.y, call.w, call.h, call.src, call.sx, call.sy);
        } else {
            PlainStretchBlt(back, call.x, call.y, call.w, call.h, sheet, call.sx, call.sy, call.sw,
                            call.sh);
            packed.StretchBlt(0, call.x, call.y, call.w, call.h, call.src, call.sx, call.sy,
                              call.sw, call.sh);
        }
    };
    const ReplayOutcome outcome =
        PlayReplayFile(std::string(KV_SOURCE_DIR) + "/tests/replays/normal_run.kvr", options);
    compare();
    ASSERT_TRUE(outcome.played) << outcome.message;
    ASSERT_EQ(outcome.stages.size(), 4u);
    EXPECT_GT(compared, 10000);
    EXPECT_TRUE(differing.empty())
        << differing.size() << " frames differ, the first " << differing.front();
}

} // namespace
