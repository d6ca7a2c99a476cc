// Whole flights from arbitrary replay bytes, as kv_replay plays them: a stage flown from its first
// frame with any seed and any controls, a bounded number of frames, twice to the same end.
//
// Input: byte 0 picks the stage (1..4) and byte 1 the difficulty (3 a damaged level), bytes 2..5
// are the stage's seed, the rest its controls frame by frame.
#include "fuzz_folder.h"

#include "kv_replay/replay_run.h"
#include "persist/binary_file.h"
#include "records/replay.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr int64_t kFrames = 1200; // half a minute of flight

std::vector<uint8_t> ReplayOf(const uint8_t* data, size_t size) {
    std::vector<uint8_t> head(data, data + std::min<size_t>(size, 6));
    head.resize(6, 0);
    const int32_t stage = 1 + head[0] % 4;
    ReplayData = {};
    ReplayData.Inputs.assign(size_t{kReplayFrames} * kReplaySlots, 0);
    ReplayData.Level = head[1] % 4;
    ReplayData.Seeds[static_cast<size_t>(stage)] = GetInt32(head, 2);
    const size_t controls = size > 6 ? std::min<size_t>(size - 6, kReplayFrames) : 0;
    // Bits 64 and 128 never stand in a recording; they are kept to see they change nothing.
    std::copy(data + 6, data + 6 + controls,
              ReplayData.Inputs.begin() + static_cast<ptrdiff_t>(stage - 1) * kReplayFrames);
    return EncodeReplay();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file = ReplayOf(data, size);
    fuzz::PutFile("replay_w.kvr", file.data(), file.size());
    RunOptions options;
    options.frameLimit = kFrames;
    const std::string path = fuzz::Folder() + "replay_w.kvr";
    const ReplayOutcome first = PlayReplayFile(path, options);
    if (!first.played) {
        fuzz::Require(first.status == kReplayDamaged && file[file.size() - 4] == 3,
                      "only a damaged level keeps a whole record from playing");
        return 0;
    }
    fuzz::Require(first.status == kReplayOk || first.status == kReplayNoEnd,
                  "a replay flies until its end or the frame limit, without a game error");
    fuzz::Require(first.finalScore >= 0, "the score never goes below zero");
    const ReplayOutcome second = PlayReplayFile(path, options);
    fuzz::Require(second.stages == first.stages && second.finalScore == first.finalScore &&
                      second.status == first.status,
                  "the same replay flies the same flight");
    return 0;
}
