#include "render/effects.h"

#include "play/math.h"
#include "play/play_state.h"
#include "render/blit.h"

Pool<Explosion, 256> Explosions;
Pool<Effect, 512> Effects;

namespace {

constexpr int32_t kSheetTitle = 1;   // picTitle: looping sparks
constexpr int32_t kSheetExp = 4;     // picExp: effects
constexpr int32_t kSheetTitle2 = 18; // picTitle2: one-shot sparks

struct EffectShape {
    int32_t size, frameCount;
};

EffectShape ShapeOfKind(int32_t kind) {
    switch (kind) {
    case 0:
        return {24, 7};
    case 1:
        return {48, 7};
    case 2:
        return {96, 7};
    case 3:
    case 4:
        return {24, 5};
    default:
        return {0, 0};
    }
}

// Draws one effect whose kind belongs to the pass, then advances its animation.
void DrawEffect(Effect& e) {
    int32_t sx = 0, sy = 0;
    bool advance = true;
    switch (e.Kind) {
    case 0:
        sx = 192 + 24 * e.AnimFrame;
        sy = 144;
        break;
    case 1:
        sx = 192 + 48 * e.AnimFrame;
        sy = 96;
        advance = FrameCounter % 2 == 0;
        break;
    case 2:
        if (e.AnimFrame <= 5) {
            sx = 96 * e.AnimFrame;
            sy = 0;
        } else {
            sx = 96 * (e.AnimFrame - 5);
            sy = 96;
        }
        advance = FrameCounter % 4 == 0;
        break;
    case 3:
        sx = 192 + 24 * e.AnimFrame;
        sy = 170;
        break;
    case 4:
        sx = 336 + 24 * e.AnimFrame;
        sy = 170;
        break;
    default:
        return;
    }
    const int32_t half = e.Size / 2;
    Blit(RoundEven(e.X - static_cast<float>(half)), RoundEven(e.Y - static_cast<float>(half)),
         e.Size, e.Size, kSheetExp, sx, sy);
    if (advance) e.AnimFrame += 1;
}

void DrawEffectPass(int32_t firstKind, int32_t lastKind) {
    if (Effects.live == 0) return;
    for (Effect& e : Effects.items) {
        if (!e.Active) continue;
        if (e.AnimFrame >= e.FrameCount) {
            e.Active = 0;
            Effects.live -= 1;
            continue;
        }
        if (e.Kind >= firstKind && e.Kind <= lastKind) DrawEffect(e);
    }
}

} // namespace

void SpawnExplosion(int32_t kind, float x, float y, int32_t angle, float speed, int32_t lifetime) {
    if (Explosions.live >= Explosions.kCapacity) return;
    int32_t i = 0;
    while (i < Explosions.kCapacity && Explosions[i].Active)
        ++i;
    if (i == Explosions.kCapacity) return;
    Explosion& e = Explosions[i];
    const Offset v = PolarOffset(angle, speed);
    e.Active = -1;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.VX = v.dx;
    e.VY = v.dy;
    e.BornFrame = FrameCounter;
    e.Lifetime = lifetime;
    e.AnimFrame = 0;
    Explosions.live += 1;
}

void SpawnExplosionBurst(float kind, float x, float y, int32_t count) {
    const int32_t wholeKind = RoundEven(kind);
    for (int32_t n = 0; n < count; ++n) {
        // Drawn for every spark, also when the pool is full: replays depend on the sequence.
        const int32_t angle = RandomInt(0, 359);
        const float speed = RandomFloat(3, 8);
        const int32_t lifetime = RandomInt(15, 45);
        SpawnExplosion(wholeKind, x, y, angle, speed, lifetime);
    }
}

void UpdateExplosions() {
    if (Explosions.live == 0) return;
    for (Explosion& e : Explosions.items) {
        if (!e.Active) continue;
        if (e.Kind < 3 && e.Lifetime < FrameCounter - e.BornFrame) {
            e.Active = 0;
            Explosions.live -= 1;
        } else {
            e.X += e.VX;
            e.Y += e.VY;
        }
    }
}

void DrawExplosions() {
    if (Explosions.live == 0) return;
    for (Explosion& e : Explosions.items) {
        if (!e.Active) continue;
        const int32_t x = RoundEven(e.X - 8.0f);
        const int32_t y = RoundEven(e.Y - 8.0f);
        if (e.Kind >= 0 && e.Kind <= 2) {
            Blit(x, y, 16, 16, kSheetTitle, 464 + 16 * e.AnimFrame, 288 + 16 * e.Kind);
            e.AnimFrame = e.AnimFrame >= 7 ? 0 : e.AnimFrame + 1;
        } else if (e.Kind == 3) {
            // Freed before its last picture, which is still shown.
            if (e.AnimFrame > 8) {
                e.Active = 0;
                Explosions.live -= 1;
            }
            Blit(x, y, 16, 16, kSheetTitle2, 256 + 16 * e.AnimFrame, 124);
            e.AnimFrame += 1;
        }
    }
}

void SpawnEffect(int32_t kind, float x, float y, float speed, int32_t angle) {
    if (Effects.live >= Effects.kCapacity) return;
    int32_t i = 0;
    while (i < Effects.kCapacity && Effects[i].Active)
        ++i;
    if (i == Effects.kCapacity) return;
    Effect& e = Effects[i];
    const EffectShape shape = ShapeOfKind(kind);
    e.Size = shape.size;
    e.FrameCount = shape.frameCount;
    if (speed > 0) {
        const Offset v = PolarOffset(angle, speed);
        e.VX = v.dx;
        e.VY = v.dy;
    } else {
        e.VX = 0;
        e.VY = 0;
    }
    e.Active = -1;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.AnimFrame = 0;
    Effects.live += 1;
}

void SpawnEffectRing(int32_t kind, float x, float y, float speed, int32_t directions,
                     int32_t perSpoke) {
    // Outside 1..360 directions the step would divide by zero or never advance.
    if (directions <= 0) return;
    const int32_t step = directions > 360 ? 1 : 360 / directions;
    for (int32_t angle = 0; angle <= 359; angle += step) {
        float s = static_cast<float>(RoundEven(speed));
        for (int32_t n = 0; n < perSpoke; ++n) {
            SpawnEffect(kind, x, y, s, angle);
            s -= 1;
        }
    }
}

void MoveEffects() {
    if (Effects.live == 0) return;
    for (Effect& e : Effects.items) {
        if (!e.Active) continue;
        e.X += e.VX;
        e.Y += e.VY;
    }
}

void DrawLargeEffects() {
    DrawEffectPass(0, 2);
}

void DrawSmallEffects() {
    DrawEffectPass(3, 4);
}
