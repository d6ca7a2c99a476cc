// What the sheets cost, in the plain form they had and in the packed form (runs of the pixels
// that are not the colour key) they have now: their memory, reading the 42 pictures at start-up,
// and drawing from them. The drawing is every 16th frame of the NORMAL golden flight, each blit
// as the game made it, drawn with the plain copy loop and with the packed sheets; both must give
// the same pictures before anything is timed.
#include "base/bitmap.h"
#include "kv_replay/replay_run.h"
#include "platform/common/software_surfaces.h"
#include "platform/headless/headless.h"
#include "render/sheets.h"
#include "tests/plain_blits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

const std::string kFlight = std::string(KV_SOURCE_DIR) + "/tests/replays/normal_run.kvr";
constexpr int64_t kEveryNthFrame = 16;

std::string PicturePath(const SheetFile& f) {
    return std::string(KV_BIN_DIR) + "/" + f.path;
}

bool Keyed(int32_t id) {
    return id <= 42;
}

struct Sheets {
    std::array<PlainSheet, SoftwareSurfaces::kCount> plain;
    SoftwareSurfaces packed;
    std::vector<std::vector<headless::DrawCall>> frames;
    size_t blits = 0;
    double plainMiB = 0, packedMiB = 0;
    std::string fault; // empty when both forms draw every frame alike
};

PlainSheet BackBuffer() {
    PlainSheet back;
    back.width = 640;
    back.height = 480;
    back.pixels.resize(640 * 480);
    return back;
}

double MiB(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void DrawPlain(Sheets& s, const std::vector<headless::DrawCall>& frame, PlainSheet& back) {
    std::fill(back.pixels.begin(), back.pixels.end(), 0u);
    for (const headless::DrawCall& d : frame) {
        const PlainSheet& sheet = s.plain.at(static_cast<size_t>(d.src));
        if (d.kind == headless::DrawCall::Blit)
            PlainBitBlt(back, d.x, d.y, d.w, d.h, sheet, d.sx, d.sy);
        else
            PlainStretchBlt(back, d.x, d.y, d.w, d.h, sheet, d.sx, d.sy, d.sw, d.sh);
    }
}

void DrawPacked(Sheets& s, const std::vector<headless::DrawCall>& frame) {
    s.packed.Clear();
    for (const headless::DrawCall& d : frame) {
        if (d.kind == headless::DrawCall::Blit)
            s.packed.BitBlt(0, d.x, d.y, d.w, d.h, d.src, d.sx, d.sy);
        else
            s.packed.StretchBlt(0, d.x, d.y, d.w, d.h, d.src, d.sx, d.sy, d.sw, d.sh);
    }
}

Sheets& TheSheets() {
    static Sheets s = [] {
        Sheets s;
        RunOptions options;
        options.watchBlits = [&](const headless::DrawCall& call) {
            const int64_t frame = headless::UpdateCount();
            if (frame % kEveryNthFrame != 0) return;
            const size_t at = static_cast<size_t>(frame / kEveryNthFrame);
            if (s.frames.size() <= at) s.frames.resize(at + 1);
            s.frames[at].push_back(call);
            ++s.blits;
        };
        const ReplayOutcome outcome = PlayReplayFile(kFlight, options);
        if (!outcome.played) s.fault = "the flight did not play: " + outcome.message;

        s.packed.Open();
        PackedPictureReader reader;
        size_t plainBytes = 0, packedBytes = 0;
        for (const SheetFile& f : kSheetFiles) {
            const Bitmap plain = LoadBitmapFile(PicturePath(f));
            PlainSheet& p = s.plain.at(static_cast<size_t>(f.id));
            p.width = plain.width;
            p.height = plain.height;
            p.pixels = plain.pixels;
            p.keyed = Keyed(f.id);
            plainBytes += p.pixels.size() * sizeof(uint32_t);
            // As the game makes them: created from the packed picture, then keyed.
            const Bitmap packed = reader.Load(PicturePath(f), 0);
            s.packed.CreateSprite(f.id, &packed, packed.width, packed.height);
            if (p.keyed) s.packed.SetColorKey(f.id, 0);
            const Surface& made = s.packed.Get(f.id);
            packedBytes += made.pixels.size() * sizeof(uint32_t) +
                           made.runs.size() * sizeof(PixelRun) +
                           made.rowRuns.size() * sizeof(uint32_t);
        }
        s.plainMiB = MiB(plainBytes);
        s.packedMiB = MiB(packedBytes);

        PlainSheet back = BackBuffer();
        for (size_t i = 0; i < s.frames.size() && s.fault.empty(); ++i) {
            DrawPlain(s, s.frames[i], back);
            DrawPacked(s, s.frames[i]);
            if (back.pixels != s.packed.BackBuffer().pixels)
                s.fault = "frame " + std::to_string(i * kEveryNthFrame) + " differs";
        }
        if (s.fault.empty() && s.blits == 0) s.fault = "the flight drew nothing";
        return s;
    }();
    return s;
}

void Report(benchmark::State& state, const Sheets& s) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.blits));
    state.counters["frames"] = static_cast<double>(s.frames.size());
    state.counters["plain_MiB"] = s.plainMiB;
    state.counters["packed_MiB"] = s.packedMiB;
}

void BM_FlightBlitsPlainSheets(benchmark::State& state) {
    Sheets& s = TheSheets();
    if (!s.fault.empty()) return state.SkipWithError(s.fault.c_str());
    PlainSheet back = BackBuffer();
    for (auto _ : state)
        for (const auto& frame : s.frames) {
            DrawPlain(s, frame, back);
            benchmark::DoNotOptimize(back.pixels.data());
        }
    Report(state, s);
}
BENCHMARK(BM_FlightBlitsPlainSheets)->Unit(benchmark::kMillisecond);

void BM_FlightBlitsPackedSheets(benchmark::State& state) {
    Sheets& s = TheSheets();
    if (!s.fault.empty()) return state.SkipWithError(s.fault.c_str());
    for (auto _ : state)
        for (const auto& frame : s.frames) {
            DrawPacked(s, frame);
            benchmark::DoNotOptimize(s.packed.BackBuffer().pixels.data());
        }
    Report(state, s);
}
BENCHMARK(BM_FlightBlitsPackedSheets)->Unit(benchmark::kMillisecond);

// Reading the 42 pictures as the graphics load does: every plain picture kept, as before, or
// each packed as it is read.
void BM_ReadSheetsPlain(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Bitmap> pictures;
        for (const SheetFile& f : kSheetFiles)
            pictures.push_back(LoadBitmapFile(PicturePath(f)));
        benchmark::DoNotOptimize(pictures.data());
    }
}
BENCHMARK(BM_ReadSheetsPlain)->Unit(benchmark::kMillisecond);

void BM_ReadSheetsPacked(benchmark::State& state) {
    for (auto _ : state) {
        PackedPictureReader reader;
        std::vector<Bitmap> pictures;
        for (const SheetFile& f : kSheetFiles)
            pictures.push_back(reader.Load(PicturePath(f), 0));
        benchmark::DoNotOptimize(pictures.data());
    }
}
BENCHMARK(BM_ReadSheetsPacked)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
