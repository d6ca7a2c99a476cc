#pragma once
// The replay buffer: one input byte per frame and stage slot, one seed per stage, and the replay
// file of each display mode.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

constexpr int32_t kReplayFrames = 65536;
constexpr int32_t kReplaySlots = 6;
// 2 (dimensions) + 16 (bounds) + inputs + 6 seeds + level.
constexpr size_t kReplayFileSize = 2 + 16 + size_t{kReplayFrames} * kReplaySlots + 24 + 4;

enum ReplayModeValue : int32_t {
    kReplayOff = 0,
    kReplayRecording = 1,
    kReplayPlayback = 2,
};

struct ReplayDataRecord {
    std::vector<uint8_t> Inputs; // (frame f, slot s) at s * 65536 + f
    std::array<int32_t, kReplaySlots> Seeds{};
    int32_t Level = 0;
};

extern int32_t ReplayMode; // 0 off, 1 recording, 2 playback
extern ReplayDataRecord ReplayData;
// When set, playback takes this file image instead of reading the display mode's own file: the
// replay checker plays any file it is given, read once.
extern std::vector<uint8_t> ReplayFileImage;
// While set, playback leaves the generator as it stands at a stage's first frame: a flight that
// was not recorded drew no stage seeds, and a rewind re-plays its stage on the flight's own course.
extern bool ReplayKeepsGenerator;

// The byte of (frame, slot); 0 for frames outside the buffer.
uint8_t ReplayInputByte(int32_t frame, int32_t slot);

// "replay_f.kvr" in full screen, "replay_w.kvr" in a window, in the program folder.
std::string ReplayFilePath();
// Clears the buffer unless `mode` is off; recording notes the difficulty, playback reads the file.
void PrepareReplay(int32_t mode);
// This frame's controls as a replay's input byte: bit 0 up, 1 down, 2 left, 3 right, 4 the wide
// volley, 5 the straight one.
uint8_t InputStateBits();
// Stores this frame's controls while recording. A stage longer than the buffer records nothing
// past its last frame.
void RecordFrame();
// A stage's first frame while recording or playing back: recording draws the stage's seed, and
// both re-seed the generator with it.
void SeedStage();
// Replaces the replay file of the current display mode, or the file `path`, with the whole record
// (exactly its 393,262 bytes, whatever was there before).
void SaveReplay();
void SaveReplayTo(const std::string& path);
// Every recording is also kept in the replays folder of the player's folder, under the date and
// time it was saved ("replay_w-20261213-154501.kvr", "replay_f-..." in full screen), the newest
// kKeptReplays of them. Returns the file written, or "" when it could not be: said on standard
// error, or with `failure` given, put there in one line for the caller to show (the play goes on).
constexpr size_t kKeptReplays = 100;
std::string ReplayFolder();
std::string KeepReplayCopy(std::time_t when = std::time(nullptr), std::string* failure = nullptr);
// A kept copy's name read back: "replay_w-20261213-154501-2.kvr" gives stamp "20261213154501" and
// n 2 (1 without "-N"). False for any name the game does not write.
struct KeptName {
    std::string stamp; // YYYYMMDDHHMMSS, in the order of time
    unsigned long n = 1;
};
bool ParseKeptName(const std::string& name, KeptName& out);
// The replay file of the current display mode is present (a plain directory look-up).
bool ReplayFileExists();
// The replay file is present and starts with a whole record: its size and its two bounds are
// right.
bool ReplayFileUsable();
// The file image of the current buffer, and the buffer from a file image (which must be usable).
std::vector<uint8_t> EncodeReplay();
bool DecodeReplay(const std::vector<uint8_t>& bytes);

// Reads a replay file into the buffer, or says in one line why it cannot be played: status 3
// when it cannot be read, 4 when it is no whole replay (the replay checker's exit statuses).
enum ReplayFileStatus : int { kReplayFileUnreadable = 3, kReplayFileDamaged = 4 };
struct ReplayFileCheck {
    int status = 0;
    std::string message;
};
// With `image`, the bytes read are kept there (for ReplayFileImage: the file is read once).
ReplayFileCheck LoadReplayFile(const std::string& path, std::vector<uint8_t>* image = nullptr);
// The stage of a practice run when the buffer holds a recording of that one stage only, else 0
// (a normal run).
int32_t RecordedPracticeStage();
// The display mode a replay was made in follows from its name: "replay_f..." is full screen.
bool ReplayFileIsFullScreen(const std::string& path);
