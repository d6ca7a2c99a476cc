/*
 * Draws the enemy parts and enemy shots from their pools. DrawWallParts and DrawEnemyParts walk
 * the whole part pool. They skip records not in use, and a record whose HitZone is set gets no
 * sprite. Each picks its own kind range: the wall pass sends
 * kPartThreePhaseGun..kPartTwinColumnTurret to DrawWallPart, the other sends
 * kPartCannon..kPartMine to DrawPart. Turning parts get their sheet and heading run from
 * HeadingCells. Some records' Frame, Angle and Grazed fields are moved on while drawing, so each
 * call counts as one animation step.
 */
#include "enemies/enemy_shots.h"
#include "enemies/part_kinds.h"
#include "enemies/part_slots.h"
#include "enemies/parts.h"
#include "records/math.h"
#include "records/play_state.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"
#include "render/sprites.h"

namespace {

// The cell of a heading, centred on (x, y).
void DrawHeading(float x, float y, int32_t w, int32_t h, int32_t sheet, int32_t facing,
                 const CellRun& run) {
    // A run of rotated cells, stepped through by the record's own size, which its run shares.
    const CellCorner c = run.HeadingAt(facing, w, h);
    // The heading index is facing / step. For example, kSmallBulletHeading (step 6, 10 columns,
    // 16×16) at facing 95 gives cell 15, so column 5 and row 1, which is corner (80, 16).
    BlitCentred(x, y, w, h, sheet, c.x, c.y);
}

// The run is a reference to one of the namespace-scope cell constants, which have static storage,
// so it stays valid after HeadingCells returns.
struct SheetCells {
    int32_t sheet;
    const CellRun& run;
};

// The headings of the turning parts.
SheetCells HeadingCells(int32_t kind) {
    // Any kind not listed, including one out of range, falls to the twin column turret's sheet and
    // run.
    switch (kind) {
    case kPartCannon:
        return {kSheetParts1, cell::kCannonHeading};
    case kPartTwinTurret:
        return {kSheetParts1, cell::kTwinTurretHeading};
    case kPartSpreadGun:
        return {kSheetParts2, cell::kSpreadGunHeading};
    case kPartFourGun:
        return {kSheetParts3, cell::kFourGunHeading};
    case kPartThreePhaseGun:
        return {kSheetParts2, cell::kThreePhaseGunHeading};
    case kPartShellBaseTurret:
        return {kSheetParts3, cell::kShellBaseTurretHeading};
    case kPartQuadBaseTurret:
        return {kSheetParts4, cell::kQuadBaseTurretHeading};
    case kPartTwinColumnTurret:
    default:
        return {kSheetParts5, cell::kTwinColumnTurretHeading};
    }
}

void DrawWallPart(EnemyPart& p) {
    const int32_t w = p.Width;
    const int32_t h = p.Height;
    const SheetCells cells = HeadingCells(p.Kind);
    const CellCorner c = cells.run.HeadingAt(p.Facing, w, h);
    const int32_t sheet = cells.sheet;
    // At double size the corner moves back by a whole w and h. For example, w = 96 at X = 300 puts
    // the corner at 204 and the 192-wide picture spans 204..396, centred on 300.
    if (p.Work[kDoubleSize] != 0) {
        // Double size, keeping the centre.
        StretchBlit(RoundEven(p.X - static_cast<float>(w)), RoundEven(p.Y - static_cast<float>(h)),
                    2 * w, 2 * h, sheet, c.x, c.y, w, h);
    } else {
        BlitCentred(p.X, p.Y, w, h, sheet, c.x, c.y);
    }
}

void DrawPart(EnemyPart& p) {
    const int32_t w = p.Width;
    const int32_t h = p.Height;
    switch (p.Kind) {
    case kPartCannon:
    case kPartTwinTurret:
    case kPartSpreadGun:
    case kPartFourGun: {
        const SheetCells cells = HeadingCells(p.Kind);
        DrawHeading(p.X, p.Y, w, h, cells.sheet, p.Facing, cells.run);
        break;
    }
    case kPartSpinningRing: {
        const CellRun& run = cell::kSpinningRingFrame;
        // The ring steps only on even frame counts. The step comes from the record and may be
        // negative, so the frame wraps both ways between 0 and MaxFrame.
        if (FrameCounter % 2 == 0) {
            p.Frame += p.Work[kFrameStep];
            if (p.Frame > p.MaxFrame) p.Frame = 0;
            if (p.Frame < 0) p.Frame = p.MaxFrame;
        }
        // Frames past the first row's columns go to the next row down. For example, with 3 columns
        // and w = h = 48, frame 4 is drawn from (321 + 48, 378 + 48).
        if (p.Frame < run.columns)
            BlitCentred(p.X, p.Y, w, h, kSheetParts1, run.x + p.Frame * w, run.y);
        else
            BlitCentred(p.X, p.Y, w, h, kSheetParts1, run.x + (p.Frame - run.columns) * w,
                        run.y + h);
        break;
    }
    case kPartRoverHolder:
        BlitCentred(p.X, p.Y, w, h, kSheetParts1, cell::kRoverHolder.x, cell::kRoverHolder.y);
        break;
    case kPartLeftArm:
        BlitCentred(p.X, p.Y, w, h, kSheetEnemy8, cell::kLeftArm.x, cell::kLeftArm.y);
        break;
    case kPartRightArm:
        BlitCentred(p.X, p.Y, w, h, kSheetEnemy8, cell::kRightArm.x, cell::kRightArm.y);
        break;
    case kPartMine:
        // The mine advances on every call and wraps to 0 after MaxFrame.
        p.Frame += 1;
        if (p.Frame > p.MaxFrame) p.Frame = 0;
        // Placed two pixels up and left of centre: centred as a picture four pixels larger.
        Blit(CentredCorner(p.X, w + 4), CentredCorner(p.Y, h + 4), w, h, kSheetEnemyE,
             cell::kMineFrame.x + p.Frame * w, cell::kMineFrame.y);
        break;
    default:
        break;
    }
}

} // namespace

void DrawWallParts() {
    // Free slots may lie anywhere in the pool, so the walk covers the full capacity rather than
    // stopping at the live count.
    if (EnemyParts.live <= 0) return;
    for (int32_t i = 0; i < EnemyParts.kCapacity; ++i) {
        EnemyPart& p = EnemyParts[static_cast<size_t>(i)];
        if (!p.InUse) continue;
        // Hit zones have no picture.
        if (p.HitZone == 0 && p.Kind >= kPartThreePhaseGun && p.Kind <= kPartTwinColumnTurret)
            DrawWallPart(p);
        // The debug box is drawn for every in-use part, hit zones included.
        OverlayPartBox(i);
    }
}

void DrawEnemyParts() {
    if (EnemyParts.live <= 0) return;
    for (int32_t i = 0; i < EnemyParts.kCapacity; ++i) {
        EnemyPart& p = EnemyParts[static_cast<size_t>(i)];
        if (!p.InUse) continue;
        if (p.HitZone == 0 && p.Kind >= kPartCannon && p.Kind <= kPartMine) DrawPart(p);
        OverlayPartBox(i);
    }
}

void DrawEnemyShots() {
    if (EnemyShots.live <= 0) return;
    // Only slots below the pool's reach are visited.
    for (int32_t i = 0; i < EnemyShots.reach; ++i) {
        EnemyShot& s = EnemyShots[static_cast<size_t>(i)];
        if (!s.InUse) continue;
        int32_t sheet = kSheetEmShot;
        if (s.Grazed) {
            // Highlighted for the one frame that follows the graze.
            sheet = kSheetEmShotM;
            // Clearing the flag here means the highlight lasts one drawn frame unless the graze
            // sets it again.
            s.Grazed = 0;
        }
        const int32_t w = s.Width;
        const int32_t h = s.Height;
        switch (s.Kind) {
        case kShotSmall:
            DrawHeading(s.X, s.Y, w, h, sheet, s.Angle, cell::kSmallBulletHeading);
            break;
        case kShotLarge:
            DrawHeading(s.X, s.Y, w, h, sheet, s.Angle, cell::kLargeBulletHeading);
            break;
        case kShotShell:
            // A shell needs no direction: its angle field counts its animation.
            BlitCentred(s.X, s.Y, w, h, sheet, cell::kShellFrame.x + s.Angle * w,
                        cell::kShellFrame.y);
            // The shell's frame moves on after it is drawn, and wraps after cell Last() (9) to
            // give a ten-frame cycle.
            s.Angle += 1;
            if (s.Angle > cell::kShellFrame.Last()) s.Angle = 0;
            break;
        case kShotMedium:
        // These three shot kinds share one heading run.
        case kShotTrailing:
        case kShotTrailPiece:
            DrawHeading(s.X, s.Y, w, h, sheet, s.Angle, cell::kMediumBulletHeading);
            break;
        case kShotBeam:
            BlitCentred(s.X, s.Y, w, h, sheet, cell::kBeam.x, cell::kBeam.y);
            break;
        case kShotHeavyShell:
            BlitCentred(s.X, s.Y, w, h, sheet, cell::kHeavyShell.x, cell::kHeavyShell.y);
            break;
        default:
            break;
        }
        OverlayEnemyShotBox(i);
    }
}
