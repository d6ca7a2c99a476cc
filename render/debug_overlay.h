#pragma once
// Development aids drawn over the play: counters and timings, hit-box outlines with hit points.
#include <cstdint>

// Reads the four toggle keys (development build only) and draws the counters.
void DrawDebugOverlay();

// Hooks the draw passes call after handling each record; they draw only while HitBoxOverlay is
// on. `mirrored` is false for the passes whose outlines stay out of the debug mirror.
void OverlayEnemyBox(int32_t index, bool withHitPoints, bool mirrored);
void OverlayPartBox(int32_t index);
void OverlayShipBoxes();
void OverlayPlayerShotBox(int32_t index);
void OverlayEnemyShotBox(int32_t index);
