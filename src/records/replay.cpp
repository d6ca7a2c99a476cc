/*
 * Records a flight and plays it back from one fixed-size file: a header, one input byte per frame
 * for each stage slot, one seed per slot and the difficulty level. While recording, RecordFrame
 * stores InputState on each frame and SeedStage draws and stores a seed for each stage. In
 * playback ReadInput reads the bytes back and SeedStage re-seeds the generator from the stored
 * seed. PrepareReplay clears or loads ReplayData before a flight. Timestamped copies kept in a
 * folder are pruned to the newest kKeptReplays.
 */
#include "replay.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "base/shell_flags.h"
#include "persist/binary_file.h"
#include "persist/config.h"
#include "persist/files.h"
#include "records/input_state.h"
#include "records/math.h"
#include "records/play_state.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

int32_t ReplayMode = kReplayOff;
ReplayDataRecord ReplayData;
std::vector<uint8_t> ReplayFileImage;
bool ReplayKeepsGenerator = false;

namespace {

// The header is an 18-byte block: one 16-bit field and four 32-bit ones, including the frame and
// slot counts. After it come the inputs slot by slot, then 4 bytes per seed, then the level.
constexpr size_t kInputsAt = 18;
constexpr size_t kSeedsAt = kInputsAt + size_t{kReplayFrames} * kReplaySlots;
constexpr size_t kLevelAt = kSeedsAt + 4 * kReplaySlots;

// The index is slot-major: frame 3 of slot 1 is byte kReplayFrames + 3 of the inputs.
size_t InputIndex(int32_t frame, int32_t slot) {
    return static_cast<size_t>(slot) * kReplayFrames + static_cast<size_t>(frame);
}

// Accepts only a buffer of exactly one record's size whose header holds the fixed values and this
// build's frame and slot counts.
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

// An out-of-range frame or slot, or a short Inputs vector, reads as 0, that is, no control held.
uint8_t ReplayInputByte(int32_t frame, int32_t slot) {
    if (frame < 0 || frame >= kReplayFrames || slot < 0 || slot >= kReplaySlots) return 0;
    const size_t at = InputIndex(frame, slot);
    return at < ReplayData.Inputs.size() ? ReplayData.Inputs[at] : 0;
}

std::string ReplayFilePath() {
    // Windowed and full-screen play keep separate replay files.
    return ProgramFolder + (FullScreen ? "replay_f.kvr" : "replay_w.kvr");
}

void PrepareReplay(int32_t mode) {
    if (mode == kReplayOff) return;
    ClearReplayData();
    // Only a recording takes the current Difficulty; playback takes its level from the file.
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

uint8_t InputStateBits() {
    uint8_t bits = 0;
    if (InputState.Up) bits |= 1;
    if (InputState.Down) bits |= 2;
    if (InputState.Left) bits |= 4;
    if (InputState.Right) bits |= 8;
    if (InputState.ShotWide) bits |= 16;
    if (InputState.ShotStraight) bits |= 32;
    return bits;
}

void RecordFrame() {
    // Stage is 1-based, so stage 1 writes slot 0. Frames outside the table are dropped, so nothing
    // past kReplayFrames is recorded.
    if (ReplayMode != kReplayRecording || Stage < 1 || Stage > kReplaySlots) return;
    if (FrameCounter < 0 || FrameCounter >= kReplayFrames) return;
    const size_t at = InputIndex(FrameCounter, Stage - 1);
    if (at >= ReplayData.Inputs.size()) return;
    ReplayData.Inputs[at] = InputStateBits();
}

void SeedStage() {
    if (ReplayMode != kReplayRecording && ReplayMode != kReplayPlayback) return;
    // With ReplayKeepsGenerator set, playback skips the re-seed and the generator continues from
    // whatever state it already holds.
    if (ReplayMode == kReplayPlayback && ReplayKeepsGenerator) return;
    // Seeds are indexed by Stage itself, not by Stage - 1 as the inputs are, so slot 0 belongs to
    // Stage 0.
    if (Stage < 0 || Stage >= kReplaySlots) return;
    const auto slot = static_cast<size_t>(Stage);
    if (ReplayMode == kReplayRecording)
        ReplayData.Seeds[slot] =
            static_cast<int32_t>(std::floor(static_cast<double>(RandomNext()) * 9999.0));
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
    // A short Inputs vector is written as zeros, so the seeds and the level still land at their
    // fixed offsets.
    if (ReplayData.Inputs.size() >= inputs)
        out.insert(out.end(), ReplayData.Inputs.begin(),
                   ReplayData.Inputs.begin() + static_cast<ptrdiff_t>(inputs));
    else
        out.resize(out.size() + inputs, 0);
    // The seeds and then the level are written in the order DecodeReplay reads them at kSeedsAt
    // and kLevelAt.
    for (int32_t seed : ReplayData.Seeds)
        PutInt32(out, seed);
    PutInt32(out, ReplayData.Level);
    return out;
}

// ReplayData is overwritten only when the header passes; on false it is left untouched.
bool DecodeReplay(const std::vector<uint8_t>& bytes) {
    if (!HeaderIsRight(bytes)) return false;
    ReplayData.Inputs.assign(bytes.begin() + kInputsAt, bytes.begin() + kSeedsAt);
    for (size_t s = 0; s < kReplaySlots; ++s)
        ReplayData.Seeds[s] = GetInt32(bytes, kSeedsAt + 4 * s);
    ReplayData.Level = GetInt32(bytes, kLevelAt);
    return true;
}

void SaveReplayTo(const std::string& path) {
    WriteRecord(path, EncodeReplay());
}

void SaveReplay() {
    SaveReplayTo(ReplayFilePath());
}

std::string ReplayFolder() {
    return ProgramFolder + "replays/";
}

// The names the game gives its kept copies: replay_[fw]-YYYYMMDD-HHMMSS.kvr, and -N before
// ".kvr" (N from 2) for the second and later in one second. Any other name is the player's.
bool ParseKeptName(const std::string& name, KeptName& out) {
    // Checks that count characters starting at at lie within the name and are all ASCII digits.
    const auto digits = [&name](size_t at, size_t count) {
        if (at + count > name.size()) return false;
        for (size_t i = at; i < at + count; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    // replay_f-20261213-154501.kvr: 9 + 8 + 1 + 6 + 4 characters at the least.
    if (name.size() < 28 || !(name.starts_with("replay_f-") || name.starts_with("replay_w-")) ||
        !digits(9, 8) || name[17] != '-' || !digits(18, 6) || !name.ends_with(".kvr"))
        return false;
    // The date and time are joined into a fixed-width 14-digit key, so string order is the same as
    // time order.
    out.stamp = name.substr(9, 8) + name.substr(18, 6);
    out.n = 1;
    if (name.size() == 28) return true;
    // "-N": at most 9 digits, no leading zero, from 2.
    const size_t count = name.size() - 28 - 1;
    // A name such as replay_w-…-12.kvr has 31 characters, so count is 2 and the digits at
    // positions 25 and 26 give n = 12.
    if (name[24] != '-' || count == 0 || count > 9 || !digits(25, count) || name[25] == '0')
        return false;
    // At most nine digits keeps the value within std::stoul's range on any platform.
    out.n = std::stoul(name.substr(25, count));
    return out.n >= 2;
}

std::string KeepReplayCopy(std::time_t when, std::string* failure) {
    namespace fs = std::filesystem;
    const std::string folder = ReplayFolder();
    std::error_code ec;
    // Errors go to ec and are not acted on here; a folder that cannot be made shows up when the
    // write fails.
    fs::create_directories(folder, ec);
    KeptName parsed;
    fileio::RemoveStaleTemporaries(
        folder, [&parsed](const std::string& name) { return ParseKeptName(name, parsed); });
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = folder + (FullScreen ? "replay_f-" : "replay_w-") + stamp;
    std::string path;
    try {
        // Two flights ended within one second keep both, also two games saving at once: each
        // takes its name exclusively.
        path = WriteNewRecord(
            [&stem](int n) {
                // The name builder gives the bare stem for n = 0, -2 for n = 1 and -3 for n = 2,
                // in line with ParseKeptName requiring N to be at least 2.
                return n == 0 ? stem + ".kvr" : stem + "-" + std::to_string(n + 1) + ".kvr";
            },
            1000, EncodeReplay());
    } catch (const KvError& e) {
        const std::string line =
            "the replay was not kept in " + fileio::ForLine(folder) + ": " + e.Description();
        // Without a failure string the message goes to stderr; either way an empty path is
        // returned.
        if (failure)
            *failure = line;
        else
            std::fprintf(stderr, "KV: %s\n", line.c_str());
        return {};
    }
    // The newest ones stay, by the date and time in their names and then their number, whichever
    // the display mode; the one just written always stays, even when others carry later times.
    struct Kept {
        KeptName key;
        std::string name;
    };
    // The new file is left out of the list, so pruning cannot remove it.
    const std::string written = fs::path(path).filename().string();
    std::vector<Kept> kept;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        Kept k;
        k.name = entry.path().filename().string();
        // Only regular files whose names parse as kept copies are counted, so the player's own
        // files in the folder are never removed.
        if (k.name != written && ParseKeptName(k.name, k.key) && entry.is_regular_file(ec))
            kept.push_back(std::move(k));
    }
    // Room is made for the new file: with a limit of K and K + 2 older copies, the 3 oldest are
    // removed, leaving K files including the new one.
    if (kept.size() + 1 > kKeptReplays) {
        // The sort puts the oldest first: by stamp, then by n, then by the whole name, so the
        // full-screen and windowed copies from one second still have a fixed order.
        std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
            if (a.key.stamp != b.key.stamp) return a.key.stamp < b.key.stamp;
            if (a.key.n != b.key.n) return a.key.n < b.key.n;
            return a.name < b.name;
        });
        for (size_t i = 0; i + kKeptReplays < kept.size() + 1; ++i)
            fs::remove(folder + kept[i].name, ec);
    }
    return path;
}

bool ReplayFileExists() {
    return DirectoryLookup(ReplayFilePath());
}

bool ReplayFileUsable() {
    if (!ReplayFileExists()) return false;
    // The record at the start of the file, as playback reads it: a longer file still plays.
    std::vector<uint8_t> head;
    // Only one record's length is read, so a longer file passes here, while LoadReplayFile, which
    // reads one byte more, refuses it.
    return fileio::ReadFileStart(ReplayFilePath(), kReplayFileSize, head) == 0 &&
           HeaderIsRight(head);
}

ReplayFileCheck LoadReplayFile(const std::string& path, std::vector<uint8_t>* image) {
    const auto failed = [](int status, std::string message) {
        return ReplayFileCheck{status, std::move(message)};
    };
    // Only a regular file is opened: a FIFO or a device would hold the check forever.
    std::vector<uint8_t> bytes;
    // Asking for one byte more than a record is what tells a longer file apart from one of exactly
    // the right length.
    const int e = fileio::ReadFileStart(path, kReplayFileSize + 1, bytes);
    if (e == EISDIR) return failed(kReplayFileUnreadable, "cannot read: it is a folder");
    if (e == fileio::kNotARegularFile)
        return failed(kReplayFileUnreadable,
                      "cannot read: not a file (a FIFO, a device or a socket)");
    if (e != 0)
        return failed(kReplayFileUnreadable, std::string("cannot read: ") + std::strerror(e));
    const size_t got = bytes.size();
    if (got == 0) return failed(kReplayFileDamaged, "not a replay: the file is empty");
    if (got > kReplayFileSize)
        return failed(kReplayFileDamaged, "not a replay: longer than a replay's " +
                                              std::to_string(kReplayFileSize) + " bytes");
    if (got < kReplayFileSize)
        return failed(kReplayFileDamaged, "not a replay: " + std::to_string(got) +
                                              " bytes, a replay has " +
                                              std::to_string(kReplayFileSize));
    // DecodeReplay fills ReplayData before the difficulty check, so a file refused for its
    // difficulty still leaves its decoded data in place.
    if (!DecodeReplay(bytes))
        return failed(kReplayFileDamaged,
                      "damaged replay: its bounds are not 65536 frames by 6 stage slots");
    if (!KnownDifficulty(ReplayData.Level))
        return failed(kReplayFileDamaged, "damaged replay: difficulty " +
                                              std::to_string(ReplayData.Level) +
                                              " is not 0, 1 or 2");
    // A caller that stores these bytes in ReplayFileImage lets PrepareReplay play exactly them
    // without reading the file again.
    if (image) *image = std::move(bytes);
    return {};
}

// A stage counts as recorded when its seed is non-zero or any of its frames holds an input byte.
// Seeds are indexed by the stage, inputs by the stage minus one.
int32_t RecordedPracticeStage() {
    int32_t recorded = 0, only = 0;
    for (int32_t stage = 1; stage <= 4; ++stage) {
        bool holds = ReplayData.Seeds[static_cast<size_t>(stage)] != 0;
        for (int32_t f = 0; !holds && f < kReplayFrames; ++f)
            holds = ReplayInputByte(f, stage - 1) != 0;
        if (holds) {
            ++recorded;
            only = stage;
        }
    }
    // Returns the stage only when exactly one of stages 1..4 holds data; otherwise it returns 0.
    return recorded == 1 ? only : 0;
}

bool ReplayFileIsFullScreen(const std::string& path) {
    // rfind at position 0 is a prefix test on the file name alone, so the folders in the path do
    // not matter.
    return std::filesystem::path(path).filename().string().rfind("replay_f", 0) == 0;
}
