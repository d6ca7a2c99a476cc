// The enemy sprite passes and the walls. Each pass walks the pool from index 0, so a higher index
// covers a lower one; bank and cycling animations advance here, once per drawn frame.
#include "enemies/boss_slots_late.h"
#include "enemies/enemy.h"
#include "enemies/midsize_slots.h"
#include "enemies/wall_slots.h"
#include "records/math.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"
#include "render/sprites.h"

namespace {

struct Cell {
    int32_t sx, sy;
};

int32_t Left(const Enemy& e) {
    return CentredCorner(static_cast<double>(e.X), e.Width);
}
int32_t Top(const Enemy& e) {
    return CentredCorner(static_cast<double>(e.Y), e.Height);
}

void DrawCentred(const Enemy& e, int32_t sheet, Cell c) {
    Blit(Left(e), Top(e), e.Width, e.Height, sheet, c.sx, c.sy);
}

// A whole cell centred on the enemy, whatever the enemy's own size.
void DrawCellCentred(const Enemy& e, int32_t sheet, const CellRun& run) {
    Blit(CentredCorner(static_cast<double>(e.X), run.w),
         CentredCorner(static_cast<double>(e.Y), run.h), run.w, run.h, sheet, run.x, run.y);
}

// The cells of a run are stepped through by the enemy's own sprite size, which its run shares.
Cell Place(const CellRun& run, int32_t i = 0) {
    const CellCorner c = run.At(i);
    return {c.x, c.y};
}
Cell FrameStrip(const Enemy& e, const CellRun& run) {
    return {run.x + e.Frame * e.Width, run.y};
}
Cell Corner(CellCorner c) {
    return {c.x, c.y};
}
// Facing \ step picks one of the directions, `columns` to a row.
Cell FacingCell(const Enemy& e, const CellRun& run) {
    return Corner(run.HeadingAt(e.Facing, e.Width, e.Height));
}
// Frames up to the split on the first row; split + 1 lands on the second cell of the second.
Cell TwoRowStrip(const Enemy& e, const CellRun& run) {
    return Corner(run.AtSize(e.Frame, e.Width, e.Height));
}
// A row of frames, the rest on the row below.
Cell TwoGridRows(const Enemy& e, const CellRun& run) {
    if (e.Frame < run.columns) return {run.x + e.Frame * e.Width, run.y};
    return {run.x + (e.Frame - run.columns) * e.Width, run.y + e.Height};
}

// The cells of the types that share one drawing rule (the passes ask only for these).
const CellRun& RunOf(int32_t type) {
    switch (type) {
    case kEnemyGunship:
        return cell::kGunshipBank;
    case kEnemyHeavyGunship:
        return cell::kHeavyGunshipBank;
    case kEnemyBeamGunship:
        return cell::kBeamGunshipBank;
    case kEnemyTurretCarrier:
        return cell::kTurretCarrier;
    case kEnemyArmouredRover:
        return cell::kArmouredRover;
    case kEnemyShellBase:
        return cell::kShellBaseFrame;
    case kEnemyTwinColumnTank:
        return cell::kTwinColumnTankFrame;
    case kEnemyQuadBase:
        return cell::kQuadBaseFrame;
    case kEnemyWallHatch:
    default:
        return cell::kWallHatchFrame;
    }
}

Cell HullCell(int32_t type) {
    // The empty hull is read from below the rover's cell, where nothing is painted.
    if (type == kEnemyEmptyHull)
        return {cell::kArmouredRover.x, cell::kArmouredRover.y + cell::kArmouredRover.h};
    return Place(RunOf(type));
}

// Rolls toward the rest frame while still, toward 0 or `top` while moving left or right.
void Bank(Enemy& e, int32_t rest, int32_t top, bool still) {
    if (still) {
        if (e.Frame > rest) e.Frame -= 1;
        if (e.Frame < rest) e.Frame += 1;
    } else {
        if (e.VX > 0 && e.Frame < top) e.Frame += 1;
        if (e.VX < 0 && e.Frame > 0) e.Frame -= 1;
    }
}
void Bank(Enemy& e, int32_t rest, int32_t top) {
    Bank(e, rest, top, e.VX == 0);
}

void Cycle(Enemy& e) {
    e.Frame += 1;
    if (e.Frame >= e.MaxFrame) e.Frame = 0;
}

// Types 0..19 and 99.
void DrawSmallFlier(Enemy& e) {
    switch (e.Type) {
    case kEnemyDiver:
        Bank(e, cell::kDiverBank.Middle(), e.MaxFrame);
        DrawCentred(e, kSheetEnemy1, FrameStrip(e, cell::kDiverBank));
        break;
    case kEnemyCircler: {
        // Facings up to 719 (a turning diver) fold back onto the six rows.
        const CellRun& run = cell::kCirclerHeading;
        const int32_t i = e.Facing / run.step;
        const int32_t rows = run.count / run.columns;
        int32_t row = i / run.columns;
        if (row >= rows) row -= rows;
        DrawCentred(e, kSheetEnemy1, {run.x + (i % run.columns) * e.Width, run.y + row * e.Height});
        break;
    }
    case kEnemyDasher: {
        const Cell c = FacingCell(e, cell::kDasherHeading);
        if (e.Param == 0)
            // Drawn at half size, centred.
            StretchBlit(CentredCorner(static_cast<double>(e.X), e.Width / 2),
                        CentredCorner(static_cast<double>(e.Y), e.Height / 2), e.Width / 2,
                        e.Height / 2, kSheetEnemy1, c.sx, c.sy, e.Width, e.Height);
        else
            DrawCentred(e, kSheetEnemy1, c);
        break;
    }
    case kEnemyWeaver:
        DrawCentred(e, kSheetEnemy1, TwoRowStrip(e, cell::kWeaverFrame));
        Cycle(e);
        break;
    case kEnemyWanderer:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, cell::kWandererFrame));
        Cycle(e);
        break;
    case kEnemySatellite:
        DrawCentred(e, kSheetEnemy2, FrameStrip(e, cell::kSatelliteFrame));
        Cycle(e);
        break;
    case kEnemySpinner:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, cell::kSpinnerFrame));
        Cycle(e);
        break;
    case kEnemyDrifter:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, cell::kDrifterFrame));
        Cycle(e);
        break;
    case kEnemyTracker: {
        // Comes to rest anywhere within a frame of the level one.
        const CellRun& bank = cell::kTrackerBank;
        if (e.VX == 0) {
            if (e.Frame < bank.Middle() - 1) e.Frame += 1;
            if (e.Frame > bank.Middle() + 1) e.Frame -= 1;
        } else {
            if (e.VX > 0 && e.Frame < bank.Last()) e.Frame += 1;
            if (e.VX < 0 && e.Frame > 0) e.Frame -= 1;
        }
        DrawCentred(e, kSheetEnemy6, FrameStrip(e, bank));
        break;
    }
    case kEnemyCurvingGunner:
        DrawCentred(e, kSheetEnemy7, FacingCell(e, cell::kCurvingGunnerHeading));
        break;
    case kEnemyUTurner:
        DrawCentred(e, kSheetEnemy7, FacingCell(e, cell::kUTurnerHeading));
        break;
    case kEnemyOpener:
        DrawCentred(e, kSheetEnemy6, TwoRowStrip(e, cell::kOpenerFrame));
        break;
    case kEnemyHoverer:
        Bank(e, cell::kHovererBank.Middle(), e.MaxFrame);
        DrawCentred(e, kSheetEnemy8, FrameStrip(e, cell::kHovererBank));
        break;
    case kEnemySideRunner:
        DrawCentred(e, kSheetEnemy8, FacingCell(e, cell::kSideRunnerHeading));
        break;
    case kEnemySideBraker:
        Bank(e, cell::kSideBrakerBank.Middle(), e.MaxFrame);
        DrawCentred(e, kSheetEnemyA, FrameStrip(e, cell::kSideBrakerBank));
        break;
    case kEnemyTumbler:
        DrawCentred(e, kSheetEnemyA, TwoGridRows(e, cell::kTumble));
        break;
    case kEnemyFormationLeader:
        Bank(e, cell::kFormationLeaderBank.Middle(), e.MaxFrame);
        DrawCentred(e, kSheetEnemyA, FrameStrip(e, cell::kFormationLeaderBank));
        break;
    case kEnemyRisingHunter:
        DrawCentred(e, kSheetEnemyA, FacingCell(e, cell::kRisingHunterHeading));
        break;
    case kEnemyGlider: {
        // The row steps every 60 degrees, not every 120 as the headings lie: the drawing rules
        // read it so.
        const CellRun& run = cell::kGliderHeading;
        DrawCentred(e, kSheetEnemyE,
                    {run.x + ((e.Facing / run.step) % run.columns) * e.Width,
                     run.y + (e.Facing / 60) * e.Height});
        break;
    }
    case kEnemySeeker: {
        // The seeker stays out of the debug mirror.
        const Cell c = FacingCell(e, cell::kSeekerHeading);
        BlitUnmirrored(Left(e), Top(e), e.Width, e.Height, kSheetEmShot, c.sx, c.sy);
        break;
    }
    default:
        break; // 18 is never drawn
    }
}

// Types 100..117 and 149.
void DrawMidSize(Enemy& e) {
    switch (e.Type) {
    case kEnemyGunship:
    case kEnemyHeavyGunship:
    case kEnemyBeamGunship:
        Bank(e, RunOf(e.Type).Middle(), e.MaxFrame);
        DrawCentred(e, kSheetEnemy3, FrameStrip(e, RunOf(e.Type)));
        break;
    case kEnemyTurretCarrier:
    case kEnemyArmouredRover:
    case kEnemyEmptyHull:
        DrawCentred(e, kSheetEnemy3, HullCell(e.Type));
        break;
    case kEnemyTwinMuzzleCraft:
        Bank(e, cell::kTwinMuzzleCraftBank.Middle(), cell::kTwinMuzzleCraftBank.Last());
        DrawCentred(e, kSheetEnemy6, TwoGridRows(e, cell::kTwinMuzzleCraftBank));
        break;
    case kEnemyRingCruiser: {
        // Counts as still while it says it is level or drifts by less than half a pixel.
        const CellRun& bank = cell::kRingCruiserBank;
        Bank(e, bank.Middle(), bank.Last(),
             e.Work[ring_cruiser::kLevel] != 0 || RoundEven(e.VX) == 0);
        DrawCentred(e, kSheetEnemy7, TwoGridRows(e, bank));
        break;
    }
    case kEnemyCurvingCraft: {
        const CellRun& run = cell::kCurvingCraftBank;
        Bank(e, run.Middle(), run.Last());
        // A row of frames at a time; the last frame and any frame out of the rows show the
        // third row's first.
        const int32_t row = run.columns;
        Cell c{run.x, run.y + 2 * e.Height};
        if (e.Frame >= 0 && e.Frame < row) c = {run.x + e.Frame * e.Width, run.y};
        if (e.Frame >= row && e.Frame < 2 * row)
            c = {run.x + (e.Frame - row) * e.Width, run.y + e.Height};
        DrawCentred(e, kSheetEnemy8, c);
        break;
    }
    case kEnemyOpeningPod:
        DrawCentred(e, kSheetEnemy8, Place(cell::kOpeningPod));
        break;
    case kEnemySlab:
        // The slab and its top, each centred on the enemy, whatever the enemy's own size.
        if (e.Param == 0) DrawCellCentred(e, kSheetEnemy9, cell::kSlab);
        DrawCellCentred(e, kSheetEnemy7, cell::kSlabTop);
        break;
    case kEnemyRisingCarrier:
        DrawCentred(e, kSheetEnemy9, Place(cell::kRisingCarrier));
        break;
    case kEnemyRisingGunship:
        DrawCentred(e, kSheetEnemy9, Place(cell::kRisingGunship));
        break;
    case kEnemyBeamCruiser:
        DrawCentred(e, kSheetEnemy8,
                    Place(cell::kBeamCruiser, e.Work[beam_cruiser::kMirrored] != 0 ? 1 : 0));
        break;
    case kEnemyMidBoss:
        DrawCentred(e, kSheetEnemy8, Place(cell::kMidBoss));
        break;
    default:
        break;
    }
}

// Types 200..206.
void DrawBoss(Enemy& e) {
    switch (e.Type) {
    case kEnemyStage1Boss:
        DrawCentred(e, kSheetBoss1, Place(cell::kStage1Boss));
        break;
    case kEnemyStage2Boss:
        DrawCentred(e, kSheetBoss1, Place(cell::kStage2Boss));
        break;
    case kEnemyStage3Boss:
        DrawCentred(
            e, kSheetBoss1,
            {cell::kStage3Boss.x + e.Work[late_boss::kTurnedOver] * e.Width, cell::kStage3Boss.y});
        break;
    case kEnemyFinalBoss:
        DrawCentred(
            e, kSheetBoss2,
            {cell::kFinalBoss.x, cell::kFinalBoss.y + e.Work[late_boss::kTurnedOver] * e.Height});
        break;
    case kEnemyHarasser:
    case kEnemyBossShadow:
        Bank(e, cell::kHarasserBank.Middle(), e.MaxFrame);
        DrawCentred(e, kSheetBoss3, FrameStrip(e, cell::kHarasserBank));
        break;
    default:
        break; // 204 is never drawn
    }
}

// Types 50..57.
void DrawEmplacement(Enemy& e) {
    switch (e.Type) {
    case kEnemyWallGun:
        DrawCentred(e, kSheetEnemyB, FacingCell(e, cell::kWallGunHeading));
        break;
    case kEnemyBeamTank:
        DrawCentred(e, kSheetEnemyB, FacingCell(e, cell::kBeamTankHeading));
        break;
    case kEnemyShellBase:
    case kEnemyTwinColumnTank:
    case kEnemyQuadBase:
    case kEnemyWallHatch:
        DrawCentred(e, kSheetEnemyC, FrameStrip(e, RunOf(e.Type)));
        break;
    case kEnemySideGun:
        DrawCentred(e, kSheetEnemyC, FrameStrip(e, cell::kSideGunFrame));
        break;
    case kEnemyBeamTurret:
        DrawCentred(e, kSheetEnemyC, FacingCell(e, cell::kBeamTurretHeading));
        break;
    default:
        break;
    }
}

// Types 150..152.
void DrawLargeStructure(Enemy& e) {
    switch (e.Type) {
    case kEnemyBlockhouse:
        DrawCentred(e, kSheetEnemyD, Place(cell::kBlockhouse));
        break;
    case kEnemyRingTower:
        DrawCentred(
            e, kSheetEnemyD,
            {cell::kRingTower.x + e.Work[ring_tower::kPicture] * e.Width, cell::kRingTower.y});
        break;
    case kEnemyFortress:
        DrawCentred(e, kSheetEnemyD, Place(cell::kFortress));
        break;
    default:
        break;
    }
}

// The small rocks cycle every drawn frame; only the two with pictures are drawn, and they stay
// out of the debug mirror.
void DrawRock(Enemy& e) {
    if (e.Frame < e.MaxFrame)
        e.Frame += 1;
    else
        e.Frame = 0;
    if (e.Type == kEnemySmallRock || e.Type == kEnemyLargeRock) {
        const Cell c = FrameStrip(e, e.Type == kEnemySmallRock ? cell::kSmallRockFrame
                                                               : cell::kLargeRockFrame);
        BlitUnmirrored(Left(e), Top(e), e.Width, e.Height, kSheetRock1, c.sx, c.sy);
    }
}

void DrawLargeCraftPicture(Enemy& e) {
    if (e.Type == kEnemyCarrierHulk) DrawCentred(e, kSheetEnemy9, Place(cell::kCarrierHulk));
    if (e.Type == kEnemySideCruiser) DrawCentred(e, kSheetEnemy9, Place(cell::kSideCruiser));
}

// The wall boss is read from past the right edge of its sheet, where there is no cell: with its
// 0 x 0 size it shows nothing.
constexpr Cell kWallBossPlace{161, 0};

void DrawWallBoss(Enemy& e) {
    DrawCentred(e, kSheetEnemyD, kWallBossPlace);
}

// The pass that draws each type; a type it does not name is not drawn (though the small-object
// pass still cycles every number of that range).
enum class PicturePass : uint8_t {
    kNone,
    kWallBoss,
    kLargeStructure,
    kEmplacement,
    kSmallObject,
    kLargeCraft,
    kBoss,
    kMidSize,
    kSmallFlier,
};

PicturePass PassOf(int32_t type) {
    switch (type) {
    case kEnemyDiver:
    case kEnemyCircler:
    case kEnemyDasher:
    case kEnemyWeaver:
    case kEnemyWanderer:
    case kEnemySatellite:
    case kEnemySpinner:
    case kEnemyDrifter:
    case kEnemyTracker:
    case kEnemyCurvingGunner:
    case kEnemyUTurner:
    case kEnemyOpener:
    case kEnemyHoverer:
    case kEnemySideRunner:
    case kEnemySideBraker:
    case kEnemyTumbler:
    case kEnemyFormationLeader:
    case kEnemyRisingHunter:
    case kEnemyMarker:
    case kEnemyGlider:
    case kEnemySeeker:
        return PicturePass::kSmallFlier;
    case kEnemyWallGun:
    case kEnemyBeamTank:
    case kEnemyShellBase:
    case kEnemyTwinColumnTank:
    case kEnemyQuadBase:
    case kEnemyWallHatch:
    case kEnemySideGun:
    case kEnemyBeamTurret:
        return PicturePass::kEmplacement;
    case kEnemyGunship:
    case kEnemyHeavyGunship:
    case kEnemyBeamGunship:
    case kEnemyTurretCarrier:
    case kEnemyArmouredRover:
    case kEnemyEmptyHull:
    case kEnemyTwinMuzzleCraft:
    case kEnemyRingCruiser:
    case kEnemyCurvingCraft:
    case kEnemyOpeningPod:
    case kEnemySlab:
    case kEnemyRisingCarrier:
    case kEnemyRisingGunship:
    case kEnemyBeamCruiser:
    case kEnemyMidBoss:
        return PicturePass::kMidSize;
    case kEnemyBlockhouse:
    case kEnemyRingTower:
    case kEnemyFortress:
        return PicturePass::kLargeStructure;
    case kEnemyStage1Boss:
    case kEnemyStage2Boss:
    case kEnemyStage3Boss:
    case kEnemyFinalBoss:
    case kEnemyBossMarker:
    case kEnemyHarasser:
    case kEnemyBossShadow:
        return PicturePass::kBoss;
    case kEnemyWallBoss:
        return PicturePass::kWallBoss;
    case kEnemyCarrierHulk:
    case kEnemySideCruiser:
        return PicturePass::kLargeCraft;
    default:
        if (type >= kEnemySmallRock && type <= kEnemyLastSmallObject)
            return PicturePass::kSmallObject;
        return PicturePass::kNone;
    }
}

// One enemy pass: every record in use whose type this pass draws is drawn, and every record in use
// gets its hit-box outline, whatever its type.
void EnemyPass(PicturePass pass, void (*draw)(Enemy&), bool withHitPoints = true,
               bool mirrored = true) {
    if (Enemies.live == 0) return;
    for (int32_t i = 0; i < Enemies.kCapacity; ++i) {
        Enemy& e = Enemies[i];
        if (!e.InUse) continue;
        if (PassOf(e.Type) == pass) draw(e);
        OverlayEnemyBox(i, withHitPoints, mirrored);
    }
}

} // namespace

void DrawWalls() {
    if (Enemies.live == 0) return;
    for (const Enemy& e : Enemies.items) {
        // Only the first walls have pictures.
        if (!e.InUse || e.Type < kEnemyWall || e.Type >= kEnemyWall + kWallPictures) continue;
        const int32_t sheet = WallSheet(e.Type - kEnemyWall);
        BlitUnmirrored(Left(e), Top(e), e.Width, e.Height, sheet, cell::kWall.x, cell::kWall.y);
        MirrorWholeSheet(sheet);
    }
}

void DrawWallBosses() {
    EnemyPass(PicturePass::kWallBoss, DrawWallBoss);
}

void DrawLargeStructures() {
    EnemyPass(PicturePass::kLargeStructure, DrawLargeStructure);
}

void DrawEmplacements() {
    EnemyPass(PicturePass::kEmplacement, DrawEmplacement);
}

void DrawSmallObjects() {
    // Rocks stay out of the debug mirror, outlines included.
    EnemyPass(PicturePass::kSmallObject, DrawRock, true, false);
}

void DrawLargeCraft() {
    EnemyPass(PicturePass::kLargeCraft, DrawLargeCraftPicture, false, true);
}

void DrawBosses() {
    EnemyPass(PicturePass::kBoss, DrawBoss);
}

void DrawMidSizeCraft() {
    EnemyPass(PicturePass::kMidSize, DrawMidSize);
}

void DrawSmallFliers() {
    EnemyPass(PicturePass::kSmallFlier, DrawSmallFlier);
}
