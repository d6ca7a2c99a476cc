#pragma once
// This frame's controls, as ReadInput fills them and the ship and a recording read them.
#include <cstdint>

struct InputStateRecord {
    int16_t Up = 0;
    int16_t Down = 0;
    int16_t Left = 0;
    int16_t Right = 0;
    int16_t ShotWide = 0;
    int16_t ShotStraight = 0;
};
extern InputStateRecord InputState;
