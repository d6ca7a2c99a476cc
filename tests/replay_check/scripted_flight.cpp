#include "scripted_flight.h"

#include "base/system.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "platform/headless/headless.h"
#include "play/math.h"
#include "play/play_loop.h"
#include "play/play_state.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "render/effects.h"
#include "render/stars.h"
#include "stages/stage_state.h"

#include <cstring>

namespace {

struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <class T> void operator()(T v) { Bytes(&v, sizeof v); }
};

constexpr int32_t kFlightKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_Z, VK_X};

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

void ReleaseFlightKeys() {
    for (int32_t key : kFlightKeys)
        headless::SetKey(key, false);
}

void HoldScriptedKeys(int32_t frame) {
    ReleaseFlightKeys();
    const int32_t sweep = frame % 160;
    headless::SetKey(sweep < 80 ? VK_LEFT : VK_RIGHT, sweep % 80 < 60);
    if (frame % 300 >= 250) headless::SetKey(frame % 600 < 300 ? VK_UP : VK_DOWN, true);
    headless::SetKey(VK_Z, true);
    if (frame % 200 >= 120) headless::SetKey(VK_X, true);
}

void HoldContraryKeys(int32_t frame) {
    ReleaseFlightKeys();
    headless::SetKey(frame % 2 ? VK_UP : VK_DOWN, true);
    headless::SetKey(VK_RIGHT, true);
}

std::vector<uint64_t> FlyScriptedFlight(const FlightOptions& options) {
    std::vector<uint64_t> hashes;
    hashes.reserve(static_cast<size_t>(options.maxFrames));
    PreparePlay();
    int32_t n = 0;
    while (n < options.maxFrames) {
        ++n;
        if (options.script)
            HoldScriptedKeys(FrameCounter);
        else
            HoldContraryKeys(FrameCounter);
        headless::Advance(25);
        bool goesOn = true;
        if (options.draw) {
            goesOn = StepPlayFrame();
        } else {
            RunPlayLogic();
            ++FrameCounter;
        }
        headless::ClearDrawLog();
        headless::ClearSoundLog();
        if (options.hash) hashes.push_back(PlayStateHash());
        if (!goesOn) break;
        // The prompt would wait for an answer; the flight ends before it.
        if (PlayerShip.State == kShipDestroyed && FrameCounter - PlayerShip.DestroyedSince >= 50)
            break;
    }
    ReleaseFlightKeys();
    EndPlay();
    if (options.framesFlown) *options.framesFlown = n;
    return hashes;
}
