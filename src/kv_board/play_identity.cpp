#include "kv_board/play_identity.h"

#include "kv_board/replay_blob.h"

#include "records/replay.h"

#include <algorithm>

namespace board {

namespace {

// The file's layout: the inputs of stage s at frame f at kInputs + (s - 1) * frames + f, the
// seed of stage s at kSeeds + 4 * s.
constexpr size_t kInputs = 18;
constexpr size_t kSeeds = kInputs + size_t{kReplayFrames} * kReplaySlots;

void PutNumber(std::string& out, int64_t v) {
    out += std::to_string(v);
    out += ';';
}

} // namespace

std::string PlayIdentity(const std::string& file, const Entry& e) {
    if (file.size() != kReplayFileSize) return "";
    std::string played = "play 1;";
    PutNumber(played, e.category.difficulty);
    PutNumber(played, e.fullScreen ? 1 : 0);
    PutNumber(played, e.category.practiceStage);
    for (const StageScore& s : e.stages) {
        if (s.stage < 1 || s.stage >= kReplaySlots) return "";
        const size_t seedAt = kSeeds + 4 * static_cast<size_t>(s.stage);
        PutNumber(played, s.stage);
        played.append(file, seedAt, 4);
        const int32_t frames = std::clamp(s.frames, 0, kReplayFrames);
        PutNumber(played, frames);
        // Of each input byte the game reads six bits (the six controls); 64 and 128 never.
        const size_t from = kInputs + static_cast<size_t>(s.stage - 1) * kReplayFrames;
        for (size_t f = 0; f < static_cast<size_t>(frames); ++f)
            played += static_cast<char>(file[from + f] & 63);
    }
    return Sha256Hex(played);
}

} // namespace board
