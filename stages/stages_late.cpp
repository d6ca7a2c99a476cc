#include "stages/stage_script.h"

void RunStage3Script() {}
void RunStage4Script() {}
