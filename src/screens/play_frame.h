#pragma once
// The draw phase of a play frame: every pass in its fixed order, from the cleared back buffer to
// the presented picture. Later passes cover earlier ones. It sits with the play screen because a
// few passes also run rules of the stage flow (the pause, the game over, the stage clear).
void DrawPlayFrame();
// The walls, the enemy groups and the enemy parts, bottom layer first.
void DrawWallsAndEnemies();
// Drawn over the play after the HUD when set: the replay theatre's bar. Nothing of it is state.
extern void (*PlayOverlay)();
