// Where every picture lies on its sheet. The places and sizes are the ones the game's drawing
// code reads its sprites from; the painters only decide what each cell looks like.
#include "images/cells.h"

#include "images/paint.h"

#include <string>

namespace assetgen {
namespace {

CellGroup One(const char* file, const char* what, int x, int y, int w, int h, Painter p,
              int variant = 0, const char* text = nullptr) {
    return CellGroup{file, what, Layout::Single, x, y, w, h, 0, 1, 1, 0, 0, p, variant, text};
}

CellGroup Strip(const char* file, const char* what, int x, int y, int w, int h, int count,
                Painter p, int variant = 0, const char* text = nullptr, int first = 0) {
    return CellGroup{file, what, Layout::Strip, x,   y, w, h, first, count, 1, 0,
                     0,    p,    variant,       text};
}

CellGroup Grid(const char* file, const char* what, int x, int y, int w, int h, int count,
               int columns, Painter p, int variant = 0, int first = 0) {
    return CellGroup{file, what, Layout::Grid, x,      y, w, h, first, count, columns, 0,
                     0,    p,    variant,      nullptr};
}

// `count` headings `step` degrees apart, `columns` to a row; heading 0 points right.
CellGroup Facing(const char* file, const char* what, int x, int y, int w, int h, int count,
                 int columns, int step, Painter p, int variant) {
    return CellGroup{file,    what, Layout::Grid, x, y,       w,      h, 0, count,
                     columns, 0,    step,         p, variant, nullptr};
}

CellGroup TwoRow(const char* file, const char* what, int x, int y, int y2, int w, int h, int split,
                 int count, Painter p, int variant) {
    return CellGroup{file, what, Layout::TwoRow, x,      y, w, h, 0, count, split, y2,
                     0,    p,    variant,        nullptr};
}

CellGroup Shadowed(CellGroup g) {
    g.shadowed = true;
    return g;
}

CellGroup Blank(CellGroup g) {
    g.blank = true;
    return g;
}

std::vector<CellGroup> BuildGroups() {
    std::vector<CellGroup> g;
    // ---- title.bmp: front end, ship, shots, stars, sparks, HUD ----
    const char* t = "title.bmp";
    g.push_back(One(t, "title logo", 0, 0, 640, 160, PaintLogo));
    g.push_back(One(t, "menu: start", 0, 160, 320, 48, PaintWord, 0, "START@170"));
    g.push_back(One(t, "menu: ranking", 320, 160, 320, 48, PaintWord, 0, "RANKING@167"));
    g.push_back(One(t, "menu: options", 0, 208, 320, 48, PaintWord, 0, "OPTION@113"));
    g.push_back(One(t, "menu: quit", 320, 208, 160, 48, PaintWord, 0, "QUIT@80"));
    g.push_back(One(t, "cursor", 480, 208, 48, 48, PaintCursor));
    g.push_back(Strip(t, "engine flame", 529, 208, 15, 39, 3, PaintFlame));
    g.push_back(Strip(t, "ship bank frame", 0, 257, 64, 64, 7, PaintShip));
    g.push_back(Strip(t, "player shot", 449, 257, 32, 32, 5, PaintPlayerShot));
    g.push_back(One(t, "star", 444, 304, 16, 16, PaintStar));
    g.push_back(Grid(t, "spark (row = kind)", 464, 288, 16, 16, 24, 8, PaintSpark));
    g.push_back(Strip(t, "shield icon", 0, 320, 24, 24, 8, PaintShieldIcon));
    g.push_back(One(t, "shield box", 193, 320, 252, 29, PaintShieldBox));
    g.push_back(One(t, "option label: difficulty", 0, 349, 320, 32, PaintWord, 1, "DIFFICULTY"));
    g.push_back(One(t, "option label: sound", 320, 349, 320, 32, PaintWord, 1, "SOUND EFFECT"));
    g.push_back(One(t, "option label: music", 0, 381, 320, 32, PaintWord, 1, "MUSIC"));
    g.push_back(Strip(t, "sound value", 320, 381, 96, 32, 2, PaintWord, 2, "OFF|ON"));
    g.push_back(Strip(t, "difficulty value", 0, 414, 192, 32, 3, PaintWord, 2, "EASY|NORMAL|HARD"));
    g.push_back(Strip(t, "boss stage mark", 332, 444, 21, 28, 4, PaintStageMark, 0, nullptr, 1));
    g.push_back(One(t, "boss strength bar", 0, 444, 352, 26, PaintBossBar));
    g.push_back(One(t, "boss bar base line", 0, 470, 352, 2, PaintBaseLine));

    // ---- font.bmp and number.bmp ----
    g.push_back(Blank(Grid("font.bmp", "glyph", 0, 0, 24, 24, 1, 10, PaintGlyph)));
    g.push_back(Grid("font.bmp", "glyph", 0, 0, 24, 24, 94, 10, PaintGlyph, 0, 1));
    g.push_back(Strip("number.bmp", "digit", 0, 0, 24, 24, 10, PaintDigit));

    // ---- explosion.bmp ----
    const char* x = "explosion.bmp";
    g.push_back(TwoRow(x, "effect 2 (large fireball)", 0, 0, 96, 96, 96, 5, 7, PaintFireball, 2));
    g.push_back(Strip(x, "effect 1 (fireball)", 192, 96, 48, 48, 7, PaintFireball, 1));
    g.push_back(Strip(x, "effect 0 (small fireball)", 192, 144, 24, 24, 7, PaintFireball, 0));
    g.push_back(Strip(x, "effect 3 (puff)", 192, 170, 24, 24, 5, PaintPuff, 3));
    g.push_back(Strip(x, "effect 4 (shot vanishing)", 336, 170, 24, 24, 5, PaintPuff, 4));

    // ---- small fliers ----
    const char* e1 = "enemy1.bmp";
    g.push_back(Strip(e1, "type 0 bank", 0, 0, 48, 48, 7, PaintEnemy, 0));
    g.push_back(Facing(e1, "type 1 heading", 0, 48, 48, 48, 36, 6, 10, PaintEnemy, 1));
    g.push_back(Facing(e1, "type 2 heading", 289, 48, 48, 48, 36, 6, 10, PaintEnemy, 2));
    g.push_back(TwoRow(e1, "type 3 frame", 0, 337, 385, 48, 48, 8, 17, PaintEnemy, 3));
    const char* e2 = "enemy2.bmp";
    g.push_back(TwoRow(e2, "type 4 frame", 0, 0, 48, 48, 48, 8, 17, PaintEnemy, 4));
    g.push_back(Strip(e2, "type 5 frame", 0, 96, 48, 48, 8, PaintEnemy, 5));
    g.push_back(TwoRow(e2, "type 6 frame", 0, 144, 192, 48, 48, 8, 17, PaintEnemy, 6));
    g.push_back(TwoRow(e2, "type 7 frame", 0, 240, 288, 48, 48, 8, 17, PaintEnemy, 7));
    const char* e6 = "enemy6.bmp";
    g.push_back(Strip(e6, "type 8 bank", 0, 0, 48, 48, 9, PaintEnemy, 8));
    g.push_back(Grid(e6, "type 110 bank", 0, 48, 96, 96, 7, 4, PaintLarge, 110));
    g.push_back(TwoRow(e6, "type 11 opening", 0, 289, 337, 48, 48, 8, 10, PaintEnemy, 11));
    const char* e7 = "enemy7.bmp";
    g.push_back(Facing(e7, "type 9 heading", 0, 0, 48, 48, 36, 6, 10, PaintEnemy, 9));
    g.push_back(Facing(e7, "type 10 heading", 288, 0, 48, 48, 36, 6, 10, PaintEnemy, 10));
    g.push_back(Grid(e7, "type 111 bank", 0, 288, 96, 96, 7, 4, PaintLarge, 111));
    g.push_back(One(e7, "type 114 top", 384, 288, 160, 80, PaintLarge, 1140));
    const char* e8 = "enemy8.bmp";
    g.push_back(Shadowed(Strip(e8, "type 12 bank", 287, 0, 48, 48, 7, PaintEnemy, 12)));
    g.push_back(
        Shadowed(Facing(e8, "type 13 heading", 320, 193, 48, 48, 36, 6, 10, PaintEnemy, 13)));
    g.push_back(Grid(e8, "type 112 bank", 0, 0, 96, 96, 7, 3, PaintLarge, 112));
    g.push_back(One(e8, "type 113", 96, 192, 96, 128, PaintLarge, 113));
    g.push_back(Grid(e8, "type 117 (plain, mirrored)", 321, 16, 128, 232, 2, 1, PaintLarge, 117));
    g.push_back(One(e8, "type 149", 0, 321, 320, 160, PaintLarge, 149));
    g.push_back(One(e8, "part 7 (left arm)", 192, 193, 56, 128, PaintPart, 7));
    g.push_back(One(e8, "part 8 (right arm)", 248, 193, 56, 128, PaintPart, 8));
    const char* ea = "enemya.bmp";
    g.push_back(Strip(ea, "type 14 bank", 0, 0, 64, 64, 7, PaintEnemy, 14));
    g.push_back(Grid(ea, "type 15 tumble", 0, 64, 64, 64, 18, 9, PaintEnemy, 15));
    g.push_back(Strip(ea, "type 16 bank", 0, 192, 64, 64, 7, PaintEnemy, 16));
    g.push_back(Facing(ea, "type 17 heading", 0, 320, 64, 64, 36, 6, 10, PaintEnemy, 17));
    const char* ee = "enemye.bmp";
    g.push_back(Facing(ee, "type 19 heading", 0, 0, 64, 64, 18, 6, 20, PaintEnemy, 19));
    g.push_back(Strip(ee, "part 9 frame", 0, 192, 64, 64, 6, PaintPart, 9));

    // ---- enemy shots (and the seeker, type 99) ----
    for (const char* s : {"emshot.bmp", "emshot_m.bmp"}) {
        const int hi = s[6] == '_' ? 100 : 0;
        g.push_back(Facing(s, "shot 0 heading", 0, 0, 16, 16, 60, 10, 6, PaintEnemyShot, hi + 0));
        g.push_back(Facing(s, "shot 1 heading", 0, 97, 32, 32, 60, 10, 6, PaintEnemyShot, hi + 1));
        g.push_back(Strip(s, "shot 2 frame", 0, 288, 32, 32, 10, PaintEnemyShot, hi + 2));
        g.push_back(
            Facing(s, "shot 3/6/7 heading", 321, 193, 24, 24, 60, 10, 6, PaintEnemyShot, hi + 3));
        g.push_back(One(s, "shot 4 (beam)", 177, 0, 32, 64, PaintEnemyShot, hi + 4));
        g.push_back(One(s, "shot 5 (heavy shell)", 208, 0, 64, 64, PaintEnemyShot, hi + 5));
    }
    g.push_back(Facing("emshot.bmp", "type 99 heading", 321, 0, 32, 32, 60, 10, 6, PaintEnemy, 99));

    // ---- mid-size craft ----
    const char* e3 = "enemy3.bmp";
    g.push_back(Strip(e3, "type 100 bank", 0, 0, 96, 128, 3, PaintLarge, 100));
    g.push_back(Strip(e3, "type 101 bank", 0, 128, 96, 128, 3, PaintLarge, 101));
    g.push_back(Strip(e3, "type 102 bank", 0, 256, 96, 128, 3, PaintLarge, 102));
    g.push_back(One(e3, "type 103", 288, 0, 96, 128, PaintLarge, 103));
    g.push_back(One(e3, "type 104", 288, 128, 96, 128, PaintLarge, 104));
    const char* e9 = "enemy9.bmp";
    g.push_back(One(e9, "type 400", 0, 0, 192, 400, PaintLarge, 400));
    g.push_back(One(e9, "type 401", 192, 0, 160, 240, PaintLarge, 401));
    g.push_back(One(e9, "type 116", 352, 0, 192, 192, PaintLarge, 116));
    g.push_back(One(e9, "type 114 slab", 352, 193, 256, 180, PaintLarge, 114));
    g.push_back(One(e9, "type 115", 193, 240, 160, 192, PaintLarge, 115));

    // ---- parts ----
    const char* p1 = "parts1.bmp";
    g.push_back(Facing(p1, "part 0 heading", 0, 0, 48, 48, 60, 10, 6, PaintPart, 0));
    g.push_back(Facing(p1, "part 1 heading", 0, 289, 32, 32, 60, 10, 6, PaintPart, 1));
    g.push_back(Grid(p1, "part 2 frame", 321, 378, 48, 48, 6, 3, PaintPart, 2));
    g.push_back(One(p1, "part 3", 320, 288, 56, 88, PaintPart, 3));
    // Kinds 5 and 6 are read from the same corner as kinds 50 and 51; no enemy creates them.
    g.push_back(
        Shadowed(Facing("parts2.bmp", "part 5 heading", 0, 0, 56, 56, 60, 10, 6, PaintPart, 5)));
    g.push_back(Facing("parts2.bmp", "part 50 heading", 0, 0, 90, 90, 36, 6, 10, PaintPart, 50));
    g.push_back(
        Shadowed(Facing("parts3.bmp", "part 6 heading", 0, 0, 56, 56, 60, 10, 6, PaintPart, 6)));
    g.push_back(Facing("parts3.bmp", "part 51 heading", 0, 0, 96, 96, 36, 6, 10, PaintPart, 51));
    g.push_back(Facing("parts4.bmp", "part 52 heading", 0, 0, 96, 96, 36, 6, 10, PaintPart, 52));
    g.push_back(Facing("parts5.bmp", "part 53 heading", 0, 0, 96, 96, 36, 6, 10, PaintPart, 53));

    // ---- wall-bound enemies ----
    const char* eb = "enemyb.bmp";
    g.push_back(Facing(eb, "type 50 heading", 0, 0, 80, 80, 36, 4, 10, PaintEnemy, 50));
    g.push_back(Facing(eb, "type 51 heading", 320, 0, 80, 80, 36, 4, 10, PaintEnemy, 51));
    const char* ec = "enemyc.bmp";
    g.push_back(Strip(ec, "type 52 base", 0, 0, 80, 80, 4, PaintEnemy, 52));
    g.push_back(Strip(ec, "type 53 base", 0, 80, 80, 80, 4, PaintEnemy, 53));
    g.push_back(Strip(ec, "type 54 base", 0, 160, 80, 80, 4, PaintEnemy, 54));
    g.push_back(Strip(ec, "type 55 base", 0, 240, 80, 80, 2, PaintEnemy, 55));
    g.push_back(Strip(ec, "type 56 frame", 160, 240, 80, 80, 2, PaintEnemy, 56));
    g.push_back(Facing(ec, "type 57 heading", 0, 320, 80, 80, 36, 4, 10, PaintEnemy, 57));
    const char* ed = "enemyd.bmp";
    g.push_back(One(ed, "type 150", 0, 0, 160, 160, PaintLarge, 150));
    g.push_back(Strip(ed, "type 151 (closed, open)", 0, 160, 80, 160, 2, PaintLarge, 151));
    g.push_back(One(ed, "type 152", 0, 320, 100, 160, PaintLarge, 152));
    g.push_back(Strip("rock1.bmp", "type 300 frame", 0, 0, 32, 32, 8, PaintEnemy, 300));
    g.push_back(Strip("rock1.bmp", "type 301 frame", 0, 32, 64, 64, 8, PaintEnemy, 301));

    // ---- bosses ----
    g.push_back(One("boss1.bmp", "type 200", 0, 0, 144, 192, PaintLarge, 200));
    g.push_back(One("boss1.bmp", "type 201", 144, 0, 144, 192, PaintLarge, 201));
    g.push_back(Strip("boss1.bmp", "type 202 (upright, turned over)", 0, 193, 216, 256, 2,
                      PaintLarge, 202));
    g.push_back(Grid("boss2.bmp", "type 203 (upright, turned over)", 0, 0, 384, 352, 2, 1,
                     PaintLarge, 203));
    g.push_back(Strip("boss3.bmp", "type 205 bank", 0, 0, 80, 80, 7, PaintLarge, 205));

    // ---- title2.bmp: prompts, banners, gauges, launch pad ----
    const char* t2 = "title2.bmp";
    g.push_back(One(t2, "continue prompt", 0, 0, 320, 40, PaintWord, 3, "CONTINUE ?"));
    g.push_back(One(t2, "continue answer", 320, 0, 144, 40, PaintWord, 3, "Y / N"));
    g.push_back(One(t2, "game over", 0, 39, 424, 56, PaintWord, 4, "GAME OVER"));
    g.push_back(One(t2, "danger sign (_dg)", 0, 92, 192, 80, PaintDanger));
    g.push_back(Strip(t2, "graze spark frame", 256, 124, 16, 16, 10, PaintGrazeSpark));
    g.push_back(One(t2, "graze gauge frame", 0, 205, 252, 24, PaintGrazeFrame));
    g.push_back(One(t2, "graze gauge", 253, 205, 191, 17, PaintGrazeGauge));
    g.push_back(One(t2, "launch label: replay", 0, 229, 304, 40, PaintWord, 5, "REPLAY MODE"));
    g.push_back(One(t2, "launch label: stage", 0, 268, 304, 40, PaintWord, 5, "START STAGE"));
    g.push_back(One(t2, "start stage: all", 0, 309, 80, 40, PaintWord, 6, "ALL"));
    g.push_back(
        Strip(t2, "start stage: practice", 40, 309, 40, 40, 4, PaintWord, 6, "0|1|2|3|4", 1));
    g.push_back(Strip(t2, "replay value", 0, 347, 80, 40, 2, PaintWord, 6, "OFF|REC"));
    g.push_back(One(t2, "replay value: play", 161, 347, 120, 40, PaintWord, 6, "PLAY"));
    g.push_back(One(t2, "launch platform", 0, 388, 144, 128, PaintPlatform));
    g.push_back(One(t2, "replay sign", 144, 390, 184, 56, PaintReplaySign, 0));
    g.push_back(One(t2, "replay sign blink line", 144, 446, 184, 15, PaintReplaySign, 1));

    // ---- walls ----
    static const char* const walls[14] = {"w01.bmp", "w02.bmp", "w03.bmp", "w04.bmp", "w05.bmp",
                                          "w06.bmp", "w07.bmp", "w08.bmp", "w09.bmp", "w10.bmp",
                                          "w11.bmp", "w12.bmp", "w13.bmp", "w14.bmp"};
    for (int n = 0; n < 14; ++n)
        g.push_back(One(walls[n], "wall", 0, 0, 640, 480, PaintWall, n));
    return g;
}

} // namespace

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
    static const std::vector<CellGroup> groups = BuildGroups();
    return groups;
}

void CellPlace(const CellGroup& g, int index, int& x, int& y) {
    const int i = g.first + index;
    switch (g.layout) {
    case Layout::Single:
        x = g.x;
        y = g.y;
        return;
    case Layout::Strip:
        x = g.x + i * g.w;
        y = g.y;
        return;
    case Layout::Grid:
        x = g.x + (i % g.columns) * g.w;
        y = g.y + (i / g.columns) * g.h;
        return;
    case Layout::TwoRow:
        if (i <= g.columns) {
            x = g.x + i * g.w;
            y = g.y;
        } else {
            x = g.x + (i - g.columns) * g.w;
            y = g.y2;
        }
        return;
    }
}

std::vector<Cell> AllCells() {
    std::vector<Cell> cells;
    for (const CellGroup& g : CellGroups()) {
        for (int i = 0; i < g.count; ++i) {
            Cell c{g.file,     0,      0,
                   g.w,        g.h,    std::string(g.what) + " " + std::to_string(g.first + i),
                   g.shadowed, g.blank};
            CellPlace(g, i, c.x, c.y);
            cells.push_back(c);
        }
    }
    return cells;
}

} // namespace assetgen
