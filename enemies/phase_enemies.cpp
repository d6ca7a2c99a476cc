/*
 * Phase enemies are handled by an update that ignores both arguments and does nothing.
 */
#include "enemies/behaviours.h"

void UpdatePhaseEnemy(int32_t, int32_t) {}
