#pragma once
// The replay buffer: one input byte per frame and stage slot, one seed per stage, and the replay
// file of each display mode.
#include <array>
#include <cstddef>
#include <cstdint>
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

// The byte of (frame, slot); 0 for frames outside the buffer.
uint8_t ReplayInputByte(int32_t frame, int32_t slot);

// "replay_f.kvr" in full screen, "replay_w.kvr" in a window, in the program folder.
std::string ReplayFilePath();
// Clears the buffer unless `mode` is off; recording notes the difficulty, playback reads the file.
void PrepareReplay(int32_t mode);
// Stores this frame's controls while recording. A stage longer than the buffer records nothing
// past its last frame.
void RecordFrame();
// A stage's first frame while recording or playing back: recording draws the stage's seed, and
// both re-seed the generator with it.
void SeedStage();
// Replaces the replay file of the current display mode with the whole record (exactly its
// 393,262 bytes, whatever was there before).
void SaveReplay();
// The replay file of the current display mode is present (a plain directory look-up).
bool ReplayFileExists();
// The replay file is present and starts with a whole record: its size and its two bounds are
// right.
bool ReplayFileUsable();
// The file image of the current buffer, and the buffer from a file image (which must be usable).
std::vector<uint8_t> EncodeReplay();
bool DecodeReplay(const std::vector<uint8_t>& bytes);
