#include "stages/stage_script.h"

#include "records/play_state.h"

void RunStageScript() {
    if (GameOver) return; // no new enemies once the game is over
    switch (Stage) {
    case 1:
        RunStage1Script();
        break;
    case 2:
        RunStage2Script();
        break;
    case 3:
        RunStage3Script();
        break;
    case 4:
        RunStage4Script();
        break;
    default:
        break;
    }
}
