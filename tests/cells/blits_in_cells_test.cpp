// Every picture the game draws while flying the golden replays is taken from the cells the picture
// generator lays out: a source rectangle that strays past its cells shows a neighbour's pixels,
// and one on a sheet the generator does not lay out shows nothing at all. Needs the generated
// pictures in the build's bin/image.
#include "base/bitmap.h"
#include "images/cells.h"
#include "kv_replay/replay_run.h"
#include "platform/headless/headless.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Source {
    int32_t sheet, x, y, w, h;
    auto operator<=>(const Source&) const = default;
};

// Which pixels of each sheet (by SurfaceId) lie in a cell the generator lays out.
struct Painted {
    int32_t width = 0, height = 0;
    std::vector<bool> inCell;
};

// The game's SurfaceId of each picture file.
std::map<std::string, int32_t> SheetIdsByFile() {
    std::map<std::string, int32_t> ids;
    for (const SheetFile& f : kSheetFiles)
        ids[fs::path(f.path).filename().string()] = f.id;
    return ids;
}

std::map<int32_t, Painted> PaintedSheets() {
    const std::map<std::string, int32_t> idOfFile = SheetIdsByFile();
    std::map<int32_t, Painted> sheets;
    for (const assetgen::SheetInfo& info : assetgen::Sheets()) {
        const auto it = idOfFile.find(info.file);
        if (it == idOfFile.end()) continue;
        Painted& p = sheets[it->second];
        p.width = info.width;
        p.height = info.height;
        p.inCell.assign(static_cast<size_t>(info.width) * static_cast<size_t>(info.height), false);
    }
    for (const assetgen::Cell& c : assetgen::AllCells()) {
        const auto it = idOfFile.find(c.file);
        if (it == idOfFile.end()) continue;
        Painted& p = sheets[it->second];
        for (int32_t y = c.y; y < c.y + c.h && y < p.height; ++y)
            for (int32_t x = c.x; x < c.x + c.w && x < p.width; ++x)
                p.inCell[static_cast<size_t>(y) * static_cast<size_t>(p.width) +
                         static_cast<size_t>(x)] = true;
    }
    return sheets;
}

// Every pixel of the source that lies on its sheet lies in a cell. Pixels past the sheet's edges
// are clipped by the graphics library and show nothing.
bool InsideCells(const Source& s, const std::map<int32_t, Painted>& sheets) {
    const auto it = sheets.find(s.sheet);
    if (it == sheets.end()) return false;
    const Painted& p = it->second;
    for (int32_t y = std::max(s.y, 0); y < s.y + s.h && y < p.height; ++y)
        for (int32_t x = std::max(s.x, 0); x < s.x + s.w && x < p.width; ++x)
            if (!p.inCell[static_cast<size_t>(y) * static_cast<size_t>(p.width) +
                          static_cast<size_t>(x)])
                return false;
    return true;
}

// The source shows nothing outside the cells: its sheet is drawn with black as the transparent
// colour and the generated picture is black wherever the source leaves the cells. A shell's first
// frame and a bullet whose direction lies past 359 read such gaps, as the drawing rules say.
bool ShowsOnlyCells(const Source& s, const std::map<int32_t, Painted>& sheets,
                    std::map<int32_t, Bitmap>& pictures) {
    const auto file = std::find_if(kSheetFiles.begin(), kSheetFiles.end(),
                                   [&](const SheetFile& f) { return f.id == s.sheet; });
    if (file == kSheetFiles.end() || !file->keyed) return false;
    auto picture = pictures.find(s.sheet);
    if (picture == pictures.end())
        picture =
            pictures.emplace(s.sheet, LoadBitmapFile(std::string(KV_BIN_DIR) + "/" + file->path))
                .first;
    const Painted& p = sheets.at(s.sheet);
    const Bitmap& b = picture->second;
    for (int32_t y = std::max(s.y, 0); y < s.y + s.h && y < p.height && y < b.height; ++y)
        for (int32_t x = std::max(s.x, 0); x < s.x + s.w && x < p.width && x < b.width; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
            if (!p.inCell[i] && b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.width) +
                                         static_cast<size_t>(x)] != 0)
                return false;
        }
    return true;
}

// The top left corner and the height of every cell the generator lays out, by SurfaceId.
using Corner = std::tuple<int32_t, int32_t, int32_t, int32_t>;

std::set<Corner> CellCorners() {
    const std::map<std::string, int32_t> idOfFile = SheetIdsByFile();
    std::set<Corner> corners;
    for (const assetgen::Cell& c : assetgen::AllCells()) {
        const auto it = idOfFile.find(c.file);
        if (it != idOfFile.end()) corners.insert({it->second, c.x, c.y, c.h});
    }
    return corners;
}

// The source starts where a cell starts and is as high as that cell: it takes whole cells, or
// the filled part of a bar, never a piece of two cells. A drawing that steps through a run by
// another size than the generator's cells reads between their corners.
bool StartsAtACell(const Source& s, const std::set<Corner>& corners) {
    return corners.count({s.sheet, s.x, s.y, s.h}) != 0;
}

// Every source rectangle the game reads while flying the golden replays.
const std::set<Source>& FlownSources() {
    static const std::set<Source> sources = [] {
        std::set<Source> flown;
        for (const auto& entry :
             fs::directory_iterator(fs::path(KV_SOURCE_DIR) / "tests" / "replays")) {
            if (entry.path().extension() != ".kvr") continue;
            RunOptions options;
            options.watchBlits = [&](const headless::DrawCall& call) {
                flown.insert({call.src, call.sx, call.sy, call.sw, call.sh});
            };
            const ReplayOutcome outcome = PlayReplayFile(entry.path().string(), options);
            EXPECT_TRUE(outcome.played) << entry.path() << ": " << outcome.message;
        }
        return flown;
    }();
    return sources;
}

std::string Describe(const Source& s) {
    return "sheet " + std::to_string(s.sheet) + " (" + std::to_string(s.x) + ", " +
           std::to_string(s.y) + ") " + std::to_string(s.w) + " x " + std::to_string(s.h);
}

} // namespace

TEST(BlitsInCells, TheCheckTellsCellsFromTheGapsBetweenThem) {
    const auto sheets = PaintedSheets();
    const CellRun& logo = cell::kTitleLogo;
    EXPECT_TRUE(InsideCells({kSheetTitle, logo.x, logo.y, logo.w, logo.h}, sheets))
        << "the title logo";
    const CellRun& icon = cell::kShieldIcon;
    EXPECT_TRUE(InsideCells({kSheetTitle, icon.x, icon.y, 3 * icon.w, icon.h}, sheets))
        << "three shield icons";
    const CellRun& ship = cell::kShipBank;
    EXPECT_FALSE(InsideCells({kSheetTitle, ship.x, ship.y - 8, ship.w, ship.h}, sheets))
        << "above the ship's frames";
    EXPECT_TRUE(InsideCells({kSheetTitle, -64, -64, 64, 64}, sheets)) << "wholly off the sheet";
    EXPECT_FALSE(InsideCells({-1, 0, 0, 1, 1}, sheets)) << "no such sheet";

    const auto corners = CellCorners();
    const CellCorner third = ship.At(2);
    EXPECT_TRUE(StartsAtACell({kSheetTitle, third.x, third.y, ship.w, ship.h}, corners))
        << "the ship's third frame";
    EXPECT_TRUE(StartsAtACell({kSheetTitle, icon.x, icon.y, 3 * icon.w, icon.h}, corners))
        << "a row of shield icons";
    EXPECT_FALSE(StartsAtACell({kSheetTitle, ship.x + 2 * 48, ship.y, 48, ship.h}, corners))
        << "the ship's frames stepped through 48 pixels apart";
}

TEST(BlitsInCells, EveryBlitOfTheGoldenFlightsShowsOnlyPaintedCells) {
    const auto sheets = PaintedSheets();
    int32_t flights = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(KV_SOURCE_DIR) / "tests" / "replays"))
        flights += entry.path().extension() == ".kvr" ? 1 : 0;
    ASSERT_GE(flights, 10);
    const std::set<Source>& sources = FlownSources();
    // Every kind of enemy, shot, spark and text of four stages: far more than a few places.
    EXPECT_GT(sources.size(), 1000u);
    std::map<int32_t, Bitmap> pictures;
    std::vector<std::string> strays;
    for (const Source& s : sources)
        if (!InsideCells(s, sheets) && !ShowsOnlyCells(s, sheets, pictures))
            strays.push_back(Describe(s));
    EXPECT_TRUE(strays.empty()) << strays.size() << " source rectangles outside every cell, first "
                                << (strays.empty() ? "" : strays.front());
    for (size_t i = 0; i < strays.size() && i < 20; ++i)
        ADD_FAILURE() << strays[i];
}

// Enemy bullets are left out: the drawing rules read a bullet whose direction lies past 359, and
// a shell's first frame, past the grid of their cells (the check above covers them).
TEST(BlitsInCells, EveryBlitOfTheGoldenFlightsStartsAtACell) {
    const auto sheets = PaintedSheets();
    const auto corners = CellCorners();
    std::vector<std::string> strays;
    int32_t checked = 0;
    for (const Source& s : FlownSources()) {
        if (s.sheet == kSheetEmShot || s.sheet == kSheetEmShotM) continue;
        const auto it = sheets.find(s.sheet);
        const bool onSheet = it != sheets.end() && s.x < it->second.width &&
                             s.y < it->second.height && s.x + s.w > 0 && s.y + s.h > 0;
        if (!onSheet) continue;
        ++checked;
        if (!StartsAtACell(s, corners)) strays.push_back(Describe(s));
    }
    EXPECT_GT(checked, 500);
    EXPECT_TRUE(strays.empty()) << strays.size()
                                << " source rectangles between cell corners, first "
                                << (strays.empty() ? "" : strays.front());
    for (size_t i = 0; i < strays.size() && i < 20; ++i)
        ADD_FAILURE() << strays[i];
}
