#pragma once
// Around the stage scripts: the stage-start and warning banners, the death sequences of destroyed
// enemies and the stage-clear sequence with its bonus screen and the advance to the next stage.

// Draw phase: "--- STAGE n START ---" for 81 frames from StageStartFrame.
void ShowStageStart();
// Draw phase: the warning, blinking for 81 frames from WarningFrame.
void ShowWarning();
// Logic phase: runs each dying enemy's death sequence and frees it at its end; a boss's end sets
// StageCleared.
void UpdateDyingEnemies();
// Draw phase while StageCleared: the bonus lines, the bonus payment, a practice run's ranking and
// the advance to the next stage (or the end of the run).
void ShowStageClear();
