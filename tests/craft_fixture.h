#pragma once
// Runs one craft's behaviour frame by frame the way the enemy pass does (behaviour, then the move),
// with the ship parked where the test wants it.
#include "fixture.h"

#include "base/game_screen.h"
#include "enemies/behaviours.h"
#include "enemies/enemy.h"
#include "enemies/parts.h"
#include "player/ship.h"
#include "records/math.h"
#include "records/play_state.h"

#include <functional>

class CraftTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        SeedRandom(42);
        FrameCounter = 1000;
        PlayerShip.X = 320;
        PlayerShip.Y = 400;
    }
    // Puts a craft in slot `index` as the spawn would: size, state, age 0, no parts.
    Enemy& Place(int32_t index, int32_t type, int32_t param, float x, float y, int32_t width,
                 int32_t height, int32_t state = kEnemyVulnerable) {
        Enemy& e = Enemies[static_cast<size_t>(index)];
        e = Enemy{};
        e.InUse = -1;
        e.State = state;
        e.Type = type;
        e.Param = param;
        e.X = x;
        e.Y = y;
        e.Width = width;
        e.Height = height;
        e.SpawnFrame = FrameCounter;
        Enemies.Recount();
        return e;
    }
    // One frame of the craft in slot `index`: its behaviour, its move, the clock.
    void Step(int32_t index, void (*behaviour)(int32_t, int32_t)) {
        Enemy& e = Enemies[static_cast<size_t>(index)];
        behaviour(index, e.Param);
        e.X += e.VX;
        e.Y += e.VY;
        ++FrameCounter;
    }
};
