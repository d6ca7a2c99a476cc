// kv_blit_digest: flies replays headless and prints, for each, how many blits its drawing made and
// one hash over all of them (frame, kind, sheet, source and destination rectangles). A change
// that only moves or renames code must leave both alone: run it before and after and compare.
//   kv_blit_digest FILE.kvr...
#include "kv_replay/replay_run.h"
#include "platform/headless/headless.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// FNV-1a over the fields one at a time, so the hash does not depend on the record's padding.
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void Add(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: kv_blit_digest FILE.kvr...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        int64_t blits = 0;
        Fnv fnv;
        RunOptions options;
        options.watchBlits = [&](const headless::DrawCall& c) {
            ++blits;
            for (int64_t v : {headless::UpdateCount(), static_cast<int64_t>(c.kind), int64_t{c.src},
                              int64_t{c.x}, int64_t{c.y}, int64_t{c.w}, int64_t{c.h}, int64_t{c.sx},
                              int64_t{c.sy}, int64_t{c.sw}, int64_t{c.sh}})
                fnv.Add(v);
        };
        const ReplayOutcome outcome = PlayReplayFile(argv[i], options);
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        if (!outcome.played) {
            std::printf("%s: not played: %s\n", name.c_str(), outcome.message.c_str());
            status = 1;
            continue;
        }
        std::printf("%s: blits %" PRId64 " hash %016" PRIx64 "\n", name.c_str(), blits, fnv.h);
    }
    return status;
}
