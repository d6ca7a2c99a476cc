/*
 * Keeps the replay buffer: one input byte per frame and stage slot, one seed per stage, and the
 * difficulty. It converts the buffer to and from the fixed-size replay file. PrepareReplay clears
 * or loads the buffer before play. During play, SeedStage runs at each stage start and RecordFrame
 * runs each frame. SaveReplay writes the whole record afterwards. The file layout is an 18-byte
 * header, the inputs, six seeds and the level.
 */
#include "replay.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "base/files.h"
#include "base/shell_flags.h"
#include "persist/binary_file.h"
#include "persist/config.h"
#include "play/input.h"
#include "play/math.h"
#include "play/play_state.h"

#include <cmath>

int32_t ReplayMode = kReplayOff;
ReplayDataRecord ReplayData;
std::vector<uint8_t> ReplayFileImage;

namespace {

// The header is one int16 and four int32 values, 2 + 16 bytes.
constexpr size_t kInputsAt = 18;
// The seeds start at 18 + 65536 * 6 = 393234, and the level at 393234 + 24 = 393258, leaving 4
// bytes to reach the file size.
constexpr size_t kSeedsAt = kInputsAt + size_t{kReplayFrames} * kReplaySlots;
constexpr size_t kLevelAt = kSeedsAt + 4 * kReplaySlots;

// Slot-major layout: frame 10 of slot 2 is at 2 * 65536 + 10 = 131082.
size_t InputIndex(int32_t frame, int32_t slot) {
    return static_cast<size_t>(slot) * kReplayFrames + static_cast<size_t>(frame);
}

// The size must match exactly, and the header fields must be 2, the frame count, 0, the slot count
// and 0, as EncodeReplay writes them.
bool HeaderIsRight(const std::vector<uint8_t>& bytes) {
    return bytes.size() == kReplayFileSize && GetInt16(bytes, 0) == 2 &&
           GetInt32(bytes, 2) == kReplayFrames && GetInt32(bytes, 6) == 0 &&
           GetInt32(bytes, 10) == kReplaySlots && GetInt32(bytes, 14) == 0;
}

void ClearReplayData() {
    ReplayData.Inputs.assign(size_t{kReplayFrames} * kReplaySlots, 0);
    ReplayData.Seeds.fill(0);
    ReplayData.Level = 0;
}

} // namespace

uint8_t ReplayInputByte(int32_t frame, int32_t slot) {
    if (frame < 0 || frame >= kReplayFrames || slot < 0 || slot >= kReplaySlots) return 0;
    const size_t at = InputIndex(frame, slot);
    return at < ReplayData.Inputs.size() ? ReplayData.Inputs[at] : 0;
}

std::string ReplayFilePath() {
    // The path depends on the FullScreen global at the time of the call, so each display mode
    // keeps its own file.
    return ProgramFolder + (FullScreen ? "replay_f.kvr" : "replay_w.kvr");
}

void PrepareReplay(int32_t mode) {
    if (mode == kReplayOff) return;
    ClearReplayData();
    // Recording stores the difficulty in the record; playback takes the level from the file.
    if (mode == kReplayRecording) ReplayData.Level = Difficulty;
    if (mode == kReplayPlayback) {
        // A file already read by the caller is not opened again (it may have changed since).
        const std::vector<uint8_t> bytes = ReplayFileImage.empty()
                                               ? ReadRecord(ReplayFilePath(), kReplayFileSize)
                                               : ReplayFileImage;
        // The launch pad refuses a file that is not a whole record; one changed since then is a
        // damaged file, not a replay.
        if (!DecodeReplay(bytes)) throw MakeError(kErrInputPastEnd);
    }
}

void RecordFrame() {
    // Stages 1..kReplaySlots map to slots 0..kReplaySlots-1; other stages and frames outside the
    // buffer are not recorded.
    if (ReplayMode != kReplayRecording || Stage < 1 || Stage > kReplaySlots) return;
    if (FrameCounter < 0 || FrameCounter >= kReplayFrames) return;
    const size_t at = InputIndex(FrameCounter, Stage - 1);
    if (at >= ReplayData.Inputs.size()) return;
    // Bits 1, 2, 4 and 8 are up, down, left and right; 16 is the wide shot and 32 the straight
    // shot.
    uint8_t bits = 0;
    if (InputState.Up) bits |= 1;
    if (InputState.Down) bits |= 2;
    if (InputState.Left) bits |= 4;
    if (InputState.Right) bits |= 8;
    if (InputState.ShotWide) bits |= 16;
    if (InputState.ShotStraight) bits |= 32;
    ReplayData.Inputs[at] = bits;
}

void SeedStage() {
    if (ReplayMode != kReplayRecording && ReplayMode != kReplayPlayback) return;
    // Here Stage itself is the slot index, so only stages 0..kReplaySlots-1 are seeded.
    if (Stage < 0 || Stage >= kReplaySlots) return;
    const auto slot = static_cast<size_t>(Stage);
    if (ReplayMode == kReplayRecording)
        ReplayData.Seeds[slot] =
            static_cast<int32_t>(std::floor(static_cast<double>(RandomNext()) * 9999.0));
    // Both modes re-seed from the stored value, so playback repeats the random sequence of the
    // recording.
    SeedRandom(ReplayData.Seeds[slot]);
}

std::vector<uint8_t> EncodeReplay() {
    std::vector<uint8_t> out;
    out.reserve(kReplayFileSize);
    PutInt16(out, 2);
    PutInt32(out, kReplayFrames);
    PutInt32(out, 0);
    PutInt32(out, kReplaySlots);
    PutInt32(out, 0);
    const size_t inputs = size_t{kReplayFrames} * kReplaySlots;
    // A buffer shorter than the full input area is written as zeros, so the file always has
    // kReplayFileSize bytes.
    if (ReplayData.Inputs.size() >= inputs)
        out.insert(out.end(), ReplayData.Inputs.begin(),
                   ReplayData.Inputs.begin() + static_cast<ptrdiff_t>(inputs));
    else
        out.resize(out.size() + inputs, 0);
    for (int32_t seed : ReplayData.Seeds)
        PutInt32(out, seed);
    PutInt32(out, ReplayData.Level);
    return out;
}

bool DecodeReplay(const std::vector<uint8_t>& bytes) {
    if (!HeaderIsRight(bytes)) return false;
    // Copies exactly the input area; HeaderIsRight has already ensured the size, so the offsets
    // are within bounds.
    ReplayData.Inputs.assign(bytes.begin() + kInputsAt, bytes.begin() + kSeedsAt);
    for (size_t s = 0; s < kReplaySlots; ++s)
        ReplayData.Seeds[s] = GetInt32(bytes, kSeedsAt + 4 * s);
    ReplayData.Level = GetInt32(bytes, kLevelAt);
    return true;
}

void SaveReplay() {
    WriteRecord(ReplayFilePath(), EncodeReplay());
}

bool ReplayFileExists() {
    return DirectoryLookup(ReplayFilePath());
}

bool ReplayFileUsable() {
    if (!ReplayFileExists()) return false;
    // The record at the start of the file, as playback reads it: a longer file still plays.
    std::vector<uint8_t> head;
    return fileio::ReadFileStart(ReplayFilePath(), kReplayFileSize, head) == 0 &&
           HeaderIsRight(head);
}
