// The enemy sprite passes and the walls. Each pass walks the pool from index 0, so a higher index
// covers a lower one; bank and cycling animations advance here, once per drawn frame.
#include "enemies/enemy.h"
#include "play/math.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/sheets.h"
#include "render/sprites.h"

namespace {

struct Cell {
    int32_t sx, sy;
};

int32_t Left(const Enemy& e) {
    return RoundEven(static_cast<double>(e.X) - e.Width / 2);
}
int32_t Top(const Enemy& e) {
    return RoundEven(static_cast<double>(e.Y) - e.Height / 2);
}

void DrawCentred(const Enemy& e, int32_t sheet, Cell c) {
    Blit(Left(e), Top(e), e.Width, e.Height, sheet, c.sx, c.sy);
}

Cell FrameStrip(const Enemy& e, int32_t a, int32_t b) {
    return {a + e.Frame * e.Width, b};
}
// Facing \ step picks one of the directions, `columns` to a row.
Cell FacingCell(const Enemy& e, int32_t step, int32_t columns, int32_t a, int32_t b) {
    const int32_t i = e.Facing / step;
    return {a + (i % columns) * e.Width, b + (i / columns) * e.Height};
}
// Frames up to `split` on the first row; frame split + 1 lands on the second cell of the second.
Cell TwoRowStrip(const Enemy& e, int32_t a, int32_t b1, int32_t b2, int32_t split) {
    if (e.Frame <= split) return {a + e.Frame * e.Width, b1};
    return {a + (e.Frame - split) * e.Width, b2};
}
// Frames 0..3 on row b, 4..6 on the row below.
Cell BankRows(const Enemy& e, int32_t b) {
    if (e.Frame <= 3) return {e.Frame * e.Width, b};
    return {(e.Frame - 4) * e.Width, b + e.Height};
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
    case 0:
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetEnemy1, FrameStrip(e, 0, 0));
        break;
    case 1: {
        // Facings up to 719 (a turning diver) fold back onto the six rows.
        const int32_t i = e.Facing / 10;
        int32_t row = i / 6;
        if (row > 5) row -= 6;
        DrawCentred(e, kSheetEnemy1, {(i % 6) * e.Width, 48 + row * e.Height});
        break;
    }
    case 2: {
        const Cell c = FacingCell(e, 10, 6, 289, 48);
        if (e.Param == 0)
            StretchBlit(RoundEven(static_cast<double>(e.X) - e.Width / 4),
                        RoundEven(static_cast<double>(e.Y) - e.Height / 4), e.Width / 2,
                        e.Height / 2, kSheetEnemy1, c.sx, c.sy, e.Width, e.Height);
        else
            DrawCentred(e, kSheetEnemy1, c);
        break;
    }
    case 3:
        DrawCentred(e, kSheetEnemy1, TwoRowStrip(e, 0, 337, 385, 8));
        Cycle(e);
        break;
    case 4:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, 0, 0, 48, 8));
        Cycle(e);
        break;
    case 5:
        DrawCentred(e, kSheetEnemy2, FrameStrip(e, 0, 96));
        Cycle(e);
        break;
    case 6:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, 0, 144, 192, 8));
        Cycle(e);
        break;
    case 7:
        DrawCentred(e, kSheetEnemy2, TwoRowStrip(e, 0, 240, 288, 8));
        Cycle(e);
        break;
    case 8:
        // Comes to rest anywhere in 3..5.
        if (e.VX == 0) {
            if (e.Frame < 3) e.Frame += 1;
            if (e.Frame >= 6) e.Frame -= 1;
        } else {
            if (e.VX > 0 && e.Frame < 8) e.Frame += 1;
            if (e.VX < 0 && e.Frame >= 1) e.Frame -= 1;
        }
        DrawCentred(e, kSheetEnemy6, FrameStrip(e, 0, 0));
        break;
    case 9:
        DrawCentred(e, kSheetEnemy7, FacingCell(e, 10, 6, 0, 0));
        break;
    case 10:
        DrawCentred(e, kSheetEnemy7, FacingCell(e, 10, 6, 288, 0));
        break;
    case 11:
        DrawCentred(e, kSheetEnemy6, TwoRowStrip(e, 0, 289, 337, 8));
        break;
    case 12:
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetEnemy8, FrameStrip(e, 287, 0));
        break;
    case 13:
        DrawCentred(e, kSheetEnemy8, FacingCell(e, 10, 6, 320, 193));
        break;
    case 14:
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetEnemyA, FrameStrip(e, 0, 0));
        break;
    case 15:
        if (e.Frame <= 8)
            DrawCentred(e, kSheetEnemyA, {e.Frame * e.Width, 64});
        else
            DrawCentred(e, kSheetEnemyA, {(e.Frame - 9) * e.Width, 128});
        break;
    case 16:
        Bank(e, 3, e.MaxFrame);
        DrawCentred(e, kSheetEnemyA, FrameStrip(e, 0, 192));
        break;
    case 17:
        DrawCentred(e, kSheetEnemyA, FacingCell(e, 10, 6, 0, 320));
        break;
    case 19:
        DrawCentred(e, kSheetEnemyE, {((e.Facing / 20) % 6) * e.Width, (e.Facing / 60) * e.Height});
        break;
    case 99: {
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
    const int32_t w15 = e.Work[15];
    switch (e.Type) {
    case 100:
    case 101:
    case 102:
        Bank(e, 1, e.MaxFrame);
        DrawCentred(e, kSheetEnemy3, FrameStrip(e, 0, (e.Type - 100) * 128));
        break;
    case 103:
    case 104:
    case 105:
        DrawCentred(e, kSheetEnemy3, {288, (e.Type - 103) * 128});
        break;
    case 110:
        Bank(e, 3, 6);
        DrawCentred(e, kSheetEnemy6, BankRows(e, 48));
        break;
    case 111:
        // Counts as still while it says so in w15 or drifts by less than half a pixel.
        Bank(e, 3, 6, w15 != 0 || RoundEven(e.VX) == 0);
        DrawCentred(e, kSheetEnemy7, BankRows(e, 288));
        break;
    case 112: {
        Bank(e, 3, 6);
        Cell c{0, 2 * e.Height};
        if (e.Frame >= 0 && e.Frame <= 2) c = {e.Frame * e.Width, 0};
        if (e.Frame >= 3 && e.Frame <= 5) c = {(e.Frame - 3) * e.Width, e.Height};
        DrawCentred(e, kSheetEnemy8, c);
        break;
    }
    case 113:
        DrawCentred(e, kSheetEnemy8, {96, 192});
        break;
    case 114:
        if (e.Param == 0)
            Blit(RoundEven(static_cast<double>(e.X) - 128),
                 RoundEven(static_cast<double>(e.Y) - 90), 256, 180, kSheetEnemy9, 352, 193);
        Blit(RoundEven(static_cast<double>(e.X) - 80), RoundEven(static_cast<double>(e.Y) - 40),
             160, 80, kSheetEnemy7, 384, 288);
        break;
    case 115:
        DrawCentred(e, kSheetEnemy9, {193, 240});
        break;
    case 116:
        DrawCentred(e, kSheetEnemy9, {352, 0});
        break;
    case 117:
        DrawCentred(e, kSheetEnemy8, {321, w15 != 0 ? 248 : 16});
        break;
    case 149:
        DrawCentred(e, kSheetEnemy8, {0, 321});
        break;
    default:
        break;
    }
}

// Types 200..206.
void DrawBoss(Enemy& e) {
    switch (e.Type) {
    case 200:
        DrawCentred(e, kSheetBoss1, {0, 0});
        break;
    case 201:
        DrawCentred(e, kSheetBoss1, {144, 0});
        break;
    case 202:
        DrawCentred(e, kSheetBoss1, {e.Work[15] * e.Width, 193});
        break;
    case 203:
        DrawCentred(e, kSheetBoss2, {0, e.Work[15] * e.Height});
        break;
    case 205:
    case 206:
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
    case 50:
        DrawCentred(e, kSheetEnemyB, FacingCell(e, 10, 4, 0, 0));
        break;
    case 51:
        DrawCentred(e, kSheetEnemyB, FacingCell(e, 10, 4, 320, 0));
        break;
    case 52:
    case 53:
    case 54:
    case 55:
        DrawCentred(e, kSheetEnemyC, FrameStrip(e, 0, (e.Type - 52) * 80));
        break;
    case 56:
        DrawCentred(e, kSheetEnemyC, FrameStrip(e, 160, 240));
        break;
    case 57:
        DrawCentred(e, kSheetEnemyC, FacingCell(e, 10, 4, 0, 320));
        break;
    default:
        break;
    }
}

// Types 150..152.
void DrawLargeStructure(Enemy& e) {
    switch (e.Type) {
    case 150:
        DrawCentred(e, kSheetEnemyD, {0, 0});
        break;
    case 151:
        DrawCentred(e, kSheetEnemyD, {e.Work[15] * e.Width, 160});
        break;
    case 152:
        DrawCentred(e, kSheetEnemyD, {0, 320});
        break;
    default:
        break;
    }
}

// One enemy pass: every record in use is offered to `draw` (which picks its own types) and then
// gets its hit-box outline, whatever its type.
template <class Draw> void EnemyPass(Draw draw, bool withHitPoints = true, bool mirrored = true) {
    if (Enemies.live == 0) return;
    for (int32_t i = 0; i < Enemies.kCapacity; ++i) {
        Enemy& e = Enemies[i];
        if (!e.InUse) continue;
        draw(e);
        OverlayEnemyBox(i, withHitPoints, mirrored);
    }
}

} // namespace

void DrawWalls() {
    if (Enemies.live == 0) return;
    for (const Enemy& e : Enemies.items) {
        // Only walls 0..13 have pictures.
        if (!e.InUse || e.Type < 900 || e.Type > 913) continue;
        const int32_t sheet = WallSheet(e.Type - 900);
        BlitUnmirrored(Left(e), Top(e), e.Width, e.Height, sheet, 0, 0);
        MirrorWholeSheet(sheet);
    }
}

void DrawWallBosses() {
    EnemyPass([](Enemy& e) {
        if (e.Type == 250) DrawCentred(e, kSheetEnemyD, {161, 0});
    });
}

void DrawLargeStructures() {
    EnemyPass([](Enemy& e) {
        if (e.Type >= 150 && e.Type <= 152) DrawLargeStructure(e);
    });
}

void DrawEmplacements() {
    EnemyPass([](Enemy& e) {
        if (e.Type >= 50 && e.Type <= 57) DrawEmplacement(e);
    });
}

void DrawSmallObjects() {
    // Rocks stay out of the debug mirror, outlines included.
    EnemyPass(
        [](Enemy& e) {
            if (e.Type < 300 || e.Type > 399) return;
            if (e.Frame < e.MaxFrame)
                e.Frame += 1;
            else
                e.Frame = 0;
            if (e.Type == 300 || e.Type == 301) {
                const Cell c = FrameStrip(e, 0, e.Type == 300 ? 0 : 32);
                BlitUnmirrored(Left(e), Top(e), e.Width, e.Height, kSheetRock1, c.sx, c.sy);
            }
        },
        true, false);
}

void DrawLargeCraft() {
    EnemyPass(
        [](Enemy& e) {
            if (e.Type == 400) DrawCentred(e, kSheetEnemy9, {0, 0});
            if (e.Type == 401) DrawCentred(e, kSheetEnemy9, {192, 0});
        },
        false, true);
}

void DrawBosses() {
    EnemyPass([](Enemy& e) {
        if (e.Type >= 200 && e.Type <= 206) DrawBoss(e);
    });
}

void DrawMidSizeCraft() {
    EnemyPass([](Enemy& e) {
        if ((e.Type >= 100 && e.Type <= 117) || e.Type == 149) DrawMidSize(e);
    });
}

void DrawSmallFliers() {
    EnemyPass([](Enemy& e) {
        if ((e.Type >= 0 && e.Type <= 19) || e.Type == 99) DrawSmallFlier(e);
    });
}
