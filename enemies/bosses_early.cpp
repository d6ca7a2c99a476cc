/*
 * Defines two boss update routines whose bodies ignore both arguments and do nothing.
 */
#include "enemies/behaviours.h"

void UpdateBoss200(int32_t, int32_t) {}
void UpdateBoss201(int32_t, int32_t) {}
