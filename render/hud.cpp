/*
 * Draws the play HUD: the score, the shield bar, the graze gauge, the boss gauge while
 * BossTimer.Shown is set, the frame counters and the replay indicators. The boss gauge reads the
 * boss's hit points through BossTimer.BossIndex. It clears Shown once those reach zero, so it
 * stops drawing on the next frame.
 */
#include "render/hud.h"

#include "enemies/enemy.h"
#include "play/math.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "render/blit.h"
#include "render/sheets.h"
#include "render/text.h"

#include <string>

namespace {

// Bars that work out at no width draw nothing.
void BlitBar(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sheet, int32_t sx,
             int32_t sy) {
    if (width > 0) Blit(x, y, width, height, sheet, sx, sy);
}

void DrawBossGauge() {
    // Stage picks a 21-pixel-wide emblem along one row.
    Blit(10, 70, 21, 28, kSheetTitle, 332 + 21 * Stage, 444);
    const int32_t index = BossTimer.BossIndex;
    // An index outside the enemy pool reads as 0 hit points, so the bar is empty and the gauge
    // hides after this frame.
    const bool known = index >= 0 && index < Enemies.kCapacity;
    const int32_t hitPoints = known ? Enemies[static_cast<size_t>(index)].HitPoints : 0;
    // A boss recorded with no strength would divide by zero: its bar is simply empty.
    if (BossTimer.FullStrength != 0) {
        const float share =
            static_cast<float>(hitPoints) / static_cast<float>(BossTimer.FullStrength);
        // Example: 50 hit points left of 200 gives 0.25*352 = 88 pixels.
        BlitBar(36, 70, RoundEven(352.0f * share), 26, kSheetTitle, 0, 444);
    }
    Blit(36, 98, 352, 2, kSheetTitle, 0, 470);
    // Above 19 seconds the time shows steadily. Below that it blinks, shown on 11 of every 20
    // frames.
    if (BossTimer.SecondsLeft > 19 || FrameCounter % 20 <= 10) {
        DrawBitmapText("Time ", 405, 77, 16, 0, 0);
        DrawNumber(BossTimer.SecondsLeft, 570, 55, -1, 44, -1, 0);
    }
    // Shot down or out of time: the gauge goes after this frame.
    if (hitPoints < 1) BossTimer.Shown = 0;
}

} // namespace

void DrawHud() {
    DrawNumber(Score, 10, 5, 0, 16, 0, 0);
    Blit(375, 1, 252, 29, kSheetTitle, 193, 320);
    // Each shield point adds 24 pixels, and zero shields draw no bar.
    BlitBar(419, 4, 24 * PlayerShip.Shields, 24, kSheetTitle, 0, 320);
    Blit(375, 32, 252, 24, kSheetTitle2, 0, 205);
    // Example: 150 of a 300 gauge gives 95.5 of the full 191 pixels before rounding.
    const float fill = static_cast<float>(GrazeCount) / static_cast<float>(GrazeTarget) * 191.0f;
    BlitBar(432, 35, RoundEven(fill), 17, kSheetTitle2, 253, 205);
    if (BossTimer.Shown) DrawBossGauge();
    DrawBitmapText(std::to_string(FpsValue) + " fps", 5, 430, 16, 0, 0);
    DrawBitmapText(std::to_string(FrameCounter) + " frames", 5, 450, 16, 0, 0);
    // The seed line appears only when Stage indexes a replay slot.
    if (ReplayMode > 0 && Stage >= 0 && Stage < kReplaySlots)
        DrawBitmapText("RndSeed = " + std::to_string(ReplayData.Seeds[static_cast<size_t>(Stage)]),
                       5, 410, 16, 0, 0);
    if (ReplayMode == 2 && Stage > 0) {
        Blit(450, 404, 184, 56, kSheetTitle2, 144, 390);
        // The lower strip blinks, shown 20 frames out of every 40.
        if (FrameCounter % 40 <= 19) Blit(450, 458, 184, 15, kSheetTitle2, 144, 446);
    }
}
