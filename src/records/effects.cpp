/*
 * Spawns, moves and retires sparks (Explosion) and animated effects (Effect), each kind kept in
 * its own fixed-size pool. A spawn takes a slot through Acquire and does nothing when the pool is
 * full, and bursts and rings are loops over the single spawners. UpdateExplosions ends looping
 * sparks by their age against FrameCounter, while MoveEffects only moves effects. Both update
 * passes end with Trim.
 */
#include "records/effects.h"

#include "records/math.h"
#include "records/play_state.h"

Pool<Explosion, 256> Explosions;
Pool<Effect, 512> Effects;

namespace {

struct EffectShape {
    int32_t size, frameCount;
};

// Gives an effect kind its sprite size and animation frame count; an unknown kind gets 0 and 0.
EffectShape ShapeOfKind(int32_t kind) {
    switch (kind) {
    case kEffectSmallBlast:
        return {24, 7};
    case kEffectBlast:
        return {48, 7};
    case kEffectLargeBlast:
        return {96, 7};
    case kEffectShotHit:
    case kEffectBulletGone:
        return {24, 5};
    default:
        return {0, 0};
    }
}

} // namespace

void SpawnExplosion(int32_t kind, float x, float y, int32_t angle, float speed, int32_t lifetime) {
    const int32_t i = Explosions.Acquire();
    if (i < 0) return;
    Explosion& e = Explosions[i];
    const Offset v = PolarOffset(angle, speed);
    e.InUse = -1;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.VX = v.dx;
    e.VY = v.dy;
    e.BornFrame = FrameCounter;
    e.Lifetime = lifetime;
    e.AnimFrame = 0;
}

// The kind arrives as a float and is rounded halves to even, so 1.5 becomes kind 2 and 0.5 becomes
// kind 0.
void SpawnExplosionBurst(float kind, float x, float y, int32_t count) {
    const int32_t wholeKind = RoundEven(kind);
    for (int32_t n = 0; n < count; ++n) {
        // Drawn for every spark, also when the pool is full: replays depend on the sequence.
        const int32_t angle = RandomInt(0, 359);
        const float speed = RandomFloat(3, 8);
        // RandomInt never returns its upper bound, so lifetimes run 15..44 frames and angles
        // 0..358.
        const int32_t lifetime = RandomInt(15, 45);
        SpawnExplosion(wholeKind, x, y, angle, speed, lifetime);
    }
}

void UpdateExplosions() {
    if (Explosions.live == 0) return;
    for (int32_t i = 0; i < Explosions.reach; ++i) {
        Explosion& e = Explosions[static_cast<size_t>(i)];
        if (!e.InUse) continue;
        // Only the looping kinds 0..2 age out. A spark born on frame 100 with lifetime 15 lives
        // while the elapsed frames stay at or below 15, so it is released on frame 116 and is not
        // moved on that frame. Graze and higher kinds are never released here.
        if (e.Kind < kSparkGraze && e.Lifetime < FrameCounter - e.BornFrame) {
            Explosions.Release(e);
        } else {
            e.X += e.VX;
            e.Y += e.VY;
        }
    }
    Explosions.Trim();
}

void SpawnEffect(int32_t kind, float x, float y, float speed, int32_t angle) {
    const int32_t i = Effects.Acquire();
    if (i < 0) return;
    Effect& e = Effects[i];
    const EffectShape shape = ShapeOfKind(kind);
    e.Size = shape.size;
    e.FrameCount = shape.frameCount;
    // PolarOffset is used only for a positive speed; zero or a negative speed gives an effect that
    // stands still.
    if (speed > 0) {
        const Offset v = PolarOffset(angle, speed);
        e.VX = v.dx;
        e.VY = v.dy;
    } else {
        e.VX = 0;
        e.VY = 0;
    }
    e.InUse = -1;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.AnimFrame = 0;
}

void SpawnEffectRing(int32_t kind, float x, float y, float speed, int32_t directions,
                     int32_t perSpoke) {
    // Outside 1..360 directions the step would divide by zero or never advance.
    if (directions <= 0) return;
    // Eight directions give a 45-degree step and angles 0, 45, ..., 315. Seven directions give a
    // step of 51 and still eight spokes, because 7 * 51 = 357 passes the 359 test. More than 360
    // directions give a step of 1 and 360 spokes.
    const int32_t step = directions > 360 ? 1 : 360 / directions;
    for (int32_t angle = 0; angle <= 359; angle += step) {
        // Speed is rounded once per spoke, and each further effect on the spoke is one unit
        // slower: speed 5.5 with perSpoke 3 gives 6, 5 and 4. Counts past the speed reach zero and
        // below, and SpawnEffect makes those effects still.
        float s = static_cast<float>(RoundEven(speed));
        for (int32_t n = 0; n < perSpoke; ++n) {
            SpawnEffect(kind, x, y, s, angle);
            s -= 1;
        }
    }
}

void MoveEffects() {
    if (Effects.live == 0) return;
    for (int32_t i = 0; i < Effects.reach; ++i) {
        Effect& e = Effects[static_cast<size_t>(i)];
        if (!e.InUse) continue;
        e.X += e.VX;
        e.Y += e.VY;
    }
    Effects.Trim();
}
