#include "render/effects.h"

#include "records/math.h"
#include "records/play_state.h"
#include "render/blit.h"
#include "render/sheet_cells.h"
#include "render/sheets.h"

namespace {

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
    const CellCorner c = frames->At(e.AnimFrame);
    const int32_t half = e.Size / 2;
    Blit(RoundEven(e.X - static_cast<float>(half)), RoundEven(e.Y - static_cast<float>(half)),
         e.Size, e.Size, kSheetExplosion, c.x, c.y);
    if (advance) e.AnimFrame += 1;
}

void DrawEffectPass(int32_t firstKind, int32_t lastKind) {
    if (Effects.live == 0) return;
    for (int32_t i = 0; i < Effects.reach; ++i) {
        Effect& e = Effects[static_cast<size_t>(i)];
        if (!e.InUse) continue;
        if (e.AnimFrame >= e.FrameCount) {
            Effects.Release(e);
            continue;
        }
        if (e.Kind >= firstKind && e.Kind <= lastKind) DrawEffect(e);
    }
}

} // namespace

void DrawExplosions() {
    if (Explosions.live == 0) return;
    for (int32_t i = 0; i < Explosions.reach; ++i) {
        Explosion& e = Explosions[static_cast<size_t>(i)];
        if (!e.InUse) continue;
        const int32_t x = RoundEven(e.X - 8.0f);
        const int32_t y = RoundEven(e.Y - 8.0f);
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
    DrawEffectPass(kEffectSmallBlast, kEffectLargeBlast);
}

void DrawSmallEffects() {
    DrawEffectPass(kEffectShotHit, kEffectBulletGone);
}
