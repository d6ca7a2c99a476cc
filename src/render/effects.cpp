/*
 * Draws the sparks of the explosion pool and the effect pool's blasts, shot hits and vanished
 * bullets, advancing each animation as it is drawn. Effects are drawn in two passes over
 * contiguous kind ranges. Each pass scans all in-use records up to reach, frees any that ran past
 * its last frame, and draws those of its own kinds. Blasts overlapping the ship's widened square
 * are drawn at kBlastOverShipOpacity.
 */
#include "render/effects.h"

#include "records/math.h"
#include "records/play_state.h"
#include "records/ship_record.h"
#include "render/blit.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"

namespace {

// A fireball whose square reaches the ship's (widened by a margin) is drawn see-through, so
// that the ship stays in sight under the blasts around it.
int32_t BlastOpacity(const Effect& e, int32_t x, int32_t y) {
    const PlayerShipRecord& s = PlayerShip;
    // There is no see-through when the ship is absent, or for the two small kinds.
    if (!s.Present || e.Kind == kEffectShotHit || e.Kind == kEffectBulletGone) return 0;
    constexpr int32_t kMargin = 8;
    // The ship's square is widened by 8 on each side. A 64 x 64 ship at (320, 360) gives left 320
    // - 32 - 8 = 280, spanning 280..360.
    const int32_t left = CentredCorner(s.X, s.Width) - kMargin;
    const int32_t top = CentredCorner(s.Y, s.Height) - kMargin;
    // This is a strict overlap test, so squares that only touch edges do not count.
    const bool covers = x < left + s.Width + 2 * kMargin && left < x + e.Size &&
                        y < top + s.Height + 2 * kMargin && top < y + e.Size;
    return covers ? kBlastOverShipOpacity : 0;
}

// Draws one effect whose kind belongs to the pass, then advances its animation.
void DrawEffect(Effect& e) {
    const CellRun* frames = nullptr;
    bool advance = true;
    switch (e.Kind) {
    case kEffectSmallBlast:
        frames = &cell::kSmallBlast;
        break;
    case kEffectBlast:
        frames = &cell::kBlast;
        // A blast holds each picture for two frames and a large blast for four, depending on
        // FrameCounter's phase; the other kinds step every frame.
        advance = FrameCounter % 2 == 0;
        break;
    case kEffectLargeBlast:
        frames = &cell::kLargeBlast;
        advance = FrameCounter % 4 == 0;
        break;
    case kEffectShotHit:
        frames = &cell::kShotHit;
        break;
    case kEffectBulletGone:
        frames = &cell::kBulletGone;
        break;
    default:
        return;
    }
    // AnimFrame is below FrameCount here, as DrawEffectPass frees the record first otherwise.
    const CellCorner c = frames->At(e.AnimFrame);
    const int32_t half = e.Size / 2;
    const int32_t x = RoundEven(e.X - static_cast<float>(half));
    const int32_t y = RoundEven(e.Y - static_cast<float>(half));
    Blit(x, y, e.Size, e.Size, kSheetExplosion, c.x, c.y, BlastOpacity(e, x, y));
    if (advance) e.AnimFrame += 1;
}

void DrawEffectPass(int32_t firstKind, int32_t lastKind) {
    if (Effects.live == 0) return;
    for (int32_t i = 0; i < Effects.reach; ++i) {
        Effect& e = Effects[static_cast<size_t>(i)];
        if (!e.InUse) continue;
        // A finished effect is freed by whichever pass reaches it first, whatever its kind.
        if (e.AnimFrame >= e.FrameCount) {
            Effects.Release(e);
            continue;
        }
        // SmallBlast..LargeBlast must enclose Blast, and ShotHit..BulletGone the two small kinds,
        // for each kind to be drawn in exactly one pass.
        if (e.Kind >= firstKind && e.Kind <= lastKind) DrawEffect(e);
    }
}

} // namespace

void DrawExplosions() {
    if (Explosions.live == 0) return;
    for (int32_t i = 0; i < Explosions.reach; ++i) {
        Explosion& e = Explosions[static_cast<size_t>(i)];
        if (!e.InUse) continue;
        // The picture's corner is a fixed 8 pixels up and left of the explosion's point.
        const int32_t x = RoundEven(e.X - 8.0f);
        const int32_t y = RoundEven(e.Y - 8.0f);
        // Looping sparks take their row from Kind itself and their column from AnimFrame, wrapping
        // after the last column: with 4 columns, frames go 0, 1, 2, 3, 0.
        if (e.Kind >= kSparkFirstLooping && e.Kind <= kSparkLastLooping) {
            // A row of frames for each kind.
            const CellRun& spark = cell::kSpark;
            Blit(x, y, spark.w, spark.h, kSheetTitle, spark.x + spark.w * e.AnimFrame,
                 spark.y + spark.h * e.Kind);
            e.AnimFrame = e.AnimFrame >= spark.columns - 1 ? 0 : e.AnimFrame + 1;
        } else if (e.Kind == kSparkGraze) {
            // Freed at its last picture, which is still shown.
            if (e.AnimFrame >= cell::kGrazeSpark.Last()) {
                Explosions.Release(e);
            }
            const CellCorner c = cell::kGrazeSpark.At(e.AnimFrame);
            Blit(x, y, cell::kGrazeSpark.w, cell::kGrazeSpark.h, kSheetTitle2, c.x, c.y);
            e.AnimFrame += 1;
        }
    }
}

void DrawLargeEffects() {
    // Blast kinds: the small blast through the large blast.
    DrawEffectPass(kEffectSmallBlast, kEffectLargeBlast);
}

void DrawSmallEffects() {
    // Shot hits and vanished bullets.
    DrawEffectPass(kEffectShotHit, kEffectBulletGone);
}
