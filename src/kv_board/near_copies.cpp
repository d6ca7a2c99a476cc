#include "kv_board/near_copies.h"

#include "kv_board/replay_blob.h"

#include "records/replay.h"

#include <algorithm>
#include <cstring>

namespace board {

namespace {

// The file's layout: the inputs of stage s at frame f at kInputs + (s - 1) * frames + f, the
// seed of stage s at kSeeds + 4 * s.
constexpr size_t kInputs = 18;
constexpr size_t kSeeds = kInputs + size_t{kReplayFrames} * kReplaySlots;

int32_t SeedOf(const std::string& file, int32_t stage) {
    int32_t seed = 0;
    std::memcpy(&seed, file.data() + kSeeds + 4 * static_cast<size_t>(stage), 4);
    return seed;
}

bool Whole(const std::string& file, const Entry& e) {
    if (file.size() != kReplayFileSize || e.stages.empty()) return false;
    for (const StageScore& s : e.stages)
        if (s.stage < 1 || s.stage >= kReplaySlots) return false;
    return true;
}

const char* InputsOf(const std::string& file, int32_t stage) {
    return file.data() + kInputs + static_cast<size_t>(stage - 1) * kReplayFrames;
}

} // namespace

std::string TrailIdentity(const std::string& file, const Entry& e, const std::string& trail) {
    if (!Whole(file, e) || trail.empty()) return "";
    std::string played = "play 2;" + std::to_string(e.category.difficulty) + ";" +
                         std::to_string(e.category.practiceStage) + ";";
    for (const StageScore& s : e.stages)
        played += std::to_string(s.stage) + ":" + std::to_string(SeedOf(file, s.stage)) + ":" +
                  std::to_string(s.frames) + ";";
    return Sha256Hex(played + trail);
}

std::string SeedKey(const std::string& file, const Entry& e) {
    if (!Whole(file, e)) return "";
    // Not the board: a whole run and the practice of stage 1 play the same until its clear, and
    // a changed input may turn one into the other.
    const int32_t first = e.stages.front().stage;
    return std::to_string(e.category.difficulty) + ";" + std::to_string(first) + ":" +
           std::to_string(SeedOf(file, first));
}

double DifferingShare(const std::string& file, const Entry& e, const std::string& otherFile) {
    if (!Whole(file, e) || otherFile.size() != kReplayFileSize) return 1.0;
    int64_t played = 0, differing = 0;
    for (const StageScore& s : e.stages) {
        const int32_t frames = std::clamp(s.frames, 0, kReplayFrames);
        played += frames;
        // A stage from another seed is another stage: every frame of it differs.
        if (SeedOf(otherFile, s.stage) != SeedOf(file, s.stage)) {
            differing += frames;
            continue;
        }
        // The other file's inputs as the game would read them on these frames, also past the
        // end of its own play (a changed input may make the copy's play last longer).
        const char* mine = InputsOf(file, s.stage);
        const char* others = InputsOf(otherFile, s.stage);
        // Of each input byte the game reads six bits (the six controls).
        for (int32_t f = 0; f < frames; ++f)
            differing += ((mine[f] ^ others[f]) & 63) != 0;
    }
    return played == 0 ? 1.0 : static_cast<double>(differing) / static_cast<double>(played);
}

} // namespace board
