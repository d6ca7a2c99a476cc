// board_replays: makes thousands of distinct replay files for the score board's benchmark.
//   board_replays runs OUT COUNT [SEED]   whole runs: the golden four-stage runs, each another
//                                         play of them: the ship moved one step more on one of
//                                         the last frames the run plays (after its last scoring
//                                         moment), so that every file is a new play to the board
//                                         (which takes one entry per play; start it with
//                                         --near-copy-percent 0, as these are near copies) and
//                                         still flies its whole run
//   board_replays short OUT COUNT [SEED]  short runs: a NORMAL run on a seeded stage-1 seed with
//                                         seeded random controls, flown until the game ends it
//                                         in stage 1 (to fill one board with many players)
#include "persist/binary_file.h"
#include "records/replay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string Name(const std::string& out, long i) {
    char name[64];
    std::snprintf(name, sizeof name, "/replay_w-%06ld.kvr", i);
    return out + name;
}

} // namespace

// The frames of stage 4 of normal_run.kvr and normal_run_easy.kvr.
constexpr size_t kLastFrames[] = {15598, 13388};

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "Usage: board_replays runs|short OUT COUNT [SEED]\n");
        return 2;
    }
    const std::string kind = argv[1], out = argv[2];
    const long count = std::atol(argv[3]);
    std::mt19937_64 random(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
    std::filesystem::create_directories(out);
    std::vector<std::vector<uint8_t>> templates;
    if (kind == "runs") {
        for (const char* golden : {"normal_run.kvr", "normal_run_easy.kvr"}) {
            // Their last stage's frames, as kv_replay finds them (tests/replays/outcomes.txt).
            const std::string path = std::string(KV_SOURCE_DIR) + "/tests/replays/" + golden;
            if (LoadReplayFile(path).status != 0) {
                std::fprintf(stderr, "board_replays: cannot read %s\n", path.c_str());
                return 1;
            }
            templates.push_back(EncodeReplay());
        }
    } else if (kind != "short") {
        std::fprintf(stderr, "board_replays: runs or short\n");
        return 2;
    }
    for (long i = 0; i < count; ++i) {
        std::vector<uint8_t> file;
        if (kind == "runs") {
            const size_t t = static_cast<size_t>(i) % templates.size();
            DecodeReplay(templates[t]);
            // Copy n of a template: the ship moved one step more (a direction, n % 4) on one of
            // its last frames (n / 4 before the end): another play frame by frame, as the board
            // knows plays by the state after every frame.
            const long n = i / static_cast<long>(templates.size());
            ReplayData.Inputs[size_t{kReplayFrames} * 3 + kLastFrames[t] - 1 -
                              static_cast<size_t>(n / 4)] ^= static_cast<uint8_t>(1 << (n % 4));
        } else {
            ReplayData = {};
            ReplayData.Inputs.assign(size_t{kReplayFrames} * kReplaySlots, 0);
            ReplayData.Level = 1; // all on one board: NORMAL, whole run
            ReplayData.Seeds[1] = static_cast<int32_t>(random() | 1);
            // Stage 1's slot: controls that change every few frames, held like a player's.
            uint8_t held = 0;
            for (size_t f = 0; f < 8000; ++f) {
                if (f % 8 == 0) held = static_cast<uint8_t>(random() & 63);
                ReplayData.Inputs[f] = held;
            }
        }
        file = EncodeReplay();
        if (!Write(Name(out, i), file)) {
            std::fprintf(stderr, "board_replays: cannot write %s\n", Name(out, i).c_str());
            return 1;
        }
    }
    return 0;
}
