#pragma once
// Behaviours of the small fliers and of the wall-bound families, each (enemy index, param).
#include <cstdint>

// Small fliers: types 0..11, 13..17 and 99.
void UpdateSmallFlier(int32_t index, int32_t param);
// Walls (900..999), wall-bound emplacements and structures (51..54, 56, 57, 151..153) and the
// slab of type 114.
void UpdateWallFamily(int32_t index, int32_t param);
