/*
 * Draws enemy wall parts, enemy body parts and enemy shots, each pass walking its pool in index
 * order. Every record in use gets its outline hook called whether or not it has a picture. Part
 * kinds 2 and 9 animate while they are drawn. Shells do the same, and each grazed shot is drawn
 * highlighted once, then its graze flag is cleared here.
 */
#include "enemies/enemy_shots.h"
#include "enemies/part_slots.h"
#include "enemies/parts.h"
#include "play/math.h"
#include "play/play_state.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/sheets.h"
#include "render/sprites.h"

namespace {

// Draws a w x h cell centred on the record's position.
void BlitCentred(float x, float y, int32_t w, int32_t h, int32_t sheet, int32_t sx, int32_t sy) {
    // w/2 and h/2 are integer divisions: a 25-wide cell starts 12 pixels left of centre.
    Blit(RoundEven(x - static_cast<float>(w / 2)), RoundEven(y - static_cast<float>(h / 2)), w, h,
         sheet, sx, sy);
}

// A grid of rotated cells: `step` degrees apart, `columns` to a row.
struct Cell {
    int32_t sx, sy;
};
Cell FacingCell(int32_t facing, int32_t step, int32_t columns, int32_t w, int32_t h, int32_t a,
                int32_t b) {
    // Example: facing 250, step 6, 10 columns gives i=41, so column 1 and row 4.
    const int32_t i = facing / step;
    return {a + (i % columns) * w, b + (i / columns) * h};
}

int32_t WallPartSheet(int32_t kind) {
    // Kinds 50..52 each have their own sheet, and every other kind, 53 included, uses the last
    // one. The ids match the parts2..parts5 entries of kSheetFiles.
    switch (kind) {
    case 50:
        return 15; // picEmParts2
    case 51:
        return 16; // picEmParts3
    case 52:
        return 31; // picEmParts4
    default:
        return 32; // picEmParts5
    }
}

void DrawWallPart(EnemyPart& p) {
    const int32_t w = p.Width;
    const int32_t h = p.Height;
    // Wall parts are 10 degrees apart, six to a row.
    const Cell c = FacingCell(p.Facing, 10, 6, w, h, 0, 0);
    const int32_t sheet = WallPartSheet(p.Kind);
    if (p.Work[kDoubleSize] != 0) {
        // Double size, keeping the centre.
        StretchBlit(RoundEven(p.X - static_cast<float>(w)), RoundEven(p.Y - static_cast<float>(h)),
                    2 * w, 2 * h, sheet, c.sx, c.sy, w, h);
    } else {
        BlitCentred(p.X, p.Y, w, h, sheet, c.sx, c.sy);
    }
}

void DrawPart(EnemyPart& p) {
    const int32_t w = p.Width;
    const int32_t h = p.Height;
    switch (p.Kind) {
    case 0: {
        // Kinds 0 and 1 share a 6-degree, 10-column grid, and kind 1 starts at row 289.
        const Cell c = FacingCell(p.Facing, 6, 10, w, h, 0, 0);
        BlitCentred(p.X, p.Y, w, h, kSheetParts1, c.sx, c.sy);
        break;
    }
    case 1: {
        const Cell c = FacingCell(p.Facing, 6, 10, w, h, 0, 289);
        BlitCentred(p.X, p.Y, w, h, kSheetParts1, c.sx, c.sy);
        break;
    }
    case 2:
        if (FrameCounter % 2 == 0) {
            // The step comes from the part's work value and may be negative. The frame then wraps
            // both ways: past MaxFrame to 0 and below 0 to MaxFrame.
            p.Frame += p.Work[kFrameStep];
            if (p.Frame > p.MaxFrame) p.Frame = 0;
            if (p.Frame < 0) p.Frame = p.MaxFrame;
        }
        // Frames 0..2 lie on the top row and frames 3 and up on the row below, starting at its
        // first cell.
        if (p.Frame <= 2)
            BlitCentred(p.X, p.Y, w, h, kSheetParts1, 321 + p.Frame * w, 378);
        else
            BlitCentred(p.X, p.Y, w, h, kSheetParts1, 321 + (p.Frame - 3) * w, 378 + h);
        break;
    case 3:
        BlitCentred(p.X, p.Y, w, h, kSheetParts1, 320, 288);
        break;
    case 5:
    case 6: {
        const Cell c = FacingCell(p.Facing, 6, 10, w, h, 0, 0);
        // Raw ids 15 and 16 are the parts2 and parts3 sheets in kSheetFiles.
        BlitCentred(p.X, p.Y, w, h, p.Kind == 5 ? 15 : 16, c.sx, c.sy);
        break;
    }
    case 7:
        // Id 19 is the enemy8 sheet in kSheetFiles.
        BlitCentred(p.X, p.Y, w, h, 19, 192, 193);
        break;
    case 8:
        BlitCentred(p.X, p.Y, w, h, 19, 248, 193);
        break;
    case 9:
        // Kind 9 advances every drawn frame through 0..MaxFrame inclusive.
        p.Frame += 1;
        if (p.Frame > p.MaxFrame) p.Frame = 0;
        // Placed two pixels up and left of centre.
        Blit(RoundEven(p.X - static_cast<float>(w / 2 + 2)),
             RoundEven(p.Y - static_cast<float>(h / 2 + 2)), w, h, kSheetEnemyE, p.Frame * w, 192);
        break;
    default:
        break;
    }
}

} // namespace

void DrawWallParts() {
    if (EnemyParts.live <= 0) return;
    // Part passes walk the whole capacity, and both passes call the outline hook for every part in
    // use.
    for (int32_t i = 0; i < EnemyParts.kCapacity; ++i) {
        EnemyPart& p = EnemyParts[static_cast<size_t>(i)];
        if (!p.InUse) continue;
        // Hit zones have no picture.
        if (p.HitZone == 0 && p.Kind >= 50 && p.Kind <= 53) DrawWallPart(p);
        OverlayPartBox(i);
    }
}

void DrawEnemyParts() {
    if (EnemyParts.live <= 0) return;
    for (int32_t i = 0; i < EnemyParts.kCapacity; ++i) {
        EnemyPart& p = EnemyParts[static_cast<size_t>(i)];
        if (!p.InUse) continue;
        // Kind 4, like any kind outside 0..9, has no picture.
        if (p.HitZone == 0 && p.Kind >= 0 && p.Kind <= 9) DrawPart(p);
        OverlayPartBox(i);
    }
}

void DrawEnemyShots() {
    if (EnemyShots.live <= 0) return;
    // The walk stops at reach, so shots at or beyond it are skipped.
    for (int32_t i = 0; i < EnemyShots.reach; ++i) {
        EnemyShot& s = EnemyShots[static_cast<size_t>(i)];
        if (!s.InUse) continue;
        int32_t sheet = kSheetEmShot;
        if (s.Grazed) {
            // Highlighted for the one frame that follows the graze.
            sheet = kSheetEmShotM;
            // The flag is cleared here, so the highlight lasts one drawn frame unless the shot is
            // grazed again.
            s.Grazed = 0;
        }
        const int32_t w = s.Width;
        const int32_t h = s.Height;
        // Directions are 6 degrees apart, ten to a row: angle 130 gives dir 21, so column 1 and
        // row 2.
        const int32_t dir = s.Angle / 6;
        const int32_t col = dir % 10;
        const int32_t row = dir / 10;
        switch (s.Kind) {
        case kShotSmall:
            BlitCentred(s.X, s.Y, w, h, sheet, col * w, row * h);
            break;
        case kShotLarge:
            BlitCentred(s.X, s.Y, w, h, sheet, col * w, 97 + row * h);
            break;
        case kShotShell:
            // A shell needs no direction: its angle field counts its animation.
            BlitCentred(s.X, s.Y, w, h, sheet, s.Angle * w, 288);
            s.Angle += 1;
            // A shell's animation runs through pictures 0..9, then wraps.
            if (s.Angle > 9) s.Angle = 0;
            break;
        case kShotMedium:
        case kShotTrailing:
        case kShotTrailPiece:
            // Medium, trailing and trail-piece shots share one direction grid at (321,193).
            BlitCentred(s.X, s.Y, w, h, sheet, 321 + col * w, 193 + row * h);
            break;
        case kShotBeam:
            BlitCentred(s.X, s.Y, w, h, sheet, 177, 0);
            break;
        case kShotHeavyShell:
            BlitCentred(s.X, s.Y, w, h, sheet, 208, 0);
            break;
        default:
            break;
        }
        OverlayEnemyShotBox(i);
    }
}
