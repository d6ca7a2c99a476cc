#pragma once
// The head-up display of the play and the launch pad.

#include <cstdint>

void DrawHud();

// How see-through the boss gauge (its mark, bar, line, "Time" and seconds) is drawn: Blit's
// opacity, so that a boss and its bullets show through it.
constexpr int32_t kBossGaugeOpacity = 168;

// The development counters (random seed, fps, frame count) drawn; false for a plainer picture.
// Only the picture changes: nothing of the play reads it.
extern bool HudCountersShown;
