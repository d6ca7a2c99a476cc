#pragma once
// Behaviours of the small fliers and of the wall-bound families, each (enemy index, param).
#include <cstdint>

// Small fliers: types 0..11, 13..17 and 99.
void UpdateSmallFlier(int32_t index, int32_t param);
// Walls (900..999), wall-bound emplacements and structures (51..54, 56, 57, 151..153) and the
// slab of type 114.
void UpdateWallFamily(int32_t index, int32_t param);

// Small helpers the behaviours share.
// Wraps an angle once into 0..359 from at most one turn outside.
inline int32_t NormaliseAngle(int32_t a) {
    if (a >= 360) a -= 360;
    if (a < 0) a += 360;
    return a;
}
