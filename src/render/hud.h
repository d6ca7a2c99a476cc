#pragma once
// The head-up display of the play and the launch pad.

void DrawHud();

// The development counters (random seed, fps, frame count) drawn; false for a plainer picture.
// Only the picture changes: nothing of the play reads it.
extern bool HudCountersShown;
