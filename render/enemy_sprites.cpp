// The enemy sprite passes and the walls. Each pass walks the pool from index 0, so a higher index
// covers a lower one; bank and cycling animations advance here, once per drawn frame.
#include "enemies/boss_slots_late.h"
#include "enemies/enemy.h"
#include "enemies/midsize_slots.h"
#include "enemies/wall_slots.h"
#include "play/math.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/sheets.h"
#include "render/sprites.h"

namespace {

// Top-left corner of the source cell on the sheet.
struct Cell {
    int32_t sx, sy;
};

int32_t Left(const Enemy& e) {
    // Left edge of a box Width wide centred on X, rounded with RoundEven. Top does the same with Y
    // and Height.
    return RoundEven(static_cast<double>(e.X) - e.Width / 2);
}
int32_t Top(const Enemy& e) {
    return RoundEven(static_cast<double>(e.Y) - e.Height / 2);
}

void DrawCentred(const Enemy& e, int32_t sheet, Cell c) {
    Blit(Left(e), Top(e), e.Width, e.Height, sheet, c.sx, c.sy);
}

Cell FrameStrip(const Enemy& e, int32_t a, int32_t b) {
    // Frames lie left to right from (a, b): with Width 48 and Frame 3, sx = a+144.
    return {a + e.Frame * e.Width, b};
}
// Facing \ step picks one of the directions, `columns` to a row.
Cell FacingCell(const Enemy& e, int32_t step, int32_t columns, int32_t a, int32_t b) {
    const int32_t i = e.Facing / step;
    // Example: Facing 250, step 10, 6 columns gives i=25, so column 1 and row 4, at (a+Width,
    // b+4*Height).
    return {a + (i % columns) * e.Width, b + (i / columns) * e.Height};
}
// Frames up to `split` on the first row; frame split + 1 lands on the second cell of the second.
Cell TwoRowStrip(const Enemy& e, int32_t a, int32_t b1, int32_t b2, int32_t split) {
    if (e.Frame <= split) return {a + e.Frame * e.Width, b1};
    // With split 8, frame 9 gives (9-8)*Width on row b2. The second row's first cell stays unused.
    return {a + (e.Frame - split) * e.Width, b2};
}
// Frames 0..3 on row b, 4..6 on the row below.
Cell BankRows(const Enemy& e, int32_t b) {
    if (e.Frame <= 3) return {e.Frame * e.Width, b};
    // Frame 4 goes back to x=0 on the row below.
    return {(e.Frame - 4) * e.Width, b + e.Height};
}

// Rolls toward the rest frame while still, toward 0 or `top` while moving left or right.
void Bank(Enemy& e, int32_t rest, int32_t top, bool still) {
    if (still) {
        // The frame moves one step per call, so banking eases over several drawn frames instead of
        // jumping.
        if (e.Frame > rest) e.Frame -= 1;
        if (e.Frame < rest) e.Frame += 1;
    } else {
        if (e.VX > 0 && e.Frame < top) e.Frame += 1;
        if (e.VX < 0 && e.Frame > 0) e.Frame -= 1;
    }
}
void Bank(Enemy& e, int32_t rest, int32_t top) {
    // Only a VX of exactly zero counts as still here.
    Bank(e, rest, top, e.VX == 0);
}

void Cycle(Enemy& e) {
    e.Frame += 1;
    // Frames run 0..MaxFrame-1. DrawRock differs because it also shows MaxFrame.
    if (e.Frame >= e.MaxFrame) e.Frame = 0;
}

// Types 0..19 and 99.
void DrawSmallFlier(Enemy& e) {
    switch (e.Type) {
    case kEnemyDiver:
        // Divers rest on frame 3 and bank anywhere from 0 to MaxFrame.
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetEnemy1, FrameStrip(e, 0, 0));
        break;
    case kEnemyCircler: {
        // Facings up to 719 (a turning diver) fold back onto the six rows.
        const int32_t i = e.Facing / 10;
        // Example: Facing 650 gives i=65, so column 5; row 10 folds to 4.
        int32_t row = i / 6;
        if (row > 5) row -= 6;
        DrawCentred(e, kSheetEnemy1, {(i % 6) * e.Width, 48 + row * e.Height});
        break;
    }
    case kEnemyDasher: {
        const Cell c = FacingCell(e, 10, 6, 289, 48);
        // With Param 0 the full cell is shrunk to half size. The quarter-size offset keeps it
        // centred on the position.
        if (e.Param == 0)
            StretchBlit(RoundEven(static_cast<double>(e.X) - e.Width / 4),
                        RoundEven(static_cast<double>(e.Y) - e.Height / 4), e.Width / 2,
                        e.Height / 2, kSheetEnemy1, c.sx, c.sy, e.Width, e.Height);
        else
            DrawCentred(e, kSheetEnemy1, c);
        break;
    }
    case kEnemyWeaver:
        DrawCentred(e, kSheetEnemy1, TwoRowStrip(e, 0, 337, 385, 8));
        Cycle(e);
        break;
    case kEnemyWanderer:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, 0, 0, 48, 8));
        Cycle(e);
        break;
    case kEnemySatellite:
        DrawCentred(e, kSheetEnemy2, FrameStrip(e, 0, 96));
        Cycle(e);
        break;
    case kEnemySpinner:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, 0, 144, 192, 8));
        Cycle(e);
        break;
    case kEnemyDrifter:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, 0, 240, 288, 8));
        Cycle(e);
        break;
    case kEnemyTracker:
        // Comes to rest anywhere in 3..5.
        if (e.VX == 0) {
            if (e.Frame < 3) e.Frame += 1;
            // Frames 6..8 step back toward the rest range. A moving tracker banks up to 8 when
            // going right or down to 0 when going left.
            if (e.Frame >= 6) e.Frame -= 1;
        } else {
            if (e.VX > 0 && e.Frame < 8) e.Frame += 1;
            if (e.VX < 0 && e.Frame >= 1) e.Frame -= 1;
        }
        DrawCentred(e, kSheetEnemy6, FrameStrip(e, 0, 0));
        break;
    case kEnemyCurvingGunner:
        DrawCentred(e, kSheetEnemy7, FacingCell(e, 10, 6, 0, 0));
        break;
    case kEnemyUTurner:
        DrawCentred(e, kSheetEnemy7, FacingCell(e, 10, 6, 288, 0));
        break;
    case kEnemyOpener:
        DrawCentred(e, kSheetEnemy6, TwoRowStrip(e, 0, 289, 337, 8));
        break;
    case kEnemyHoverer:
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetEnemy8, FrameStrip(e, 287, 0));
        break;
    case kEnemySideRunner:
        DrawCentred(e, kSheetEnemy8, FacingCell(e, 10, 6, 320, 193));
        break;
    case kEnemySideBraker:
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetEnemyA, FrameStrip(e, 0, 0));
        break;
    case kEnemyTumbler:
        // Unlike TwoRowStrip, frame 9 starts at the first cell of row 128.
        if (e.Frame <= 8)
            DrawCentred(e, kSheetEnemyA, {e.Frame * e.Width, 64});
        else
            DrawCentred(e, kSheetEnemyA, {(e.Frame - 9) * e.Width, 128});
        break;
    case kEnemyFormationLeader:
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetEnemyA, FrameStrip(e, 0, 192));
        break;
    case kEnemyRisingHunter:
        DrawCentred(e, kSheetEnemyA, FacingCell(e, 10, 6, 0, 320));
        break;
    case kEnemyGlider:
        // Pictures are 20 degrees apart, six to a row, so each row spans 60 degrees. Facing 130
        // gives column 0 (130/20=6, 6%6=0) and row 2.
        DrawCentred(e, kSheetEnemyE, {((e.Facing / 20) % 6) * e.Width, (e.Facing / 60) * e.Height});
        break;
    case kEnemySeeker: {
        // The seeker stays out of the debug mirror.
        const Cell c = FacingCell(e, 6, 10, 321, 0);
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
        Bank(e, 1, e.MaxFrame);
        // Type minus 100 picks a 128-pixel band for each of the three gunships. They share the
        // banking picture strip.
        DrawCentred(e, kSheetEnemy3, FrameStrip(e, 0, (e.Type - 100) * 128));
        break;
    case kEnemyTurretCarrier:
    case kEnemyArmouredRover:
    case kEnemyEmptyHull:
        // Each of these three has one fixed picture at column 288, and type minus 103 picks its
        // 128-pixel band.
        DrawCentred(e, kSheetEnemy3, {288, (e.Type - 103) * 128});
        break;
    case kEnemyTwinMuzzleCraft:
        Bank(e, 3, 6);
        DrawCentred(e, kSheetEnemy6, BankRows(e, 48));
        break;
    case kEnemyRingCruiser:
        // Counts as still while it says it is level or drifts by less than half a pixel.
        Bank(e, 3, 6, e.Work[ring_cruiser::kLevel] != 0 || RoundEven(e.VX) == 0);
        DrawCentred(e, kSheetEnemy7, BankRows(e, 288));
        break;
    case kEnemyCurvingCraft: {
        Bank(e, 3, 6);
        // Frames 0..2 use row 0 and frames 3..5 use row 1. Any other frame, such as 6, falls back
        // to the first cell of row 2.
        Cell c{0, 2 * e.Height};
        if (e.Frame >= 0 && e.Frame <= 2) c = {e.Frame * e.Width, 0};
        if (e.Frame >= 3 && e.Frame <= 5) c = {(e.Frame - 3) * e.Width, e.Height};
        DrawCentred(e, kSheetEnemy8, c);
        break;
    }
    case kEnemyOpeningPod:
        DrawCentred(e, kSheetEnemy8, {96, 192});
        break;
    case kEnemySlab:
        // The slab's sizes are fixed rather than taken from Width and Height. With Param 0 it
        // draws a 256x180 backing first, then the 160x80 picture over it, both centred by half
        // their sizes.
        if (e.Param == 0)
            Blit(RoundEven(static_cast<double>(e.X) - 128),
                 RoundEven(static_cast<double>(e.Y) - 90), 256, 180, kSheetEnemy9, 352, 193);
        Blit(RoundEven(static_cast<double>(e.X) - 80), RoundEven(static_cast<double>(e.Y) - 40),
             160, 80, kSheetEnemy7, 384, 288);
        break;
    case kEnemyRisingCarrier:
        DrawCentred(e, kSheetEnemy9, {193, 240});
        break;
    case kEnemyRisingGunship:
        DrawCentred(e, kSheetEnemy9, {352, 0});
        break;
    case kEnemyBeamCruiser:
        // The mirrored work flag picks the picture at row 248 instead of 16.
        DrawCentred(e, kSheetEnemy8, {321, e.Work[beam_cruiser::kMirrored] != 0 ? 248 : 16});
        break;
    case kEnemyMidBoss:
        DrawCentred(e, kSheetEnemy8, {0, 321});
        break;
    default:
        break;
    }
}

// Types 200..206.
void DrawBoss(Enemy& e) {
    switch (e.Type) {
    case kEnemyStage1Boss:
        DrawCentred(e, kSheetBoss1, {0, 0});
        break;
    case kEnemyStage2Boss:
        DrawCentred(e, kSheetBoss1, {144, 0});
        break;
    case kEnemyStage3Boss:
        // The turned-over work value picks the column here. For the final boss it picks the row.
        DrawCentred(e, kSheetBoss1, {e.Work[late_boss::kTurnedOver] * e.Width, 193});
        break;
    case kEnemyFinalBoss:
        DrawCentred(e, kSheetBoss2, {0, e.Work[late_boss::kTurnedOver] * e.Height});
        break;
    case kEnemyHarasser:
    case kEnemyBossShadow:
        // The harasser and the boss shadow share one banking picture strip.
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetBoss3, FrameStrip(e, 0, 0));
        break;
    default:
        break; // 204 is never drawn
    }
}

// Types 50..57.
void DrawEmplacement(Enemy& e) {
    switch (e.Type) {
    case kEnemyWallGun:
        // Wall guns and beam tanks are 10 degrees apart with four pictures to a row.
        DrawCentred(e, kSheetEnemyB, FacingCell(e, 10, 4, 0, 0));
        break;
    case kEnemyBeamTank:
        DrawCentred(e, kSheetEnemyB, FacingCell(e, 10, 4, 320, 0));
        break;
    case kEnemyShellBase:
    case kEnemyTwinColumnTank:
    case kEnemyQuadBase:
    case kEnemyWallHatch:
        // Type minus 52 picks an 80-pixel band for each of these four types.
        DrawCentred(e, kSheetEnemyC, FrameStrip(e, 0, (e.Type - 52) * 80));
        break;
    case kEnemySideGun:
        DrawCentred(e, kSheetEnemyC, FrameStrip(e, 160, 240));
        break;
    case kEnemyBeamTurret:
        DrawCentred(e, kSheetEnemyC, FacingCell(e, 10, 4, 0, 320));
        break;
    default:
        break;
    }
}

// Types 150..152.
void DrawLargeStructure(Enemy& e) {
    switch (e.Type) {
    case kEnemyBlockhouse:
        DrawCentred(e, kSheetEnemyD, {0, 0});
        break;
    case kEnemyRingTower:
        DrawCentred(e, kSheetEnemyD, {e.Work[ring_tower::kPicture] * e.Width, 160});
        break;
    case kEnemyFortress:
        DrawCentred(e, kSheetEnemyD, {0, 320});
        break;
    default:
        break;
    }
}

// The small rocks cycle every drawn frame; only the two with pictures are drawn, and they stay
// out of the debug mirror.
void DrawRock(Enemy& e) {
    // Rock frames run 0..MaxFrame inclusive. They advance before the draw, and also for
    // small-object types that have no picture.
    if (e.Frame < e.MaxFrame)
        e.Frame += 1;
    else
        e.Frame = 0;
    if (e.Type == kEnemySmallRock || e.Type == kEnemyLargeRock) {
        // Small rocks use row 0 and large rocks row 32.
        const Cell c = FrameStrip(e, 0, e.Type == kEnemySmallRock ? 0 : 32);
        BlitUnmirrored(Left(e), Top(e), e.Width, e.Height, kSheetRock1, c.sx, c.sy);
    }
}

void DrawLargeCraftPicture(Enemy& e) {
    if (e.Type == kEnemyCarrierHulk) DrawCentred(e, kSheetEnemy9, {0, 0});
    if (e.Type == kEnemySideCruiser) DrawCentred(e, kSheetEnemy9, {192, 0});
}

void DrawWallBoss(Enemy& e) {
    DrawCentred(e, kSheetEnemyD, {161, 0});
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

// kEnemyMarker and kEnemyBossMarker map to passes whose draw functions have no case for them, so
// those types get only their outlines.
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
        // This range is tested only after every named type, so a type named above never lands in
        // the small-object pass.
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
    // Enemy passes walk the whole capacity, not a reach bound. A record's outline hook is called
    // once for every pass that runs, not only in the pass that draws it.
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
    // Walls are drawn in pool order over the whole item array.
    for (const Enemy& e : Enemies.items) {
        // Only the first walls have pictures.
        if (!e.InUse || e.Type < kEnemyWall || e.Type >= kEnemyWall + kWallPictures) continue;
        // e.Type - kEnemyWall is the wall index. WallSheet throws for an index outside its 14
        // entries.
        const int32_t sheet = WallSheet(e.Type - kEnemyWall);
        // The whole wall sheet is drawn from its corner unmirrored, then the same sheet is passed
        // to MirrorWholeSheet.
        BlitUnmirrored(Left(e), Top(e), e.Width, e.Height, sheet, 0, 0);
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
    // Large craft get outlines without hit points.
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
