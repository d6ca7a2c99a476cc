// Flies replays headless and prints, for each, how many draw calls its play made and one hash of
// them all in order (kind, places, sheet and source of every call, the frame each falls in).
// Two builds that print the same lines drew the same pictures: a change meant to leave the game
// alone is checked by running this before and after it.
//   blit_digest [replay.kvr | folder] ...   (default: the golden replays)
#include "platform/headless/headless.h"
#include "tools/replay/replay_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Digest {
    uint64_t calls = 0;
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    void Add(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
            hash *= 1099511628211ull;
        }
    }
};

std::vector<std::string> Replays(int argc, char** argv) {
    std::vector<std::string> paths, given(argv + 1, argv + argc);
    if (given.empty()) given.push_back(std::string(KV_SOURCE_DIR) + "/tests/replays");
    for (const std::string& g : given) {
        if (!fs::is_directory(g)) {
            paths.push_back(g);
            continue;
        }
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(g))
            if (entry.path().extension() == ".kvr") found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        paths.insert(paths.end(), found.begin(), found.end());
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    int status = 0;
    Digest all;
    const std::vector<std::string> paths = Replays(argc, argv);
    for (const std::string& path : paths) {
        Digest d;
        RunOptions options;
        options.watchBlits = [&](const headless::DrawCall& c) {
            ++d.calls;
            for (const int64_t v : {int64_t{headless::UpdateCount()}, int64_t{c.kind}, int64_t{c.x},
                                    int64_t{c.y}, int64_t{c.w}, int64_t{c.h}, int64_t{c.src},
                                    int64_t{c.sx}, int64_t{c.sy}, int64_t{c.sw}, int64_t{c.sh}})
                d.Add(v);
        };
        const ReplayOutcome out = PlayReplayFile(path, options);
        if (!out.played || out.status != kReplayOk) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), out.message.c_str());
            status = 1;
        }
        std::printf("%-40s %10llu calls  %016llx\n", fs::path(path).filename().c_str(),
                    static_cast<unsigned long long>(d.calls),
                    static_cast<unsigned long long>(d.hash));
        all.calls += d.calls;
        all.Add(static_cast<int64_t>(d.hash));
    }
    std::printf("%-40s %10llu calls  %016llx\n", "all", static_cast<unsigned long long>(all.calls),
                static_cast<unsigned long long>(all.hash));
    return status;
}
