/*
 * Draws development aids over the play. In development mode, F7, F8, F9 and F11 flip
 * CounterOverlay, Power10X, MatchLess and HitBoxOverlay. DrawDebugOverlay prints live-record
 * counts and frame timings. The Overlay hooks outline the hit boxes of enemies, parts, shots and
 * the ship in yellow, and the ship's graze box in green. Under enemies and parts they print hit
 * points. Every outline goes to the back buffer through its DC, and, when mirrored with
 * DebugMirror on, also to the debug window's DC.
 */
#include "render/debug_overlay.h"

#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/input.h"
#include "records/math.h"
#include "records/play_state.h"
#include "render/blit.h"
#include "render/text.h"

#include <cstdio>

namespace {

constexpr int32_t kYellow = 0xFFFF; // Windows colour values: red 255, green 255
// Green byte 255, with red and blue 0.
constexpr int32_t kGreen = 0xFF00;

// Outlines a box on the back buffer and, with the mirror on, in the debug window.
void OutlineBox(float left, float top, float right, float bottom, int32_t colour, bool mirrored) {
    // The DC is released right after drawing. A zero DC skips the back buffer, but the mirror is
    // still drawn.
    const int32_t dc = DTGetDC(0);
    if (dc) {
        DrawRectangleOutline(dc, left, top, right, bottom, 1, colour, 0);
        DTReleaseDC(0, dc);
    }
    if (DebugMirror && mirrored) {
        if (const int32_t mirror = DebugWindowDC())
            DrawRectangleOutline(mirror, left, top, right, bottom, 1, colour, 0);
    }
}

// Half sizes use integer division, so an odd size loses a pixel: w 5 at x 100 spans 98..102.
void OutlineCentred(float x, float y, int32_t w, int32_t h, int32_t colour, bool mirrored) {
    OutlineBox(x - static_cast<float>(w / 2), y - static_cast<float>(h / 2),
               x + static_cast<float>(w / 2), y + static_cast<float>(h / 2), colour, mirrored);
}

void HitPointsBelow(float x, float y, int32_t height, int32_t hitPoints) {
    // The text starts 27 pixels left of the centre, at the sprite's bottom edge (y + height / 2,
    // again integer-halved).
    DrawBitmapText(FormatAtLeastThreeDigits(hitPoints), x - 27, y + static_cast<float>(height / 2),
                   16, 0, 0);
}

} // namespace

std::string FormatAtLeastThreeDigits(int32_t value) {
    // The sign is printed by hand and the zero padding applies to the magnitude: -7 gives "-007",
    // and 1234 gives "1234". Widening to long long lets INT32_MIN be negated without overflow.
    char text[16];
    std::snprintf(text, sizeof text, value < 0 ? "-%03lld" : "%03lld",
                  value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
    return text;
}

void DrawRectangleOutline(int32_t dc, float left, float top, float right, float bottom,
                          int32_t penWidth, int32_t colour, int32_t brushColour) {
    (void)brushColour; // the brush is hollow: its colour never shows
    // Only penWidth and colour reach DCRectangle. Halves round to even, so a left of 10.5 gives 10
    // and 11.5 gives 12.
    DCRectangle(dc, RoundEven(left), RoundEven(top), RoundEven(right), RoundEven(bottom), penWidth,
                colour);
}

void DrawDebugOverlay() {
    if (!DevelopmentMode) return;
    // ~ swaps -1 and 0, the -1/0 booleans, on each repeated key press.
    if (KeyPressedRepeat(VK_F7)) CounterOverlay = static_cast<int16_t>(~CounterOverlay);
    if (KeyPressedRepeat(VK_F8)) Power10X = static_cast<int16_t>(~Power10X);
    if (KeyPressedRepeat(VK_F9)) MatchLess = static_cast<int16_t>(~MatchLess);
    if (KeyPressedRepeat(VK_F11)) HitBoxOverlay = static_cast<int16_t>(~HitBoxOverlay);

    if (CounterOverlay) {
        const int32_t myShots = PlayerShip.LiveShots;
        // Char is the sum of the four pools' live records shown below it.
        const int32_t total = myShots + EnemyShots.live + Enemies.live + EnemyParts.live;
        // The rows are 20 pixels apart from y 160, each a label followed by its value with at
        // least three digits: "Enemy :" with 7 gives "Enemy :007".
        const struct {
            float y;
            const char* label;
            int32_t value;
        } lines[] = {
            {160, "Char  :", total},
            {180, "MyShot:", myShots},
            {200, "EmShot:", EnemyShots.live},
            {220, "Enemy :", Enemies.live},
            {240, "Parts :", EnemyParts.live},
            {260, "LoopTime :", FrameTiming.LoopTime},
            {280, "MathTime :", FrameTiming.MathTime},
            {300, "DrawTime :", FrameTiming.DrawTime},
        };
        for (const auto& line : lines)
            DrawBitmapText(line.label + FormatAtLeastThreeDigits(line.value), 5, line.y, 16, 0, 0);
    }
    // These two lines show whether or not the counters are on.
    if (MatchLess) DrawBitmapText("MyShip = MatchLess", 5, 320, 16, 0, 0);
    if (Power10X) DrawBitmapText("MyShot = Power10X", 5, 340, 16, 0, 0);
}

void OverlayEnemyBox(int32_t index, bool withHitPoints, bool mirrored) {
    // Indices out of range and free slots are ignored, so a pass may call this for any index.
    if (!HitBoxOverlay || index < 0 || index >= Enemies.kCapacity) return;
    const Enemy& e = Enemies[static_cast<size_t>(index)];
    if (!e.InUse) return;
    OutlineCentred(e.X, e.Y, e.HitWidth, e.HitHeight, kYellow, mirrored);
    // The hit points sit under the sprite's full Height, not under the hit box.
    if (withHitPoints) HitPointsBelow(e.X, e.Y, e.Height, e.HitPoints);
}

void OverlayPartBox(int32_t index) {
    if (!HitBoxOverlay || index < 0 || index >= EnemyParts.kCapacity) return;
    const EnemyPart& p = EnemyParts[static_cast<size_t>(index)];
    if (!p.InUse) return;
    // Parts are always mirrored and always show their hit points.
    OutlineCentred(p.X, p.Y, p.HitWidth, p.HitHeight, kYellow, true);
    HitPointsBelow(p.X, p.Y, p.Height, p.HitPoints);
}

void OverlayShipBoxes() {
    if (!HitBoxOverlay) return;
    const float x = PlayerShip.X, y = PlayerShip.Y;
    // A 2 x 2 box around the centre, the one point of the ship that can be hit.
    OutlineBox(x - 1, y - 1, x + 1, y + 1, kYellow, true);
    OutlineCentred(x, y, PlayerShip.GrazeWidth, PlayerShip.GrazeHeight, kGreen, true);
}

void OverlayPlayerShotBox(int32_t index) {
    if (!HitBoxOverlay || index < 0 || index >= PlayerShots.kCapacity) return;
    const PlayerShot& s = PlayerShots[static_cast<size_t>(index)];
    if (s.InUse) OutlineCentred(s.X, s.Y, s.HitWidth, s.HitHeight, kYellow, true);
}

void OverlayEnemyShotBox(int32_t index) {
    if (!HitBoxOverlay || index < 0 || index >= EnemyShots.kCapacity) return;
    const EnemyShot& s = EnemyShots[static_cast<size_t>(index)];
    if (s.InUse) OutlineCentred(s.X, s.Y, s.HitWidth, s.HitHeight, kYellow, true);
}
