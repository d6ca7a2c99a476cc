// A replay file as the launch pad checks it and the playback reads it, then the seeds and inputs
// a played-back flight takes from it.
#include "fuzz_folder.h"

#include "base/errors.h"
#include "persist/binary_file.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr uint8_t kCompact = 0xE5;

// A whole replay file is 393,262 bytes of mostly zeros, too large to mutate quickly. An input
// that starts with kCompact describes one instead: a signed size change from the whole size, the
// 18 header bytes, the 28 bytes of seeds and level, then the first input bytes; the rest is zero.
// Any other input is the file itself (short and damaged files, or a real replay).
std::vector<uint8_t> FileOf(const uint8_t* data, size_t size) {
    if (size == 0 || data[0] != kCompact) return {data, data + size};
    std::vector<uint8_t> d(data + 1, data + size);
    d.resize(std::max<size_t>(d.size(), 1 + 18 + 28), 0);
    const auto change = static_cast<int8_t>(d[0]);
    std::vector<uint8_t> file(kReplayFileSize, 0);
    std::copy(d.begin() + 1, d.begin() + 19, file.begin());
    std::copy(d.begin() + 19, d.begin() + 47, file.end() - 28);
    const size_t inputs = std::min(d.size() - 47, kReplayFileSize - 18 - 28);
    std::copy(d.begin() + 47, d.begin() + 47 + static_cast<ptrdiff_t>(inputs), file.begin() + 18);
    file.resize(static_cast<size_t>(static_cast<ptrdiff_t>(kReplayFileSize) + change), 0);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
    const std::vector<uint8_t> file = FileOf(input, inputSize);
    const uint8_t* data = file.data();
    const size_t size = file.size();
    FullScreen = 0;
    fuzz::PutFile("replay_w.kvr", data, size);
    const bool usable = ReplayFileUsable();
    bool read = true;
    try {
        PrepareReplay(kReplayPlayback);
    } catch (const KvError& e) {
        read = false;
        fuzz::Require(e.Number() == kErrInputPastEnd, "a damaged replay is input past its end");
    }
    // The launch pad and playback both read the first whole record of a file, a longer file
    // included; neither takes a file shorter than a whole record.
    fuzz::Require(usable == read, "the launch pad accepts exactly the files playback reads");
    if (!read) return 0;
    // What was read is the record of the file (compared field by field: a whole record is large).
    fuzz::Require(ReplayData.Inputs.size() == kReplayFileSize - 18 - 28 &&
                      std::equal(ReplayData.Inputs.begin(), ReplayData.Inputs.end(), data + 18),
                  "the inputs are the file's");
    for (size_t s = 0; s < kReplaySlots; ++s)
        fuzz::Require(ReplayData.Seeds[s] == GetInt32(file, kReplayFileSize - 28 + 4 * s),
                      "each seed is the file's");
    fuzz::Require(ReplayData.Level == GetInt32(file, kReplayFileSize - 4),
                  "the level is the file's");

    // A flight through every stage slot: the seeds re-seed the generator, the inputs are read
    // frame by frame, past the end of the buffer too.
    ReplayMode = kReplayPlayback;
    for (Stage = 0; Stage <= 6; ++Stage) {
        SeedStage();
        for (int i = 0; i < 4; ++i)
            RandomInt(0, 100);
        const int32_t slot = Stage - 1;
        for (int32_t frame : {-1, 0, 1, 65535, 65536, 1 << 30}) {
            const bool inside = frame >= 0 && frame < 65536 && slot >= 0 && slot < 6;
            const uint8_t expected =
                inside ? data[18 + static_cast<size_t>(slot) * 65536 + static_cast<size_t>(frame)]
                       : 0;
            fuzz::Require(ReplayInputByte(frame, slot) == expected,
                          "each frame's byte of its stage, and nothing outside the buffer");
        }
    }
    ReplayMode = kReplayOff;
    Stage = 1;
    return 0;
}
