/*
 * Draws the player's ship, its two engine flames and its shots. For 100 frames after
 * InvulnerableSince, the ship and flames show only on frames divisible by 3. On stage 0 the launch
 * platform is drawn under the ship and the ship never blinks.
 */
#include "player/ship.h"
#include "player/shots.h"
#include "records/math.h"
#include "records/play_state.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"
#include "render/sprites.h"

void DrawPlayerShip() {
    PlayerShipRecord& s = PlayerShip;
    if (!s.Present) return;
    const int32_t sinceHit = FrameCounter - s.InvulnerableSince;
    if (s.EngineFlame) {
        // A banked ship shows its flames closer.
        const float o = s.BankFrame != cell::kShipBank.Middle() ? 1.0f : 0.0f;
        if (sinceHit > 99 || FrameCounter % 3 == 0) {
            const CellRun& flame = cell::kEngineFlame;
            const CellCorner c = flame.At(s.FlameFrame);
            // With 15-wide cells, the flames span X−19..X−4 and X+4..X+19, symmetric about X. A
            // bank moves each flame one pixel inward.
            Blit(RoundEven(s.X - 19 + o), RoundEven(s.Y + 10), flame.w, flame.h, kSheetTitle, c.x,
                 c.y);
            Blit(RoundEven(s.X + 4 - o), RoundEven(s.Y + 10), flame.w, flame.h, kSheetTitle, c.x,
                 c.y);
        }
        // The flame animates also while the blink hides it.
        if (FrameCounter % 2 == 0 && ++s.FlameFrame > cell::kEngineFlame.Last()) s.FlameFrame = 0;
    }
    bool visible = sinceHit >= 100 || FrameCounter % 3 == 0;
    if (Stage == 0) {
        // The platform is drawn before the ship so the ship covers it.
        BlitCell(CentredCorner(PadX, cell::kLaunchPlatform.w),
                 CentredCorner(PadY, cell::kLaunchPlatform.h), kSheetTitle2, cell::kLaunchPlatform);
        visible = true; // the ship on its pad never blinks
    }
    // The ship's frames are stepped through by its own size, which its cells share.
    if (visible)
        BlitCentred(s.X, s.Y, s.Width, s.Height, kSheetTitle,
                    cell::kShipBank.x + s.BankFrame * s.Width, cell::kShipBank.y);
    OverlayShipBoxes();
}

void DrawPlayerShots() {
    if (PlayerShip.LiveShots == 0) return;
    for (size_t i = 0; i < PlayerShots.items.size(); ++i) {
        const PlayerShot& shot = PlayerShots[i];
        if (!shot.InUse) continue;
        // The shot's frame selects a cell along the strip, stepped by the shot's own width.
        BlitCentred(shot.X, shot.Y, shot.Width, shot.Height, kSheetTitle,
                    cell::kPlayerShot.x + shot.Frame * shot.Width, cell::kPlayerShot.y);
        OverlayPlayerShotBox(static_cast<int32_t>(i));
    }
}
