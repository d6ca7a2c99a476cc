#include "render/hud.h"

#include "enemies/enemy.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "render/blit.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"
#include "render/text.h"

#include <string>

namespace {

// The left `width` pixels of a cell, a bar's filled part; no width draws nothing.
void BlitBar(int32_t x, int32_t y, int32_t width, int32_t sheet, const CellRun& run,
             int32_t opacity = 0) {
    if (width > 0) Blit(x, y, width, run.h, sheet, run.x, run.y, opacity);
}

void DrawBossGauge() {
    // The gauge lies over the boss and its bullets: every part of it is see-through, kept
    // readable by the dark outlines its pictures wear.
    const int32_t see = kBossGaugeOpacity;
    const CellCorner mark = cell::kBossStageMark.At(Stage);
    Blit(10, 70, cell::kBossStageMark.w, cell::kBossStageMark.h, kSheetTitle, mark.x, mark.y, see);
    const int32_t index = BossTimer.BossIndex;
    const bool known = index >= 0 && index < Enemies.kCapacity;
    const int32_t hitPoints = known ? Enemies[static_cast<size_t>(index)].HitPoints : 0;
    // A boss recorded with no strength would divide by zero: its bar is simply empty.
    if (BossTimer.FullStrength != 0) {
        const float share =
            static_cast<float>(hitPoints) / static_cast<float>(BossTimer.FullStrength);
        BlitBar(36, 70, RoundEven(static_cast<float>(cell::kBossBar.w) * share), kSheetTitle,
                cell::kBossBar, see);
    }
    BlitCell(36, 98, kSheetTitle, cell::kBossBarBaseLine, see);
    if (BossTimer.SecondsLeft > 19 || FrameCounter % 20 <= 10) {
        DrawBitmapText("Time ", 405, 77, 16, 0, 0, see);
        DrawNumber(BossTimer.SecondsLeft, 570, 55, -1, 44, -1, 0, see);
    }
    // Shot down or out of time: the gauge goes after this frame.
    if (hitPoints < 1) BossTimer.Shown = 0;
}

void DrawCounters() {
    DrawBitmapText(std::to_string(FpsValue) + " fps", 5, 430, 16, 0, 0);
    DrawBitmapText(std::to_string(FrameCounter) + " frames", 5, 450, 16, 0, 0);
    if (ReplayMode != kReplayOff && Stage >= 0 && Stage < kReplaySlots)
        DrawBitmapText("RndSeed = " + std::to_string(ReplayData.Seeds[static_cast<size_t>(Stage)]),
                       5, 410, 16, 0, 0);
}

} // namespace

bool HudCountersShown = true;

void DrawHud() {
    DrawNumber(Score, 10, 5, 0, 16, 0, 0);
    BlitCell(375, 1, kSheetTitle, cell::kShieldBox);
    // One shield icon for each shield point, side by side in a row of icons.
    BlitBar(419, 4, cell::kShieldIcon.w * PlayerShip.Shields, kSheetTitle, cell::kShieldIcon);
    BlitCell(375, 32, kSheetTitle2, cell::kGrazeGaugeFrame);
    const float fill = static_cast<float>(GrazeCount) / static_cast<float>(GrazeTarget) *
                       static_cast<float>(cell::kGrazeGauge.w);
    BlitBar(432, 35, RoundEven(fill), kSheetTitle2, cell::kGrazeGauge);
    if (BossTimer.Shown) DrawBossGauge();
    if (HudCountersShown) DrawCounters();
    if (ReplayMode == kReplayPlayback && Stage > 0) {
        BlitCell(450, 404, kSheetTitle2, cell::kReplaySign);
        if (FrameCounter % 40 <= 19) BlitCell(450, 458, kSheetTitle2, cell::kReplaySignBlink);
    }
}
