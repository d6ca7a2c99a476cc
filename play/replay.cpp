#include "replay.h"

int32_t ReplayMode = 0;
ReplayDataRecord ReplayData;

uint8_t ReplayInputByte(int32_t frame, int32_t slot) {
    if (frame < 0 || frame >= kReplayFrames || slot < 0 || slot >= kReplaySlots) return 0;
    const size_t at = static_cast<size_t>(slot) * kReplayFrames + static_cast<size_t>(frame);
    return at < ReplayData.Inputs.size() ? ReplayData.Inputs[at] : 0;
}
