#pragma once
// The spawns a stage script asks for, caught through StageSpawnSink, with the frame of each.
#include "enemies/enemy.h"
#include "records/play_state.h"

#include <cstdint>
#include <vector>

struct Made {
    int32_t frame, type, param;
    float x, y;
    int32_t hitPoints, score;
    int16_t shielded, removeOffscreen;
};
inline std::vector<Made> gMade;

inline void Record(const EnemySpawn& s) {
    gMade.push_back({FrameCounter, s.Type, s.Param, s.X, s.Y, s.HitPoints, s.ScoreValue, s.Shielded,
                     s.RemoveOffscreen});
}
