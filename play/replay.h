#pragma once
// The replay buffer: one input byte per frame and stage slot, one seed per stage.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t kReplayFrames = 65536;
constexpr int32_t kReplaySlots = 6;

struct ReplayDataRecord {
    std::vector<uint8_t> Inputs; // (frame f, slot s) at s * 65536 + f
    std::array<int32_t, kReplaySlots> Seeds{};
    int32_t Level = 0;
};

extern int32_t ReplayMode; // 0 off, 1 recording, 2 playback
extern ReplayDataRecord ReplayData;

// The byte of (frame, slot); 0 for frames outside the buffer.
uint8_t ReplayInputByte(int32_t frame, int32_t slot);
