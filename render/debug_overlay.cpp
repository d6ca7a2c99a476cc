/*
 * The overlay and every hit-box hook have empty bodies here.
 */
#include "render/debug_overlay.h"

void DrawDebugOverlay() {}
void OverlayEnemyBox(int32_t, bool, bool) {}
void OverlayPartBox(int32_t) {}
void OverlayShipBoxes() {}
void OverlayPlayerShotBox(int32_t) {}
void OverlayEnemyShotBox(int32_t) {}
