// What every cell of the sheets looks like. The places and sizes are the game's own cell table,
// the one its drawing reads; the painters only decide what each cell looks like.
#include "images/cells.h"

#include "images/paint.h"

#include "enemies/enemy_types.h"
#include "enemies/part_kinds.h"
#include "enemies/shot_kinds.h"

#include <string>

namespace assetgen {
namespace {

using namespace cell;

// Builds one group from a run of the game's cell table, its sheet file, a label and a painter;
// variant and text are handed on unchanged for the painter, and members after text keep their
// defaults until Shadowed or Blank sets them.
CellGroup Paint(const char* file, const char* what, const CellRun& run, Painter p, int variant = 0,
                const char* text = nullptr) {
    return CellGroup{file, what, run, p, variant, text};
}

// The cells `first` .. `first + count - 1` of a run, for a run painted in parts.
CellRun Cells(CellRun run, int first, int count) {
    // run arrives by copy, so the shared table entry is untouched; first stays an absolute index
    // into the full run, which is what AllCells later passes to At.
    run.first = first;
    run.count = count;
    return run;
}

// Returns a copy with shadowed set; the flag travels unchanged into each Cell that AllCells makes
// from the group.
CellGroup Shadowed(CellGroup g) {
    g.shadowed = true;
    return g;
}

// Same as Shadowed for the blank flag; used only for the first glyph.
CellGroup Blank(CellGroup g) {
    g.blank = true;
    return g;
}

// Lists groups sheet by sheet, though a sheet's groups need not be adjacent, as emshot.bmp gets
// one more group after the shot loop; this order becomes the order of AllCells.
std::vector<CellGroup> BuildGroups() {
    std::vector<CellGroup> g;
    // ---- title.bmp: front end, ship, shots, stars, sparks, HUD ----
    const char* t = "title.bmp";
    g.push_back(Paint(t, "title logo", kTitleLogo, PaintLogo));
    // The variant number is shared by related word labels: 0 for menu entries, 1 for option
    // labels, 2 for their values, and higher numbers on title2.bmp.
    g.push_back(Paint(t, "menu: start", kMenuStart, PaintWord, 0, "START@170"));
    g.push_back(Paint(t, "menu: ranking", kMenuRanking, PaintWord, 0, "RANKING@167"));
    g.push_back(Paint(t, "menu: options", kMenuOptions, PaintWord, 0, "OPTION@113"));
    g.push_back(Paint(t, "menu: quit", kMenuQuit, PaintWord, 0, "QUIT@80"));
    g.push_back(Paint(t, "cursor", kCursor, PaintCursor));
    g.push_back(Paint(t, "engine flame", kEngineFlame, PaintFlame));
    g.push_back(Paint(t, "ship bank frame", kShipBank, PaintShip));
    g.push_back(Paint(t, "player shot", kPlayerShot, PaintPlayerShot));
    g.push_back(Paint(t, "star", kStar, PaintStar));
    g.push_back(Paint(t, "spark (row = kind)", kSpark, PaintSpark));
    g.push_back(Paint(t, "shield icon", kShieldIcon, PaintShieldIcon));
    g.push_back(Paint(t, "shield box", kShieldBox, PaintShieldBox));
    g.push_back(
        Paint(t, "option label: difficulty", kOptionDifficulty, PaintWord, 1, "DIFFICULTY"));
    g.push_back(Paint(t, "option label: sound", kOptionSound, PaintWord, 1, "SOUND EFFECT"));
    g.push_back(Paint(t, "option label: music", kOptionMusic, PaintWord, 1, "MUSIC"));
    // Value texts hold several words separated by '|' within one group.
    g.push_back(Paint(t, "sound value", kOffOn, PaintWord, 2, "OFF|ON"));
    g.push_back(Paint(t, "difficulty value", kDifficultyValue, PaintWord, 2, "EASY|NORMAL|HARD"));
    g.push_back(Paint(t, "boss stage mark", kBossStageMark, PaintStageMark));
    g.push_back(Paint(t, "boss strength bar", kBossBar, PaintBossBar));
    // Painters such as PaintLogo take only the run; variant defaults to 0 and text to nullptr.
    g.push_back(Paint(t, "boss bar base line", kBossBarBaseLine, PaintBaseLine));

    // ---- font.bmp and number.bmp ----
    g.push_back(Blank(Paint("font.bmp", "glyph", Cells(kGlyph, 0, 1), PaintGlyph)));
    // The group before marks cell 0 blank; this one covers cells 1 to kGlyph.count - 1, so the two
    // together span the whole glyph run once.
    g.push_back(Paint("font.bmp", "glyph", Cells(kGlyph, 1, kGlyph.count - 1), PaintGlyph));
    // number.bmp holds a single group over the whole digit run.
    g.push_back(Paint("number.bmp", "digit", kDigit, PaintDigit));

    // ---- explosion.bmp ----
    const char* x = "explosion.bmp";
    // The variant matches the effect number in each label: 2, 1 and 0 go to PaintFireball, 3 and 4
    // to PaintPuff.
    g.push_back(Paint(x, "effect 2 (large fireball)", kLargeBlast, PaintFireball, 2));
    g.push_back(Paint(x, "effect 1 (fireball)", kBlast, PaintFireball, 1));
    g.push_back(Paint(x, "effect 0 (small fireball)", kSmallBlast, PaintFireball, 0));
    g.push_back(Paint(x, "effect 3 (puff)", kShotHit, PaintPuff, 3));
    g.push_back(Paint(x, "effect 4 (shot vanishing)", kBulletGone, PaintPuff, 4));

    // ---- small fliers ----
    const char* e1 = "enemy1.bmp";
    // Most PaintEnemy and PaintLarge groups carry an enemy kind constant as their variant;
    // PaintPart groups carry a part kind and PaintEnemyShot groups a shot kind.
    g.push_back(Paint(e1, "type 0 bank", kDiverBank, PaintEnemy, kEnemyDiver));
    g.push_back(Paint(e1, "type 1 heading", kCirclerHeading, PaintEnemy, kEnemyCircler));
    g.push_back(Paint(e1, "type 2 heading", kDasherHeading, PaintEnemy, kEnemyDasher));
    g.push_back(Paint(e1, "type 3 frame", kWeaverFrame, PaintEnemy, kEnemyWeaver));
    const char* e2 = "enemy2.bmp";
    g.push_back(Paint(e2, "type 4 frame", kWandererFrame, PaintEnemy, kEnemyWanderer));
    g.push_back(Paint(e2, "type 5 frame", kSatelliteFrame, PaintEnemy, kEnemySatellite));
    g.push_back(Paint(e2, "type 6 frame", kSpinnerFrame, PaintEnemy, kEnemySpinner));
    g.push_back(Paint(e2, "type 7 frame", kDrifterFrame, PaintEnemy, kEnemyDrifter));
    const char* e6 = "enemy6.bmp";
    g.push_back(Paint(e6, "type 8 bank", kTrackerBank, PaintEnemy, kEnemyTracker));
    // Groups on one sheet may mix painters: enemy6.bmp has PaintEnemy groups around a PaintLarge
    // one.
    g.push_back(
        Paint(e6, "type 110 bank", kTwinMuzzleCraftBank, PaintLarge, kEnemyTwinMuzzleCraft));
    g.push_back(Paint(e6, "type 11 opening", kOpenerFrame, PaintEnemy, kEnemyOpener));
    const char* e7 = "enemy7.bmp";
    g.push_back(
        Paint(e7, "type 9 heading", kCurvingGunnerHeading, PaintEnemy, kEnemyCurvingGunner));
    g.push_back(Paint(e7, "type 10 heading", kUTurnerHeading, PaintEnemy, kEnemyUTurner));
    g.push_back(Paint(e7, "type 111 bank", kRingCruiserBank, PaintLarge, kEnemyRingCruiser));
    // The variant here is kSlabTopPicture rather than an enemy kind constant; the kEnemySlab group
    // itself sits on enemy9.bmp.
    g.push_back(Paint(e7, "type 114 top", kSlabTop, PaintLarge, kSlabTopPicture));
    const char* e8 = "enemy8.bmp";
    // Two of the groups on enemy8.bmp are flagged shadowed; the rest of that sheet keeps the
    // default.
    g.push_back(Shadowed(Paint(e8, "type 12 bank", kHovererBank, PaintEnemy, kEnemyHoverer)));
    g.push_back(
        Shadowed(Paint(e8, "type 13 heading", kSideRunnerHeading, PaintEnemy, kEnemySideRunner)));
    g.push_back(Paint(e8, "type 112 bank", kCurvingCraftBank, PaintLarge, kEnemyCurvingCraft));
    g.push_back(Paint(e8, "type 113", kOpeningPod, PaintLarge, kEnemyOpeningPod));
    g.push_back(
        Paint(e8, "type 117 (plain, mirrored)", kBeamCruiser, PaintLarge, kEnemyBeamCruiser));
    g.push_back(Paint(e8, "type 149", kMidBoss, PaintLarge, kEnemyMidBoss));
    g.push_back(Paint(e8, "part 7 (left arm)", kLeftArm, PaintPart, kPartLeftArm));
    g.push_back(Paint(e8, "part 8 (right arm)", kRightArm, PaintPart, kPartRightArm));
    const char* ea = "enemya.bmp";
    g.push_back(Paint(ea, "type 14 bank", kSideBrakerBank, PaintEnemy, kEnemySideBraker));
    g.push_back(Paint(ea, "type 15 tumble", kTumble, PaintEnemy, kEnemyTumbler));
    g.push_back(Paint(ea, "type 16 bank", kFormationLeaderBank, PaintEnemy, kEnemyFormationLeader));
    g.push_back(Paint(ea, "type 17 heading", kRisingHunterHeading, PaintEnemy, kEnemyRisingHunter));
    const char* ee = "enemye.bmp";
    g.push_back(Paint(ee, "type 19 heading", kGliderHeading, PaintEnemy, kEnemyGlider));
    g.push_back(Paint(ee, "part 9 frame", kMineFrame, PaintPart, kPartMine));

    // ---- enemy shots (and the seeker, type 99) ----
    for (const char* s : {"emshot.bmp", "emshot_m.bmp"}) {
        // Index 6 is '_' only in "emshot_m.bmp" and '.' in "emshot.bmp", so the second sheet's
        // variants are the shot kinds plus 100, for example 100 + kShotSmall.
        const int hi = s[6] == '_' ? 100 : 0;
        g.push_back(
            Paint(s, "shot 0 heading", kSmallBulletHeading, PaintEnemyShot, hi + kShotSmall));
        g.push_back(
            Paint(s, "shot 1 heading", kLargeBulletHeading, PaintEnemyShot, hi + kShotLarge));
        g.push_back(Paint(s, "shot 2 frame", kShellFrame, PaintEnemyShot, hi + kShotShell));
        g.push_back(
            Paint(s, "shot 3/6/7 heading", kMediumBulletHeading, PaintEnemyShot, hi + kShotMedium));
        g.push_back(Paint(s, "shot 4 (beam)", kBeam, PaintEnemyShot, hi + kShotBeam));
        g.push_back(
            Paint(s, "shot 5 (heavy shell)", kHeavyShell, PaintEnemyShot, hi + kShotHeavyShell));
    }
    // The seeker is added after the loop, so it appears only on emshot.bmp, and with PaintEnemy
    // rather than PaintEnemyShot.
    g.push_back(Paint("emshot.bmp", "type 99 heading", kSeekerHeading, PaintEnemy, kEnemySeeker));

    // ---- mid-size craft ----
    const char* e3 = "enemy3.bmp";
    g.push_back(Paint(e3, "type 100 bank", kGunshipBank, PaintLarge, kEnemyGunship));
    g.push_back(Paint(e3, "type 101 bank", kHeavyGunshipBank, PaintLarge, kEnemyHeavyGunship));
    g.push_back(Paint(e3, "type 102 bank", kBeamGunshipBank, PaintLarge, kEnemyBeamGunship));
    g.push_back(Paint(e3, "type 103", kTurretCarrier, PaintLarge, kEnemyTurretCarrier));
    g.push_back(Paint(e3, "type 104", kArmouredRover, PaintLarge, kEnemyArmouredRover));
    const char* e9 = "enemy9.bmp";
    g.push_back(Paint(e9, "type 400", kCarrierHulk, PaintLarge, kEnemyCarrierHulk));
    g.push_back(Paint(e9, "type 401", kSideCruiser, PaintLarge, kEnemySideCruiser));
    g.push_back(Paint(e9, "type 116", kRisingGunship, PaintLarge, kEnemyRisingGunship));
    // Unlike the slab top, these slab cells carry kEnemySlab itself.
    g.push_back(Paint(e9, "type 114 slab", kSlab, PaintLarge, kEnemySlab));
    g.push_back(Paint(e9, "type 115", kRisingCarrier, PaintLarge, kEnemyRisingCarrier));

    // ---- parts ----
    const char* p1 = "parts1.bmp";
    g.push_back(Paint(p1, "part 0 heading", kCannonHeading, PaintPart, kPartCannon));
    g.push_back(Paint(p1, "part 1 heading", kTwinTurretHeading, PaintPart, kPartTwinTurret));
    g.push_back(Paint(p1, "part 2 frame", kSpinningRingFrame, PaintPart, kPartSpinningRing));
    g.push_back(Paint(p1, "part 3", kRoverHolder, PaintPart, kPartRoverHolder));
    // Kinds 5 and 6 are read from the same corner as kinds 50 and 51; no enemy creates them.
    g.push_back(Shadowed(
        Paint("parts2.bmp", "part 5 heading", kSpreadGunHeading, PaintPart, kPartSpreadGun)));
    // Of the pairs on parts2.bmp and parts3.bmp, only the kind-5 and kind-6 groups are flagged
    // shadowed; the 50 and 51 groups keep the default.
    g.push_back(Paint("parts2.bmp", "part 50 heading", kThreePhaseGunHeading, PaintPart,
                      kPartThreePhaseGun));
    g.push_back(
        Shadowed(Paint("parts3.bmp", "part 6 heading", kFourGunHeading, PaintPart, kPartFourGun)));
    g.push_back(Paint("parts3.bmp", "part 51 heading", kShellBaseTurretHeading, PaintPart,
                      kPartShellBaseTurret));
    g.push_back(Paint("parts4.bmp", "part 52 heading", kQuadBaseTurretHeading, PaintPart,
                      kPartQuadBaseTurret));
    g.push_back(Paint("parts5.bmp", "part 53 heading", kTwinColumnTurretHeading, PaintPart,
                      kPartTwinColumnTurret));

    // ---- wall-bound enemies ----
    const char* eb = "enemyb.bmp";
    g.push_back(Paint(eb, "type 50 heading", kWallGunHeading, PaintEnemy, kEnemyWallGun));
    g.push_back(Paint(eb, "type 51 heading", kBeamTankHeading, PaintEnemy, kEnemyBeamTank));
    const char* ec = "enemyc.bmp";
    g.push_back(Paint(ec, "type 52 base", kShellBaseFrame, PaintEnemy, kEnemyShellBase));
    g.push_back(Paint(ec, "type 53 base", kTwinColumnTankFrame, PaintEnemy, kEnemyTwinColumnTank));
    g.push_back(Paint(ec, "type 54 base", kQuadBaseFrame, PaintEnemy, kEnemyQuadBase));
    g.push_back(Paint(ec, "type 55 base", kWallHatchFrame, PaintEnemy, kEnemyWallHatch));
    g.push_back(Paint(ec, "type 56 frame", kSideGunFrame, PaintEnemy, kEnemySideGun));
    g.push_back(Paint(ec, "type 57 heading", kBeamTurretHeading, PaintEnemy, kEnemyBeamTurret));
    const char* ed = "enemyd.bmp";
    g.push_back(Paint(ed, "type 150", kBlockhouse, PaintLarge, kEnemyBlockhouse));
    g.push_back(Paint(ed, "type 151 (closed, open)", kRingTower, PaintLarge, kEnemyRingTower));
    g.push_back(Paint(ed, "type 152", kFortress, PaintLarge, kEnemyFortress));
    // rock1.bmp is named inline; its two rock groups are the only ones on it.
    g.push_back(Paint("rock1.bmp", "type 300 frame", kSmallRockFrame, PaintEnemy, kEnemySmallRock));
    g.push_back(Paint("rock1.bmp", "type 301 frame", kLargeRockFrame, PaintEnemy, kEnemyLargeRock));

    // ---- bosses ----
    g.push_back(Paint("boss1.bmp", "type 200", kStage1Boss, PaintLarge, kEnemyStage1Boss));
    g.push_back(Paint("boss1.bmp", "type 201", kStage2Boss, PaintLarge, kEnemyStage2Boss));
    g.push_back(Paint("boss1.bmp", "type 202 (upright, turned over)", kStage3Boss, PaintLarge,
                      kEnemyStage3Boss));
    g.push_back(Paint("boss2.bmp", "type 203 (upright, turned over)", kFinalBoss, PaintLarge,
                      kEnemyFinalBoss));
    // boss3.bmp holds a single group.
    g.push_back(Paint("boss3.bmp", "type 205 bank", kHarasserBank, PaintLarge, kEnemyHarasser));

    // ---- title2.bmp: prompts, banners, gauges, launch pad ----
    const char* t2 = "title2.bmp";
    // PaintWord variants 3 to 6 appear only on title2.bmp, after the 0 to 2 of title.bmp.
    g.push_back(Paint(t2, "continue prompt", kContinuePrompt, PaintWord, 3, "CONTINUE ?"));
    g.push_back(Paint(t2, "continue answer", kContinueAnswer, PaintWord, 3, "Y / N"));
    g.push_back(Paint(t2, "game over", kGameOver, PaintWord, 4, "GAME OVER"));
    g.push_back(Paint(t2, "danger sign (_dg)", kDangerSign, PaintDanger));
    g.push_back(Paint(t2, "graze spark frame", kGrazeSpark, PaintGrazeSpark));
    g.push_back(Paint(t2, "graze gauge frame", kGrazeGaugeFrame, PaintGrazeFrame));
    g.push_back(Paint(t2, "graze gauge", kGrazeGauge, PaintGrazeGauge));
    g.push_back(Paint(t2, "launch label: replay", kLaunchReplayLabel, PaintWord, 5, "REPLAY MODE"));
    g.push_back(Paint(t2, "launch label: stage", kLaunchStageLabel, PaintWord, 5, "START STAGE"));
    g.push_back(Paint(t2, "start stage: all", kStartStageAll, PaintWord, 6, "ALL"));
    g.push_back(Paint(t2, "start stage: practice", kStartStagePractice, PaintWord, 6, "0|1|2|3|4"));
    g.push_back(Paint(t2, "replay value", kReplayValue, PaintWord, 6, "OFF|REC"));
    g.push_back(Paint(t2, "replay value: play", kReplayValuePlay, PaintWord, 6, "PLAY"));
    g.push_back(Paint(t2, "launch platform", kLaunchPlatform, PaintPlatform));
    g.push_back(Paint(t2, "replay sign", kReplaySign, PaintReplaySign, 0));
    // Both replay-sign groups use one painter; variants 0 and 1 separate the sign from its blink
    // line.
    g.push_back(Paint(t2, "replay sign blink line", kReplaySignBlink, PaintReplaySign, 1));

    // ---- walls ----
    static const char* const walls[14] = {"w01.bmp", "w02.bmp", "w03.bmp", "w04.bmp", "w05.bmp",
                                          "w06.bmp", "w07.bmp", "w08.bmp", "w09.bmp", "w10.bmp",
                                          "w11.bmp", "w12.bmp", "w13.bmp", "w14.bmp"};
    // Each wall sheet gets a single group over kWall, with its 0-based index as variant: w01.bmp
    // gets 0 and w14.bmp gets 13.
    for (int n = 0; n < 14; ++n)
        g.push_back(Paint(walls[n], "wall", kWall, PaintWall, n));
    // The vector goes to CellGroups, which keeps the only copy.
    return g;
}

} // namespace

// Each entry holds a file name, two dimensions and a flag that is true only for w13.bmp and
// w14.bmp; the list is built once, on the first call, and lives until program exit.
const std::vector<SheetInfo>& Sheets() {
    // In the order the game loads them.
    static const std::vector<SheetInfo> sheets = {
        {"boss1.bmp", 432, 452, false},    {"boss2.bmp", 384, 704, false},
        {"boss3.bmp", 560, 80, false},     {"emshot.bmp", 648, 340, false},
        {"emshot_m.bmp", 648, 340, false}, {"enemy1.bmp", 580, 436, false},
        {"enemy2.bmp", 432, 336, false},   {"enemy3.bmp", 384, 384, false},
        {"enemy6.bmp", 432, 388, false},   {"enemy7.bmp", 576, 480, false},
        {"enemy8.bmp", 624, 484, false},   {"enemy9.bmp", 608, 432, false},
        {"enemya.bmp", 576, 704, false},   {"enemyb.bmp", 640, 720, false},
        {"enemyc.bmp", 320, 1040, false},  {"enemyd.bmp", 160, 480, false},
        {"enemye.bmp", 384, 256, false},   {"explosion.bmp", 576, 196, false},
        {"font.bmp", 240, 240, false},     {"number.bmp", 240, 24, false},
        {"parts1.bmp", 480, 484, false},   {"parts2.bmp", 560, 540, false},
        {"parts3.bmp", 576, 576, false},   {"parts4.bmp", 576, 576, false},
        {"parts5.bmp", 576, 576, false},   {"rock1.bmp", 512, 96, false},
        {"title.bmp", 640, 480, false},    {"title2.bmp", 480, 520, false},
        {"w01.bmp", 640, 480, false},      {"w02.bmp", 640, 480, false},
        {"w03.bmp", 640, 480, false},      {"w04.bmp", 640, 480, false},
        {"w05.bmp", 640, 480, false},      {"w06.bmp", 640, 480, false},
        {"w07.bmp", 640, 480, false},      {"w08.bmp", 640, 480, false},
        {"w09.bmp", 640, 480, false},      {"w10.bmp", 640, 480, false},
        {"w11.bmp", 640, 480, false},      {"w12.bmp", 640, 480, false},
        {"w13.bmp", 640, 480, true},       {"w14.bmp", 640, 480, true},
    };
    return sheets;
}

const std::vector<CellGroup>& CellGroups() {
    // BuildGroups runs once on the first call; later calls return the same vector, so callers may
    // keep references to it.
    static const std::vector<CellGroup> groups = BuildGroups();
    return groups;
}

// Returns a fresh vector on each call, with one Cell per index in each group's run, in group
// order.
std::vector<Cell> AllCells() {
    std::vector<Cell> cells;
    for (const CellGroup& g : CellGroups()) {
        // A group whose run count is 0 adds no cells.
        for (int i = 0; i < g.run.count; ++i) {
            // Example: the second glyph group has first 1, so its cells are named "glyph 1",
            // "glyph 2" and onward, matching the indices of the full run.
            const int index = g.run.first + i;
            // At turns the absolute index into the cell's top-left corner on its sheet; every cell
            // of a group gets the run's w and h.
            const CellCorner at = g.run.At(index);
            cells.push_back({g.file, at.x, at.y, g.run.w, g.run.h,
                             std::string(g.what) + " " + std::to_string(index), g.shadowed,
                             g.blank});
        }
    }
    return cells;
}

} // namespace assetgen
