#pragma once
// The stage scripts: once per frame, the rules of the current stage spawn its waves by
// FrameCounter.

// Dispatches on Stage to the script of stage 1, 2, 3 or 4.
void RunStageScript();
void RunStage1Script();
void RunStage2Script();
void RunStage3Script();
void RunStage4Script();
