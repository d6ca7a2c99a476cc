/*
 * Draws the explosion sparks and the animated effects, advancing each one's frame as it is drawn.
 * DrawEffectPass frees finished effects and draws only the kinds in its range. The large and small
 * effect passes split the kinds between them, and each effect is drawn once per frame by whichever
 * pass covers it.
 */
#include "render/effects.h"

#include "play/math.h"
#include "play/play_state.h"
#include "render/blit.h"
#include "render/sheets.h"

namespace {

// Draws one effect whose kind belongs to the pass, then advances its animation.
void DrawEffect(Effect& e) {
    int32_t sx = 0, sy = 0;
    // Small blasts, shot hits and bullet-gone effects advance every drawn frame. Blasts advance
    // every second frame and large blasts every fourth.
    bool advance = true;
    switch (e.Kind) {
    case kEffectSmallBlast:
        sx = 192 + 24 * e.AnimFrame;
        sy = 144;
        break;
    case kEffectBlast:
        sx = 192 + 48 * e.AnimFrame;
        sy = 96;
        advance = FrameCounter % 2 == 0;
        break;
    case kEffectLargeBlast:
        if (e.AnimFrame <= 5) {
            sx = 96 * e.AnimFrame;
            sy = 0;
        } else {
            // Frame 6 starts at x=96 on the second row, so that row's first cell is never used:
            // frame 5 maps to (480,0) and frame 6 to (96,96).
            sx = 96 * (e.AnimFrame - 5);
            sy = 96;
        }
        advance = FrameCounter % 4 == 0;
        break;
    case kEffectShotHit:
        sx = 192 + 24 * e.AnimFrame;
        sy = 170;
        break;
    case kEffectBulletGone:
        sx = 336 + 24 * e.AnimFrame;
        sy = 170;
        break;
    default:
        return;
    }
    // Size/2 is integer division, so an odd size puts the picture half a pixel up and left.
    const int32_t half = e.Size / 2;
    Blit(RoundEven(e.X - static_cast<float>(half)), RoundEven(e.Y - static_cast<float>(half)),
         e.Size, e.Size, kSheetExplosion, sx, sy);
    // The frame advances after the blit, so frame 0 is the first picture shown.
    if (advance) e.AnimFrame += 1;
}

void DrawEffectPass(int32_t firstKind, int32_t lastKind) {
    if (Effects.live == 0) return;
    // The walk stops at reach, so slots at or beyond it are never visited.
    for (int32_t i = 0; i < Effects.reach; ++i) {
        Effect& e = Effects[static_cast<size_t>(i)];
        if (!e.InUse) continue;
        // This check runs before the kind filter, so a finished effect is freed by whichever pass
        // reaches it first, even a pass that would not draw it.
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
        // Looping sparks pick their row by Kind and cycle through frames 0..7.
        if (e.Kind >= kSparkFirstLooping && e.Kind <= kSparkLastLooping) {
            Blit(x, y, 16, 16, kSheetTitle, 464 + 16 * e.AnimFrame, 288 + 16 * e.Kind);
            e.AnimFrame = e.AnimFrame >= 7 ? 0 : e.AnimFrame + 1;
        } else if (e.Kind == kSparkGraze) {
            // Freed before its last picture, which is still shown.
            if (e.AnimFrame > 8) {
                Explosions.Release(e);
            }
            // Explosion kinds that match neither branch are neither drawn nor freed here.
            Blit(x, y, 16, 16, kSheetTitle2, 256 + 16 * e.AnimFrame, 124);
            e.AnimFrame += 1;
        }
    }
}

void DrawLargeEffects() {
    // This pass covers every kind numbered from small blast to large blast inclusive. The small
    // pass covers shot hit to bullet gone.
    DrawEffectPass(kEffectSmallBlast, kEffectLargeBlast);
}

void DrawSmallEffects() {
    DrawEffectPass(kEffectShotHit, kEffectBulletGone);
}
