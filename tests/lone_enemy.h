#pragma once
// Runs one big enemy on its own, frame by frame, the way the enemy pass does: its behaviour, then
// its move, then the next frame. Keeps the behaviour tests free of every other enemy.
#include "enemies/enemy.h"
#include "records/math.h"
#include "records/play_state.h"

#include <cstdint>

struct LoneEnemy {
    int32_t index = 0;
    void (*behaviour)(int32_t, int32_t) = nullptr;

    Enemy& e() const { return Enemies[index]; }
    int32_t age() const { return FrameCounter - e().SpawnFrame; }

    void Frame() {
        behaviour(index, e().Param);
        if (e().State == kEnemyVulnerable || e().State == kEnemyShielded) {
            e().X += e().VX;
            e().Y += e().VY;
        }
        ++FrameCounter;
    }
    // Runs frames until `done` holds after one (at most `limit`); returns the frames run.
    template <class Done> int32_t RunUntil(Done done, int32_t limit = 20000) {
        for (int32_t n = 1; n <= limit; ++n) {
            Frame();
            if (done()) return n;
        }
        return -1;
    }
};

// Fills slot `index` as a spawn would, without parts: the behaviour tests drive PartCount by hand.
inline LoneEnemy PlaceLoneEnemy(void (*behaviour)(int32_t, int32_t), int32_t type, float x, float y,
                                int32_t hitPoints, bool shielded, int32_t width, int32_t height,
                                int32_t partCount = 0, int32_t index = 0) {
    Enemy& e = Enemies[index];
    e = Enemy{};
    e.InUse = -1;
    e.State = shielded ? kEnemyShielded : kEnemyVulnerable;
    e.Type = type;
    e.HitPoints = hitPoints;
    e.X = x;
    e.Y = y;
    e.Width = width;
    e.Height = height;
    e.SpawnFrame = FrameCounter;
    e.PartCount = partCount;
    e.RemoveOffscreen = -1;
    Enemies.Recount();
    return LoneEnemy{index, behaviour};
}
