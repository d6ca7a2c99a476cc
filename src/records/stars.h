#pragma once
// The drifting star field behind every screen: its stars, set-up and movement.
#include <cstdint>
#include <vector>

struct Star {
    int16_t InUse = 0;
    float X = 0, Y = 0;
    float VX = 0, VY = 0;
};

extern std::vector<Star> Stars;
extern int32_t StarCount;
extern float StarSpeed;

void SetUpStarField(int32_t count, float xFrom, float xTo, float yFrom, float yTo, float vxFrom,
                    float vxTo, float vyFrom, float vyTo);
// The field of the title, ranking and options screens.
void SetUpMenuStarField();
void MoveStars();
// Star count 0, speed 0, no stars.
void ClearStars();
