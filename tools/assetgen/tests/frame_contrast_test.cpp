// How well the pictures read in play: a busy frame of each stage, drawn headless from a golden
// replay with freshly painted sheets, measured class by class. The draw log says which blit drew
// which pixel, so every pixel is put down to the thing that shows there; its "local background" is
// the same frame drawn without that class of things, i.e. what the player would see behind it.
// A shmup is read by its bullets: they must stand out more than the player's own shots, the sparks
// and the ship.
#include "images/images.h"

#include "base/bitmap.h"
#include "enemies/enemy_shots.h"
#include "kv_replay/replay_run.h"
#include "platform/common/software_surfaces.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "records/effects.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/ship_record.h"
#include "render/sheets.h"
#include "render/text.h"
#include "stages/reset_state.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// kShipOutline and the bullets' rims are no blit's class: the ship's pixels and the bullets' that
// border on something else. kBullet counts the bullets' bodies within their rims; a rim's work is
// to stand out where a bullet crosses a hull (kRimOverCraft: the rims' pixels in front of lit
// craft, not the sky).
enum Class {
    kBullet,
    kOwnShot,
    kSpark,
    kShip,
    kFireball,
    kPopUp,
    kShipOutline,
    kBulletRim,
    kRimOverCraft,
    kOther,
    kClassCount
};
const char* const kClassNames[kClassCount] = {
    "enemy bullets", "own shots",    "sparks",      "ship",          "fireballs",
    "pop-up text",   "ship outline", "bullet rims", "rims on craft", "other"};
constexpr int kW = 640, kH = 480;
// Lightness from which what lies behind counts as lit craft rather than the sky.
constexpr double kLitCraft = 35;

// What a blit shows, from its sheet and source cell. `beforeHud` is false from the HUD's score
// on: font glyphs before it are the floating texts over the play area.
Class ClassOf(const headless::DrawCall& d, bool beforeHud) {
    if (d.src == kSheetEmShot || d.src == kSheetEmShotM)
        return d.sx >= 321 && d.sy < 193 ? kOther : kBullet; // the seeker craft shares the sheet
    if (d.src == kSheetTitle && d.sy == 257 && d.sw == 32 && d.sx >= 449) return kOwnShot;
    if (d.src == kSheetTitle && d.sy == 257 && d.sw == 64) return kShip;
    if (d.src == kSheetTitle && d.sw == 16 && d.sx >= 464 && d.sy >= 288 && d.sy < 336)
        return kSpark;
    if (d.src == kSheetTitle2 && d.sy == 124 && d.sw == 16) return kSpark;
    if (d.src == kSheetExplosion && d.sy < 170) return kFireball;
    if (d.src == kSheetFont && beforeHud) return kPopUp;
    return kOther;
}

// CIE lightness L* (0..100) of a 0x00RRGGBB pixel.
double Lightness(uint32_t p) {
    auto lin = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double y =
        0.2126 * lin((p >> 16) & 255) + 0.7152 * lin((p >> 8) & 255) + 0.0722 * lin(p & 255);
    return y > 216.0 / 24389 ? 116 * std::cbrt(y) - 16 : y * 24389.0 / 27;
}

struct Figures {
    int pixels = 0;
    double lightness = 0; // mean L* of the class's visible pixels
    double contrast = 0;  // mean |L* − L* of what lies behind it|
};

struct CapturedFrame {
    bool taken = false;
    std::vector<headless::DrawCall> calls;
    std::vector<uint32_t> picture;
};

// The sheets as the headless display holds them, in a private set of surfaces to draw into.
void CopySheets(SoftwareSurfaces& to) {
    to.Open();
    for (int32_t id = 1; id < SoftwareSurfaces::kCount; ++id) {
        const Surface& s = headless::Surfaces().Get(id);
        if (!s.Exists()) continue;
        to.CreateSprite(id, &s, s.width, s.height);
        if (s.keyed) to.SetColorKey(id, static_cast<int32_t>(s.key));
    }
}

void Draw(SoftwareSurfaces& s, const headless::DrawCall& d) {
    if (d.kind == headless::DrawCall::Clear) s.Clear();
    if (d.kind == headless::DrawCall::Blit)
        s.BitBlt(0, d.x, d.y, d.w, d.h, d.src, d.sx, d.sy, d.opacity);
    if (d.kind == headless::DrawCall::Stretch)
        s.StretchBlt(0, d.x, d.y, d.w, d.h, d.src, d.sx, d.sy, d.sw, d.sh, d.opacity);
}

std::array<Figures, kClassCount> Measure(const CapturedFrame& f) {
    SoftwareSurfaces probe;
    CopySheets(probe);
    // Which class drew each pixel last: every blit is made once more into a buffer filled with a
    // value no pixel has, and whatever it changed is its own.
    constexpr uint32_t kUnset = 0xff000000u;
    std::vector<int> owner(kW * kH, kOther);
    std::vector<Class> classes;
    bool beforeHud = true;
    for (const headless::DrawCall& d : f.calls) {
        if (d.src == kSheetNumber) beforeHud = false;
        classes.push_back(ClassOf(d, beforeHud));
        if (d.kind == headless::DrawCall::Clear) std::fill(owner.begin(), owner.end(), kOther);
        if (d.kind != headless::DrawCall::Blit && d.kind != headless::DrawCall::Stretch) continue;
        uint32_t* px = probe.BackPixels();
        const int x0 = std::max(0, d.x), x1 = std::min(kW, d.x + d.w);
        const int y0 = std::max(0, d.y), y1 = std::min(kH, d.y + d.h);
        for (int y = y0; y < y1; ++y)
            std::fill(px + y * kW + x0, px + y * kW + std::max(x0, x1), kUnset);
        Draw(probe, d);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (px[y * kW + x] != kUnset) owner[y * kW + x] = classes.back();
    }
    std::array<Figures, kClassCount> out{};
    auto edge = [&](int i, int c) {
        const int x = i % kW, y = i / kW;
        return (x > 0 && owner[i - 1] != c) || (x < kW - 1 && owner[i + 1] != c) ||
               (y > 0 && owner[i - kW] != c) || (y < kH - 1 && owner[i + kW] != c);
    };
    for (int c = 0; c < kShipOutline; ++c) { // the derived classes are filled along the way
        // The frame without this class: what shows behind its pixels.
        SoftwareSurfaces behind;
        CopySheets(behind);
        for (size_t i = 0; i < f.calls.size(); ++i)
            if (classes[i] != c) Draw(behind, f.calls[i]);
        for (int i = 0; i < kW * kH; ++i) {
            if (owner[i] != c) continue;
            const double l = Lightness(f.picture[i]);
            const double back = Lightness(behind.BackBuffer().pixels[i]);
            const double d = std::fabs(l - back);
            const bool rim = c == kBullet && edge(i, kBullet);
            for (Figures* fig : {rim ? &out[kBulletRim] : &out[static_cast<size_t>(c)],
                                 c == kShip && edge(i, kShip) ? &out[kShipOutline] : nullptr,
                                 rim && back >= kLitCraft ? &out[kRimOverCraft] : nullptr}) {
                if (!fig) continue;
                ++fig->pixels;
                fig->lightness += l;
                fig->contrast += d;
            }
        }
    }
    for (Figures& fig : out) {
        if (fig.pixels) {
            fig.lightness /= fig.pixels;
            fig.contrast /= fig.pixels;
        }
    }
    return out;
}

bool ShipShows() {
    return PlayerShip.Present != 0 &&
           (FrameCounter - PlayerShip.InvulnerableSince >= 100 || FrameCounter % 3 == 0);
}

// The busiest frame of a play: many bullets, with own shots, sparks and the ship all on show.
int32_t BusiestFrame(const std::string& replay, int32_t stage) {
    int32_t best = -1;
    int score = 0;
    RunOptions o;
    o.afterLogic = [&] {
        if (Stage != stage || !ShipShows() || PlayerShip.LiveShots < 8 || Explosions.live < 4)
            return;
        const int s = EnemyShots.live + 2 * std::min(Explosions.live, 40) + PlayerShip.LiveShots;
        if (s > score) {
            score = s;
            best = FrameCounter;
        }
    };
    PlayReplayFile(replay, o);
    return best;
}

// Plays the replay up to `frame` of `stage` and draws that one frame with the sheets written
// under `programFolder`.
CapturedFrame DrawFrame(const std::string& replay, int32_t stage, int32_t frame,
                        const fs::path& programFolder) {
    CapturedFrame f;
    std::vector<Bitmap> sheets;
    RunOptions o;
    o.afterLogic = [&] {
        if (Stage != stage || FrameCounter != frame || f.taken) return;
        DTInit(kDisplayWindowed, 0);
        sheets.reserve(kSheetFiles.size());
        for (const SheetFile& s : kSheetFiles) {
            sheets.push_back(LoadBitmapFile((programFolder / s.path).string()));
            DTCreateSprite(s.id, &sheets.back(), sheets.back().width, sheets.back().height);
            if (s.keyed) DTSetColorKey(s.id, 0);
        }
        headless::SetQuiet(false);
        headless::ClearDrawLog();
        headless::OnUpdate([&](int64_t) {
            if (f.taken) return;
            f.taken = true;
            f.calls = headless::LastFrame();
            f.picture = headless::Surfaces().BackBuffer().pixels;
            headless::SetQuiet(true);
        });
    };
    PlayReplayFile(replay, o);
    headless::OnUpdate(nullptr);
    return f;
}

void WritePng(const CapturedFrame& f, const fs::path& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kH; ++y)
        std::copy(f.picture.begin() + y * kW, f.picture.begin() + (y + 1) * kW,
                  reinterpret_cast<uint32_t*>(data + y * stride));
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

class FrameContrastTest : public ::testing::TestWithParam<std::pair<const char*, int>> {
  protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() /
                            ("kv_frame_contrast_" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        assetgen::WriteImages(*dir_);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    static fs::path* dir_;
};
fs::path* FrameContrastTest::dir_ = nullptr;

TEST_P(FrameContrastTest, EnemyBulletsStandOutMostInABusyFrame) {
    const std::string replay = std::string(KV_REPLAY_DIR) + "/" + GetParam().first;
    const int32_t stage = GetParam().second;
    const int32_t frame = BusiestFrame(replay, stage);
    ASSERT_GE(frame, 0) << "no frame with bullets, own shots, sparks and the ship";
    const CapturedFrame f = DrawFrame(replay, stage, frame, *dir_);
    ASSERT_TRUE(f.taken);
    if (const char* out = std::getenv("KV_FRAME_SHOTS"))
        WritePng(f, fs::path(out) / ("stage" + std::to_string(stage) + ".png"));
    const auto fig = Measure(f);
    std::printf("stage %d, frame %d (%s): %-13s %7s %10s %9s\n", stage, frame, GetParam().first, "",
                "pixels", "lightness", "contrast");
    for (int c = 0; c < kOther; ++c)
        std::printf("  %-13s %7d %10.1f %9.1f\n", kClassNames[c], fig[c].pixels, fig[c].lightness,
                    fig[c].contrast);
    for (const Class c : {kBullet, kOwnShot, kSpark, kShip})
        ASSERT_GT(fig[c].pixels, 0) << kClassNames[c] << " are in the frame";
    for (const Class c : {kOwnShot, kSpark, kShip})
        EXPECT_GT(fig[kBullet].contrast, fig[c].contrast) << "bullets against " << kClassNames[c];
    // Where a bullet crosses a lit hull (pink and lavender bosses among them), its rim parts it
    // from the hull: a rim the hull's own lightness would melt into.
    if (fig[kRimOverCraft].pixels >= 40) {
        EXPECT_GT(fig[kRimOverCraft].contrast, 35.0) << "bullet rims over craft";
    }
    // And the brightest: whatever the player causes stays below them where it is in the frame.
    for (const Class c : {kOwnShot, kSpark, kFireball, kPopUp}) {
        if (fig[c].pixels) {
            EXPECT_GT(fig[kBullet].lightness, fig[c].lightness)
                << "bullets against " << kClassNames[c];
        }
    }
}

// Where pop-ups pile up ("X 228" under "X 229" under "X 230"), the newest is read off the picture
// glyph by glyph, each matched against every letter of the font sheet.
class PopUpTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ =
            new fs::path(fs::temp_directory_path() / ("kv_pop_ups_" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        assetgen::WriteImages(*dir_);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    void SetUp() override {
        headless::Reset();
        ResetGameState();
        DTInit(kDisplayWindowed, 0);
        sheets_.reserve(kSheetFiles.size());
        for (const SheetFile& s : kSheetFiles) {
            sheets_.push_back(LoadBitmapFile((*dir_ / s.path).string()));
            DTCreateSprite(s.id, &sheets_.back(), sheets_.back().width, sheets_.back().height);
            if (s.keyed) DTSetColorKey(s.id, 0);
        }
        font_ = UnpackBitmap(headless::Surfaces().Get(kSheetFont));
    }
    void TearDown() override { headless::Reset(); }

    // The text of `n` glyphs whose first cell starts at (x, y), 16 pixels apart: for each, the
    // font's letter whose middle 16 columns lie closest to the picture's there.
    std::string Read(const std::vector<uint32_t>& picture, int x, int y, int n) const {
        std::string text;
        for (int k = 0; k < n; ++k) {
            double best = 1e300;
            char found = '?';
            for (int m = 0; m < 95; ++m) {
                const int gx = 24 * (m % 10), gy = 24 * (m / 10);
                double d = 0;
                for (int r = 0; r < 24; ++r)
                    for (int c = 4; c < 20; ++c) {
                        const uint32_t want = font_.pixels[(gy + r) * font_.width + gx + c];
                        const uint32_t got = picture[(y + r) * kW + x + 16 * k + c];
                        for (int shift : {0, 8, 16}) {
                            const double e = static_cast<double>((want >> shift) & 255) -
                                             static_cast<double>((got >> shift) & 255);
                            d += e * e;
                        }
                    }
                if (d < best) {
                    best = d;
                    found = static_cast<char>(32 + m);
                }
            }
            text += found;
        }
        return text;
    }

    static fs::path* dir_;
    std::vector<Bitmap> sheets_;
    Bitmap font_;
};
fs::path* PopUpTest::dir_ = nullptr;

TEST_F(PopUpTest, TheNewestPopUpReadsOverTheOlderOnesItOverlaps) {
    // The newest takes the lowest slot, so the two older ones are drawn after it and over it, a
    // few pixels apart: the pile the game leaves where kills come fast.
    FrameCounter = 500;
    const char* texts[] = {"X 230", "X 229", "X 228"};
    const int32_t born[] = {500, 494, 488};
    const float at[][2] = {{300, 200}, {308, 202}, {293, 197}};
    for (int i = 0; i < 3; ++i)
        SpawnFloatingText({.Text = texts[i],
                           .X = at[i][0],
                           .Y = at[i][1],
                           .Lifetime = 40,
                           .Spacing = 16,
                           .Centred = -1});
    for (int i = 0; i < 3; ++i)
        FloatingTexts[static_cast<size_t>(i)].BornFrame = born[i];
    const FloatingText& newest = FloatingTexts[0];
    const int x = RoundEven(newest.X), y = RoundEven(newest.Y);

    auto draw = [&](bool faded) {
        DTClear(0, 0, 0);
        if (faded) {
            DrawFloatingTexts();
        } else {
            // The same texts where they are, drawn whole: the pile as it was.
            for (const FloatingText& t : FloatingTexts.items)
                if (t.InUse) DrawBitmapText(t.Text, t.X, t.Y, 16, 0, 0);
        }
        return headless::Surfaces().BackBuffer().pixels;
    };
    EXPECT_NE(Read(draw(false), x, y, 5), "X 230")
        << "the pile hides the newest when all are whole";
    EXPECT_EQ(Read(draw(true), x, y, 5), "X 230");
    // The older ones fade as they age: the oldest is the faintest.
    EXPECT_EQ(FloatingTextOpacity(newest, &newest), 0);
    const int32_t second = FloatingTextOpacity(FloatingTexts[1], &newest);
    const int32_t third = FloatingTextOpacity(FloatingTexts[2], &newest);
    EXPECT_GT(second, 0);
    EXPECT_LT(third, second);
}

INSTANTIATE_TEST_SUITE_P(Stages, FrameContrastTest,
                         ::testing::Values(std::pair<const char*, int>{"practice1_easy.kvr", 1},
                                           std::pair<const char*, int>{"practice2_normal.kvr", 2},
                                           std::pair<const char*, int>{"practice3_hard.kvr", 3},
                                           std::pair<const char*, int>{"practice4_normal.kvr", 4}),
                         [](const auto& info) {
                             return "Stage" + std::to_string(info.param.second);
                         });

} // namespace
