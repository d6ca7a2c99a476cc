/*
 * Folds the play's state into one 64-bit value in a fixed order: counters, stage fields, the
 * random state, the player's ship, then the shot, enemy, part, enemy-shot, explosion and effect
 * pools. Each value is hashed as its in-memory bytes, so changing a field's type or the order of
 * the calls changes every hash even when play is the same. For each pool, the live count goes in
 * first, then only the entries in use, so what is left in free slots does not matter.
 */
#include "tools/replay/state_hash.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "play/math.h"
#include "play/play_state.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "render/effects.h"
#include "render/stars.h"
#include "stages/stage_state.h"

namespace {

// Xors each byte in and multiplies by the 64-bit FNV prime, so the order of the bytes matters.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Takes its argument by value, so temporaries such as RandomStateForTest() can be hashed
    // through their bytes.
    template <class T> void operator()(T v) { Bytes(&v, sizeof v); }
};

} // namespace

uint64_t PlayStateHash() {
    Hasher h;
    h(FrameCounter);
    h(Stage);
    h(Score);
    h(Combo);
    h(MaxCombo);
    h(GrazeCount);
    h(RestoreCount);
    h(GrazeTarget);
    h(ShieldBonusRate);
    h(BossTimer.Shown);
    h(BossTimer.SecondsLeft);
    h(NextWall);
    // Every scratch entry is hashed, whether or not the stage uses it.
    for (int32_t v : StageScratch)
        h(v);
    h(StageCleared);
    h(WallScrollSpeed);
    h(StarSpeed);
    h(RandomStateForTest());
    const PlayerShipRecord& s = PlayerShip;
    h(s.Present);
    h(s.State);
    h(s.Shields);
    h(s.X);
    h(s.Y);
    h(s.BankFrame);
    h(s.EngineFlame);
    h(s.LiveShots);
    h(s.EasyGuard);
    // Only shots in use are hashed; a pool's free slots do not count.
    for (const PlayerShot& p : PlayerShots.items)
        if (p.InUse) {
            h(p.X);
            h(p.Y);
            h(p.Frame);
        }
    h(Enemies.live);
    for (const Enemy& e : Enemies.items)
        if (e.InUse) {
            h(e.Type);
            h(e.State);
            h(e.HitPoints);
            h(e.X);
            h(e.Y);
            h(e.Facing);
            h(e.Frame);
            h(e.Work);
        }
    h(EnemyParts.live);
    for (const EnemyPart& p : EnemyParts.items)
        if (p.InUse) {
            h(p.Kind);
            h(p.HitPoints);
            h(p.X);
            h(p.Y);
            h(p.Facing);
        }
    h(EnemyShots.live);
    for (const EnemyShot& e : EnemyShots.items)
        if (e.InUse) {
            h(e.Kind);
            h(e.X);
            h(e.Y);
            h(e.Angle);
        }
    h(Explosions.live);
    for (const Explosion& e : Explosions.items)
        if (e.Active) {
            h(e.X);
            h(e.Y);
        }
    h(Effects.live);
    for (const Effect& e : Effects.items)
        if (e.Active) {
            h(e.Kind);
            h(e.X);
            h(e.Y);
        }
    return h.h;
}
