/*
 * Folds the play's state into one 64-bit value by feeding globals, the player's ship and each
 * in-use slot of the object pools through Hasher, field by field in a fixed order. Two plays hash
 * alike when these values agree. Since order counts, moving, adding or dropping a field changes
 * every hash. Free slots are skipped, and the enemy, part, shot, explosion and effect pools mix
 * their live count before their slots, so two sets of slots differing only in how many are in use
 * still hash apart.
 */
#include "kv_replay/state_hash.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "render/effects.h"
#include "render/stars.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace {

// One multiply-xorshift step per value: fast enough to run on every frame of a replay check.
struct Hasher {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    // Xors the value in, multiplies by an odd constant and folds the high half into the low, so
    // each value stirs every bit before the next one arrives.
    void Mix(uint64_t v) {
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // Hashed by its bits, not its value, so 0.0 and -0.0 hash differently.
    void operator()(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits); // std::bit_cast, which the browser's library lacks
        Mix(bits);
    }
    template <class T, size_t N> void operator()(const std::array<T, N>& values) {
        for (const T& v : values)
            (*this)(v);
    }
    // Widened through the unsigned type of the same width, so -1 in an int16_t mixes as 0xFFFF
    // rather than 64 set bits; non-integral types stop the build.
    template <class T> void operator()(T v) {
        static_assert(std::is_integral_v<T>);
        Mix(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(v)));
    }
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
    // The count lies idle between bosses and outlives a play: only a running timer is state.
    if (BossTimer.Shown) h(BossTimer.SecondsLeft);
    h(NextWall);
    h(StageScratch);
    h(StageCleared);
    h(WallScrollSpeed);
    h(StarSpeed);
    // Included so that plays equal in every other field but due to draw different random numbers
    // still hash apart.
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
        if (e.InUse) {
            h(e.X);
            h(e.Y);
        }
    h(Effects.live);
    for (const Effect& e : Effects.items)
        if (e.InUse) {
            h(e.Kind);
            h(e.X);
            h(e.Y);
        }
    return h.h;
}
