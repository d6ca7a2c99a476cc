/*
 * Scripts of stages 1 and 2, both empty, spawning nothing.
 */
#include "stages/stage_script.h"

void RunStage1Script() {}
void RunStage2Script() {}
