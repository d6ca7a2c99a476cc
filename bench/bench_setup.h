#pragma once
// The set-up the benchmarks share: a headless machine whose program folder holds the build's
// generated assets, the loading done at start-up, and the pools a frame works on.
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "player/ship.h"
#include "player/shots.h"
#include "render/effects.h"
#include "render/stars.h"
#include "render/text.h"

#include <string>
#include <vector>

// A program folder (ending in "/") whose image, mid and wav folders are links to the build's, made
// once a run in the temp folder, so that what the game writes there (settings, replays) lands
// there too.
std::string ProgramFolderWithAssets();

// A fresh headless machine in that folder, where closing the window ends the screen loop.
void ResetHeadlessMachine();

// The loading of start-up: the music check, every picture, the display.
void LoadAssetsAndOpenDisplay();

// All 24 player shots in flight, side by side 25 pixels apart on the row y.
void FillPlayerShots(float y);

// The pools and the ship a frame changes, taken once and put back before each measured frame, so
// that every measured frame starts from the same state.
struct PoolSnapshot {
    decltype(Enemies) enemies;
    decltype(EnemyParts) parts;
    decltype(EnemyShots) enemyShots;
    decltype(PlayerShots) playerShots;
    decltype(Explosions) explosions;
    decltype(Effects) effects;
    decltype(FloatingTexts) texts;
    PlayerShipRecord ship;
    std::vector<Star> stars;
    int32_t starCount = 0;

    void Take();
    void Restore() const;
};
