#pragma once
#include "images/painter.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace assetgen {

// ---- shared drawing helpers (paint_common.cpp) ----

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t);
Rgb Shade(Rgb c, double k); // k > 1 lighter, k < 1 darker
void SetRgb(cairo_t* cr, Rgb c);
Rgb Hex(uint32_t rgb);

// Small fixed-seed generator so that every run draws the same pictures.
class Rng {
  public:
    explicit Rng(uint64_t seed);
    uint32_t Next();
    double Uniform(double a, double b);
    int Int(int a, int b); // a..b inclusive

  private:
    uint64_t state_;
};
uint64_t SeedOf(const CellInfo& c, uint64_t salt);

// Smooth value noise in [0, 1] on a unit lattice. With a period above 0 the noise repeats every
// `period` lattice steps along that axis (for pictures that tile).
double Noise(double x, double y, uint32_t seed, int periodX = 0, int periodY = 0);
// Noise summed over `octaves` octaves, each twice as fine and half as strong; in [0, 1].
double Fbm(double x, double y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0);
// A fixed pseudo-random value in [0, 1) for one whole-number point.
double Hash01(int x, int y, uint32_t seed);

using Pts = std::initializer_list<std::pair<double, double>>;

void Poly(cairo_t* cr, Pts pts);
// A shape given by its half on one side of an axis, mirrored onto the other.
// Axis x (points (x, y ≥ 0) mirrored to (x, −y)) or axis y (points (x ≥ 0, y) mirrored to (−x, y)).
void MirrorX(cairo_t* cr, Pts half);
void MirrorY(cairo_t* cr, Pts half);
// Fill the current path with a lit metal gradient running from (x0, y0) to (x1, y1).
void FillMetal(cairo_t* cr, Rgb base, double x0, double y0, double x1, double y1,
               bool preserve = false);
void StrokeRgb(cairo_t* cr, Rgb c, double width);
void FillRgb(cairo_t* cr, Rgb c, bool preserve = false);
void Disc(cairo_t* cr, double x, double y, double r, Rgb c);
// A round light: bright core fading to `c` at radius r (opaque throughout).
void Glow(cairo_t* cr, double x, double y, double r, Rgb c, Rgb core);
void Box(cairo_t* cr, double x, double y, double w, double h, Rgb c);
double PixelSize(cairo_t* cr); // one device pixel in user units

// Text fitted into a box (centred unless left-aligned), drawn with a vertical gradient and a
// dark outline. Uses the bold sans face.
void FitText(cairo_t* cr, const std::string& text, double x, double y, double w, double h, Rgb top,
             Rgb bottom, Rgb outline, bool leftAlign = false, double outlineWidth = 2);
// The text of entry `index` of a '|' separated list.
std::string Pick(const char* list, int index);

// One pixel of a picture drawn pixel by pixel: fully shown in colour c, or left transparent.
struct Pixel {
    Rgb c;
    bool on;
};
// Fills the w × h cell at the origin pixel by pixel; `f` gets the pixel's column and row. Every
// pixel is either fully on or off, so the picture stays crisp against the colour key.
void PixelCell(cairo_t* cr, int w, int h, const std::function<Pixel(int, int)>& f);

// Finishes a painted craft in its cell (the cairo origin must be the cell's top-left corner):
// faint weathering from noise, panel seams every `panelPitch` rows and columns when above 0 (lamps
// and glass are left clean), and a dark rim along the outline so that the craft stands out over
// walls and fire.
void FinishCraft(cairo_t* cr, const CellInfo& c, uint32_t seed, double grime, int panelPitch);

// Puts the origin at the cell centre, scaled so that ±1 spans the cell minus `margin` pixels,
// rotated by `deg` (0 points right, 90 down).
void UnitSpace(cairo_t* cr, const CellInfo& c, double margin, double deg);

// ---- painters named by the cell table ----

// front end and head-up display (paint_ui.cpp)
void PaintLogo(cairo_t*, const CellInfo&);
void PaintWord(cairo_t*, const CellInfo&); // variant: colour style; text: '|' list
void PaintCursor(cairo_t*, const CellInfo&);
void PaintStar(cairo_t*, const CellInfo&);
void PaintSpark(cairo_t*, const CellInfo&);      // looping sparks, row = kind
void PaintGrazeSpark(cairo_t*, const CellInfo&); // one-shot spark
void PaintShieldIcon(cairo_t*, const CellInfo&);
void PaintShieldBox(cairo_t*, const CellInfo&);
void PaintStageMark(cairo_t*, const CellInfo&);
void PaintBossBar(cairo_t*, const CellInfo&);
void PaintBaseLine(cairo_t*, const CellInfo&);
void PaintGlyph(cairo_t*, const CellInfo&);
void PaintDigit(cairo_t*, const CellInfo&);
void PaintFireball(cairo_t*, const CellInfo&); // variant: effect kind 0..2
void PaintPuff(cairo_t*, const CellInfo&);     // variant: effect kind 3 or 4
void PaintDanger(cairo_t*, const CellInfo&);
void PaintGrazeFrame(cairo_t*, const CellInfo&);
void PaintGrazeGauge(cairo_t*, const CellInfo&);
void PaintPlatform(cairo_t*, const CellInfo&);
void PaintReplaySign(cairo_t*, const CellInfo&);

// ship, shots, enemies and parts (paint_sprites.cpp, paint_large.cpp)
void PaintShip(cairo_t*, const CellInfo&);
void PaintFlame(cairo_t*, const CellInfo&);
void PaintPlayerShot(cairo_t*, const CellInfo&);
void PaintEnemyShot(cairo_t*, const CellInfo&); // variant: kind, +100 highlighted (grazed)
void PaintEnemy(cairo_t*, const CellInfo&);     // variant: enemy type
void PaintLarge(cairo_t*, const CellInfo&);     // variant: enemy type of the big craft
// PaintLarge's picture of the slab's top, which the slab draws beside its own.
constexpr int kSlabTopPicture = 1140;
void PaintPart(cairo_t*, const CellInfo&); // variant: part kind

// walls (paint_walls.cpp)
void PaintWall(cairo_t*, const CellInfo&); // variant: wall number 0..13

} // namespace assetgen
