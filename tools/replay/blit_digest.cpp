// blit_digest: flies replays headless and prints, for each, how many drawing calls its play made
// and one hash over all of them (kind, places, sizes, sheet). Two builds that print the same lines
// draw the same pictures; a change meant to alter nothing is checked against the lines printed
// before it.
#include "tools/replay/replay_run.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// FNV-1a over the call's fields, each as four little-endian bytes: the same on every machine.
void Mix(uint64_t& h, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        h ^= (u >> (8 * i)) & 0xFFu;
        h *= 0x100000001B3ull;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.path().extension() == ".kvr") files.push_back(e.path().string());
        } else {
            files.push_back(p.string());
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "Usage: blit_digest FOLDER|FILE.kvr...\n");
        return 2;
    }
    std::sort(files.begin(), files.end());
    int status = 0;
    for (const std::string& file : files) {
        uint64_t count = 0, hash = 0xCBF29CE484222325ull;
        RunOptions options;
        options.watchBlits = [&](const headless::DrawCall& c) {
            ++count;
            for (int32_t v : {int32_t(c.kind), c.x, c.y, c.w, c.h, c.src, c.sx, c.sy, c.sw, c.sh})
                Mix(hash, v);
        };
        const ReplayOutcome outcome = PlayReplayFile(file, options);
        const std::string name = std::filesystem::path(file).filename().string();
        if (!outcome.played) {
            std::printf("%s: not played: %s\n", name.c_str(), outcome.message.c_str());
            status = 1;
            continue;
        }
        std::printf("%s: %" PRIu64 " calls, hash %016" PRIx64 "\n", name.c_str(), count, hash);
    }
    return status;
}
