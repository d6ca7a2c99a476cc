#include "enemies/behaviours.h"

void UpdateMidSizeCraft(int32_t, int32_t) {}
