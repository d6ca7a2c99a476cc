// kv_frames: flies a replay headless and writes the pictures of chosen moments of its play as PNG
// files, drawn with the pictures of a program folder, the plain picture (no development counters)
// as the page and the videos show it. A moment is seconds of play from the replay's first frame,
// 40 frames a second across its stages, as a video of it counts them.
//   kv_frames PROGRAM_FOLDER REPLAY OUTDIR SECONDS...
// writes OUTDIR/tSECONDS.png for each; the pictures are read from PROGRAM_FOLDER/image.
#include "base/bitmap.h"
#include "base/errors.h"
#include "kv_replay/replay_run.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "render/hud.h"
#include "render/sheets.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool WritePng(const std::vector<uint32_t>& picture, const fs::path& path) {
    constexpr int kW = kBackBufferWidth, kH = kBackBufferHeight;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kH; ++y)
        std::copy(picture.begin() + y * kW, picture.begin() + (y + 1) * kW,
                  reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride));
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: kv_frames PROGRAM_FOLDER REPLAY OUTDIR SECONDS...\n");
        return 2;
    }
    const fs::path folder = argv[1], out = argv[3];
    std::map<int64_t, std::string> wanted; // play frame (from 1) -> file name
    for (int i = 4; i < argc; ++i) {
        char* end = nullptr;
        const long seconds = std::strtol(argv[i], &end, 10);
        if (!*argv[i] || *end || seconds < 0 || seconds > 100000) {
            std::fprintf(stderr, "kv_frames: %s is no whole number of seconds\n", argv[i]);
            return 2;
        }
        // Appended, not "t" + ...: GCC 12 warns falsely on a literal before a temporary string.
        std::string name = "t";
        name += std::to_string(seconds) + ".png";
        wanted[int64_t{seconds} * 40 + 1] = std::move(name);
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "kv_frames: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    std::vector<Bitmap> sheets;
    bool loaded = false, failed = false;
    int64_t frames = 0;
    std::string pending; // the file of the frame being drawn
    RunOptions options;
    options.afterLogic = [&] {
        ++frames;
        const auto it = wanted.find(frames);
        if (it == wanted.end() || failed) return;
        if (!loaded) {
            // The display and the pictures, once: the play itself runs quiet and undrawn.
            DTInit(kDisplayWindowed, 0);
            sheets.reserve(kSheetFiles.size());
            for (const SheetFile& s : kSheetFiles) {
                try {
                    sheets.push_back(LoadBitmapFile((folder / s.path).string()));
                } catch (const KvError& e) {
                    std::fprintf(stderr, "kv_frames: %s: %s\n", (folder / s.path).c_str(),
                                 e.what());
                    failed = true;
                    return;
                }
                DTCreateSprite(s.id, &sheets.back(), sheets.back().width, sheets.back().height);
                if (s.keyed) DTSetColorKey(s.id, 0);
            }
            loaded = true;
        }
        HudCountersShown = false;
        pending = it->second;
        headless::SetQuiet(false);
        headless::OnUpdate([&](int64_t) {
            if (pending.empty()) return;
            if (!WritePng(headless::Surfaces().BackBuffer().pixels, out / pending)) {
                std::fprintf(stderr, "kv_frames: cannot write %s\n", (out / pending).c_str());
                failed = true;
            }
            wanted.erase(frames);
            pending.clear();
            headless::SetQuiet(true);
        });
    };
    const ReplayOutcome outcome = PlayReplayFile(argv[2], options);
    headless::OnUpdate(nullptr);
    if (!outcome.played) {
        std::fprintf(stderr, "kv_frames: %s: %s\n", argv[2], outcome.message.c_str());
        return 1;
    }
    for (const auto& [frame, name] : wanted)
        std::fprintf(stderr, "kv_frames: the play ended before %s (%lld frames)\n", name.c_str(),
                     static_cast<long long>(frames));
    return failed || !wanted.empty() ? 1 : 0;
}
