#pragma once
// Development aids drawn over the play: counters and timings, hit-box outlines with hit points.
#include <cstdint>
#include <string>

// "000" format: at least three digits, leading zeros added (7 -> "007", 1234 -> "1234").
std::string FormatAtLeastThreeDigits(int32_t value);

// Outline with a pen of `penWidth` in `colour` (Windows colour value) and a hollow brush; the
// corners are rounded to whole pixels, halves to even.
void DrawRectangleOutline(int32_t dc, float left, float top, float right, float bottom,
                          int32_t penWidth, int32_t colour, int32_t brushColour);

// Reads the four toggle keys (development build only) and draws the counters.
void DrawDebugOverlay();

// Hooks the draw passes call after handling each record; they draw only while HitBoxOverlay is
// on. `mirrored` is false for the passes whose outlines stay out of the debug mirror.
void OverlayEnemyBox(int32_t index, bool withHitPoints, bool mirrored);
void OverlayPartBox(int32_t index);
void OverlayShipBoxes();
void OverlayPlayerShotBox(int32_t index);
void OverlayEnemyShotBox(int32_t index);
