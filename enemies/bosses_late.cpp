#include "enemies/behaviours.h"

void UpdateBoss202(int32_t, int32_t) {}
void UpdateBoss203(int32_t, int32_t) {}
