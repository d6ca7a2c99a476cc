#pragma once
// The spawns a stage script asks for, caught through StageSpawnSink, with the frame of each.
#include "play/play_state.h"

#include <cstdint>
#include <vector>

struct Made {
    int32_t frame, type, param;
    float x, y;
    int32_t hitPoints, score;
    int16_t shielded, removeOffscreen;
};
inline std::vector<Made> gMade;

inline void Record(int32_t type, int32_t param, float x, float y, int32_t hitPoints, int32_t score,
                   int16_t shielded, int16_t removeOffscreen, int32_t, int32_t) {
    gMade.push_back({FrameCounter, type, param, x, y, hitPoints, score, shielded, removeOffscreen});
}
