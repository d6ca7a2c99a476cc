// What the sheets cost, in the plain form they had and in the packed form (runs of the pixels
// that are not the colour key) they have now: their memory, reading the 42 pictures at start-up,
// and drawing from them. The drawing is every 16th frame of the NORMAL golden flight, each blit
// as the game made it, drawn with the plain copy loop and with the packed sheets; both must give
// the same pictures before anything is timed.
#include "base/bitmap.h"
#include "platform/common/software_surfaces.h"
#include "platform/headless/headless.h"
#include "render/sheets.h"
#include "tools/replay/replay_run.h"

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

// The plain sheets and their copy loops as they were before the sheets were packed.
struct PlainSheet {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool keyed = false;
    uint32_t key = 0;
};

void PlainBitBlt(std::vector<uint32_t>& back, int32_t x, int32_t y, int32_t w, int32_t h,
                 const PlainSheet& s, int32_t sx, int32_t sy) {
    if (s.width == 0 || w <= 0 || h <= 0) return;
    if (sx < 0) {
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min(w, s.width - sx);
    h = std::min(h, s.height - sy);
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    w = std::min(w, 640 - x);
    h = std::min(h, 480 - y);
    if (w <= 0 || h <= 0) return;
    for (int32_t row = 0; row < h; ++row) {
        const uint32_t* sp = &s.pixels[static_cast<size_t>(sy + row) * s.width + sx];
        uint32_t* dp = &back[static_cast<size_t>(y + row) * 640 + x];
        if (!s.keyed) {
            std::copy_n(sp, w, dp);
        } else {
            const uint32_t key = s.key;
            for (int32_t i = 0; i < w; ++i)
                dp[i] = sp[i] != key ? sp[i] : dp[i];
        }
    }
}

void PlainStretchBlt(std::vector<uint32_t>& back, int32_t x, int32_t y, int32_t w, int32_t h,
                     const PlainSheet& s, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    if (s.width == 0 || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    const int32_t x0 = std::max(x, 0), x1 = std::min(x + w, 640);
    const int32_t y0 = std::max(y, 0), y1 = std::min(y + h, 480);
    for (int32_t dy = y0; dy < y1; ++dy) {
        const int32_t py = sy + static_cast<int32_t>(static_cast<int64_t>(dy - y) * sh / h);
        if (py < 0 || py >= s.height) continue;
        for (int32_t dx = x0; dx < x1; ++dx) {
            const int32_t px = sx + static_cast<int32_t>(static_cast<int64_t>(dx - x) * sw / w);
            if (px < 0 || px >= s.width) continue;
            const uint32_t c = s.pixels[static_cast<size_t>(py) * s.width + px];
            if (!s.keyed || c != s.key) back[static_cast<size_t>(dy) * 640 + dx] = c;
        }
    }
}

struct Sheets {
    std::array<PlainSheet, SoftwareSurfaces::kCount> plain;
    SoftwareSurfaces packed;
    std::vector<std::vector<headless::DrawCall>> frames;
    size_t blits = 0;
    double plainMiB = 0, packedMiB = 0;
    std::string fault; // empty when both forms draw every frame alike
};

double MiB(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void DrawPlain(Sheets& s, const std::vector<headless::DrawCall>& frame,
               std::vector<uint32_t>& back) {
    std::fill(back.begin(), back.end(), 0u);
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

        std::vector<uint32_t> back(640 * 480);
        for (size_t i = 0; i < s.frames.size() && s.fault.empty(); ++i) {
            DrawPlain(s, s.frames[i], back);
            DrawPacked(s, s.frames[i]);
            if (back != s.packed.BackBuffer().pixels)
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
    std::vector<uint32_t> back(640 * 480);
    for (auto _ : state)
        for (const auto& frame : s.frames) {
            DrawPlain(s, frame, back);
            benchmark::DoNotOptimize(back.data());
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
