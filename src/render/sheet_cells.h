#pragma once
// Where every picture lies on its sheet. The drawing reads its sprites from these cells and the
// picture generator paints them here, so the two cannot drift apart. Places and sizes are in
// pixels; a run of cells is what the drawing addresses by one rule (a frame strip, a set of
// headings, ...).
#include <cstdint>

enum class CellLayout : uint8_t {
    kSingle,  // one cell at (x, y)
    kStrip,   // cell i at (x + i·w, y)
    kGrid,    // cell i at (x + (i mod columns)·w, y + (i div columns)·h)
    kTwoRows, // i ≤ columns: (x + i·w, y); i > columns: (x + (i − columns)·w, y2)
};

struct CellCorner {
    int32_t x = 0, y = 0;
};

struct CellRun {
    CellLayout layout = CellLayout::kSingle;
    int32_t x = 0, y = 0; // top left of cell 0
    int32_t w = 0, h = 0; // one cell
    int32_t first = 0;    // the first cell with a picture; those before it lie under other cells
    int32_t count = 1;    // cells with a picture, from `first`
    int32_t columns = 1;  // grid: cells to a row; two rows: the last cell of the first row
    int32_t y2 = 0;       // two rows: top of the second row
    int32_t step = 0;     // rotated cells: degrees from one heading to the next; 0 when not rotated

    // The last cell with a picture.
    constexpr int32_t Last() const { return first + count - 1; }
    // The middle cell: in a bank of frames, the one flying level.
    constexpr int32_t Middle() const { return first + count / 2; }

    // Top left of cell i (counted from cell 0, not from `first`).
    constexpr CellCorner At(int32_t i) const { return AtSize(i, w, h); }
    // The same, stepping through the run by a drawn size: a record drawn from a run shares its
    // cells' size, and the drawing steps by the record's own.
    constexpr CellCorner AtSize(int32_t i, int32_t cw, int32_t ch) const {
        switch (layout) {
        case CellLayout::kStrip:
            return {x + i * cw, y};
        case CellLayout::kGrid:
            return {x + (i % columns) * cw, y + (i / columns) * ch};
        case CellLayout::kTwoRows:
            if (i <= columns) return {x + i * cw, y};
            return {x + (i - columns) * cw, y2};
        case CellLayout::kSingle:
            break;
        }
        return {x, y};
    }
    // Rotated cells: the cell of a heading, facing / step, stepped through by a drawn size.
    constexpr CellCorner HeadingAt(int32_t facing, int32_t cw, int32_t ch) const {
        return AtSize(facing / step, cw, ch);
    }
};

constexpr CellRun OneCell(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {.x = x, .y = y, .w = w, .h = h};
}
// `count` cells in a row; with `first`, the cells before it have no picture.
constexpr CellRun CellStrip(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count,
                            int32_t first = 0) {
    CellRun run = OneCell(x, y, w, h);
    run.layout = CellLayout::kStrip;
    run.first = first;
    run.count = count;
    return run;
}
// `count` cells, `columns` to a row.
constexpr CellRun CellGrid(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count,
                           int32_t columns) {
    CellRun run = CellStrip(x, y, w, h, count);
    run.layout = CellLayout::kGrid;
    run.columns = columns;
    return run;
}
// `count` headings `step` degrees apart, `columns` to a row; heading 0 points right.
constexpr CellRun Headings(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count,
                           int32_t columns, int32_t step) {
    CellRun run = CellGrid(x, y, w, h, count, columns);
    run.step = step;
    return run;
}
// Cells 0..split on the row at y, the rest from the second cell of the row at y2.
constexpr CellRun TwoRows(int32_t x, int32_t y, int32_t y2, int32_t w, int32_t h, int32_t split,
                          int32_t count) {
    CellRun run = CellGrid(x, y, w, h, count, split);
    run.layout = CellLayout::kTwoRows;
    run.y2 = y2;
    return run;
}

namespace cell {

// ---- title.bmp: front end, ship, shots, stars, sparks, HUD ----
inline constexpr CellRun kTitleLogo = OneCell(0, 0, 640, 160);
inline constexpr CellRun kMenuStart = OneCell(0, 160, 320, 48);
inline constexpr CellRun kMenuRanking = OneCell(320, 160, 320, 48);
inline constexpr CellRun kMenuOptions = OneCell(0, 208, 320, 48);
inline constexpr CellRun kMenuQuit = OneCell(320, 208, 160, 48);
inline constexpr CellRun kCursor = OneCell(480, 208, 48, 48);
inline constexpr CellRun kEngineFlame = CellStrip(529, 208, 15, 39, 3);
inline constexpr CellRun kShipBank = CellStrip(0, 257, 64, 64, 7);
inline constexpr CellRun kPlayerShot = CellStrip(449, 257, 32, 32, 5);
inline constexpr CellRun kStar = OneCell(444, 304, 16, 16);
inline constexpr CellRun kSpark = CellGrid(464, 288, 16, 16, 24, 8); // a row for each kind
inline constexpr CellRun kShieldIcon = CellStrip(0, 320, 24, 24, 8);
inline constexpr CellRun kShieldBox = OneCell(193, 320, 252, 29);
inline constexpr CellRun kOptionDifficulty = OneCell(0, 349, 320, 32);
inline constexpr CellRun kOptionSound = OneCell(320, 349, 320, 32);
inline constexpr CellRun kOptionMusic = OneCell(0, 381, 320, 32);
inline constexpr CellRun kOffOn = CellStrip(320, 381, 96, 32, 2);
inline constexpr CellRun kDifficultyValue = CellStrip(0, 414, 192, 32, 3);
// Stage n's mark is cell n; cell 0 lies under the strength bar.
inline constexpr CellRun kBossStageMark = CellStrip(332, 444, 21, 28, 4, 1);
inline constexpr CellRun kBossBar = OneCell(0, 444, 352, 26);
inline constexpr CellRun kBossBarBaseLine = OneCell(0, 470, 352, 2);

// ---- font.bmp and number.bmp ----
inline constexpr CellRun kGlyph = CellGrid(0, 0, 24, 24, 95, 10); // character code − 32
inline constexpr CellRun kDigit = CellStrip(0, 0, 24, 24, 10);

// ---- explosion.bmp ----
inline constexpr CellRun kLargeBlast = TwoRows(0, 0, 96, 96, 96, 5, 7);
inline constexpr CellRun kBlast = CellStrip(192, 96, 48, 48, 7);
inline constexpr CellRun kSmallBlast = CellStrip(192, 144, 24, 24, 7);
inline constexpr CellRun kShotHit = CellStrip(192, 170, 24, 24, 5);
inline constexpr CellRun kBulletGone = CellStrip(336, 170, 24, 24, 5);

// ---- small fliers: enemy1, enemy2, enemy6, enemy7, enemy8, enemya, enemye ----
inline constexpr CellRun kDiverBank = CellStrip(0, 0, 48, 48, 7);
inline constexpr CellRun kCirclerHeading = Headings(0, 48, 48, 48, 36, 6, 10);
inline constexpr CellRun kDasherHeading = Headings(289, 48, 48, 48, 36, 6, 10);
inline constexpr CellRun kWeaverFrame = TwoRows(0, 337, 385, 48, 48, 8, 17);
inline constexpr CellRun kWandererFrame = TwoRows(0, 0, 48, 48, 48, 8, 17);
inline constexpr CellRun kSatelliteFrame = CellStrip(0, 96, 48, 48, 8);
inline constexpr CellRun kSpinnerFrame = TwoRows(0, 144, 192, 48, 48, 8, 17);
inline constexpr CellRun kDrifterFrame = TwoRows(0, 240, 288, 48, 48, 8, 17);
inline constexpr CellRun kTrackerBank = CellStrip(0, 0, 48, 48, 9);
inline constexpr CellRun kOpenerFrame = TwoRows(0, 289, 337, 48, 48, 8, 10);
inline constexpr CellRun kCurvingGunnerHeading = Headings(0, 0, 48, 48, 36, 6, 10);
inline constexpr CellRun kUTurnerHeading = Headings(288, 0, 48, 48, 36, 6, 10);
inline constexpr CellRun kHovererBank = CellStrip(287, 0, 48, 48, 7);
inline constexpr CellRun kSideRunnerHeading = Headings(320, 193, 48, 48, 36, 6, 10);
inline constexpr CellRun kSideBrakerBank = CellStrip(0, 0, 64, 64, 7);
inline constexpr CellRun kTumble = CellGrid(0, 64, 64, 64, 18, 9);
inline constexpr CellRun kFormationLeaderBank = CellStrip(0, 192, 64, 64, 7);
inline constexpr CellRun kRisingHunterHeading = Headings(0, 320, 64, 64, 36, 6, 10);
inline constexpr CellRun kGliderHeading = Headings(0, 0, 64, 64, 18, 6, 20);

// ---- enemy shots: emshot.bmp, and emshot_m.bmp (the grazed look) in the same places ----
inline constexpr CellRun kSmallBulletHeading = Headings(0, 0, 16, 16, 60, 10, 6);
inline constexpr CellRun kLargeBulletHeading = Headings(0, 97, 32, 32, 60, 10, 6);
inline constexpr CellRun kShellFrame = CellStrip(0, 288, 32, 32, 10);
inline constexpr CellRun kMediumBulletHeading =
    Headings(321, 193, 24, 24, 60, 10, 6); // also trailing
inline constexpr CellRun kBeam = OneCell(177, 0, 32, 64);
inline constexpr CellRun kHeavyShell = OneCell(208, 0, 64, 64);
inline constexpr CellRun kSeekerHeading = Headings(321, 0, 32, 32, 60, 10, 6); // emshot.bmp only

// ---- mid-size craft: enemy3, enemy6, enemy7, enemy8, enemy9 ----
inline constexpr CellRun kGunshipBank = CellStrip(0, 0, 96, 128, 3);
inline constexpr CellRun kHeavyGunshipBank = CellStrip(0, 128, 96, 128, 3);
inline constexpr CellRun kBeamGunshipBank = CellStrip(0, 256, 96, 128, 3);
inline constexpr CellRun kTurretCarrier = OneCell(288, 0, 96, 128);
inline constexpr CellRun kArmouredRover = OneCell(288, 128, 96, 128);
inline constexpr CellRun kTwinMuzzleCraftBank = CellGrid(0, 48, 96, 96, 7, 4);
inline constexpr CellRun kRingCruiserBank = CellGrid(0, 288, 96, 96, 7, 4);
inline constexpr CellRun kSlabTop = OneCell(384, 288, 160, 80);
inline constexpr CellRun kCurvingCraftBank = CellGrid(0, 0, 96, 96, 7, 3);
inline constexpr CellRun kOpeningPod = OneCell(96, 192, 96, 128);
inline constexpr CellRun kBeamCruiser = CellGrid(321, 16, 128, 232, 2, 1); // plain, mirrored
inline constexpr CellRun kMidBoss = OneCell(0, 321, 320, 160);
inline constexpr CellRun kSlab = OneCell(352, 193, 256, 180);
inline constexpr CellRun kRisingCarrier = OneCell(193, 240, 160, 192);
inline constexpr CellRun kRisingGunship = OneCell(352, 0, 192, 192);

// ---- large craft: enemy9.bmp ----
inline constexpr CellRun kCarrierHulk = OneCell(0, 0, 192, 400);
inline constexpr CellRun kSideCruiser = OneCell(192, 0, 160, 240);

// ---- enemy parts: parts1..parts5, enemy8, enemye ----
inline constexpr CellRun kCannonHeading = Headings(0, 0, 48, 48, 60, 10, 6);
inline constexpr CellRun kTwinTurretHeading = Headings(0, 289, 32, 32, 60, 10, 6);
inline constexpr CellRun kSpinningRingFrame = CellGrid(321, 378, 48, 48, 6, 3);
inline constexpr CellRun kRoverHolder = OneCell(320, 288, 56, 88);
inline constexpr CellRun kSpreadGunHeading = Headings(0, 0, 56, 56, 60, 10, 6);        // parts2
inline constexpr CellRun kFourGunHeading = Headings(0, 0, 56, 56, 60, 10, 6);          // parts3
inline constexpr CellRun kLeftArm = OneCell(192, 193, 56, 128);                        // enemy8
inline constexpr CellRun kRightArm = OneCell(248, 193, 56, 128);                       // enemy8
inline constexpr CellRun kMineFrame = CellStrip(0, 192, 64, 64, 6);                    // enemye
inline constexpr CellRun kThreePhaseGunHeading = Headings(0, 0, 90, 90, 36, 6, 10);    // parts2
inline constexpr CellRun kShellBaseTurretHeading = Headings(0, 0, 96, 96, 36, 6, 10);  // parts3
inline constexpr CellRun kQuadBaseTurretHeading = Headings(0, 0, 96, 96, 36, 6, 10);   // parts4
inline constexpr CellRun kTwinColumnTurretHeading = Headings(0, 0, 96, 96, 36, 6, 10); // parts5

// ---- wall-bound enemies: enemyb, enemyc, enemyd, rock1 ----
inline constexpr CellRun kWallGunHeading = Headings(0, 0, 80, 80, 36, 4, 10);
inline constexpr CellRun kBeamTankHeading = Headings(320, 0, 80, 80, 36, 4, 10);
inline constexpr CellRun kShellBaseFrame = CellStrip(0, 0, 80, 80, 4);
inline constexpr CellRun kTwinColumnTankFrame = CellStrip(0, 80, 80, 80, 4);
inline constexpr CellRun kQuadBaseFrame = CellStrip(0, 160, 80, 80, 4);
inline constexpr CellRun kWallHatchFrame = CellStrip(0, 240, 80, 80, 2);
inline constexpr CellRun kSideGunFrame = CellStrip(160, 240, 80, 80, 2);
inline constexpr CellRun kBeamTurretHeading = Headings(0, 320, 80, 80, 36, 4, 10);
inline constexpr CellRun kBlockhouse = OneCell(0, 0, 160, 160);
inline constexpr CellRun kRingTower = CellStrip(0, 160, 80, 160, 2); // closed, open
inline constexpr CellRun kFortress = OneCell(0, 320, 100, 160);
inline constexpr CellRun kSmallRockFrame = CellStrip(0, 0, 32, 32, 8);
inline constexpr CellRun kLargeRockFrame = CellStrip(0, 32, 64, 64, 8);

// ---- bosses: boss1, boss2, boss3 ----
inline constexpr CellRun kStage1Boss = OneCell(0, 0, 144, 192);
inline constexpr CellRun kStage2Boss = OneCell(144, 0, 144, 192);
inline constexpr CellRun kStage3Boss = CellStrip(0, 193, 216, 256, 2); // upright, turned over
inline constexpr CellRun kFinalBoss = CellGrid(0, 0, 384, 352, 2, 1);  // upright, turned over
inline constexpr CellRun kHarasserBank = CellStrip(0, 0, 80, 80, 7);

// ---- title2.bmp: prompts, banners, gauges, launch pad ----
inline constexpr CellRun kContinuePrompt = OneCell(0, 0, 320, 40);
inline constexpr CellRun kContinueAnswer = OneCell(320, 0, 144, 40);
inline constexpr CellRun kGameOver = OneCell(0, 39, 424, 56);
inline constexpr CellRun kDangerSign = OneCell(0, 92, 192, 80);
inline constexpr CellRun kGrazeSpark = CellStrip(256, 124, 16, 16, 10);
inline constexpr CellRun kGrazeGaugeFrame = OneCell(0, 205, 252, 24);
inline constexpr CellRun kGrazeGauge = OneCell(253, 205, 191, 17);
inline constexpr CellRun kLaunchReplayLabel = OneCell(0, 229, 304, 40);
inline constexpr CellRun kLaunchStageLabel = OneCell(0, 268, 304, 40);
inline constexpr CellRun kStartStageAll = OneCell(0, 309, 80, 40);
// Stage n's number is cell n; cell 0 lies under "ALL".
inline constexpr CellRun kStartStagePractice = CellStrip(40, 309, 40, 40, 4, 1);
inline constexpr CellRun kReplayValue = CellStrip(0, 347, 80, 40, 2); // off, recording
inline constexpr CellRun kReplayValuePlay = OneCell(161, 347, 120, 40);
inline constexpr CellRun kLaunchPlatform = OneCell(0, 388, 144, 128);
inline constexpr CellRun kReplaySign = OneCell(144, 390, 184, 56);
inline constexpr CellRun kReplaySignBlink = OneCell(144, 446, 184, 15);

// ---- w01.bmp .. w14.bmp ----
inline constexpr CellRun kWall = OneCell(0, 0, 640, 480);

} // namespace cell
