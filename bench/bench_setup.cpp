/*
 * Prepares benchmark runs: a temporary program folder linking the build's asset folders, a
 * headless machine reset into it, the start-up loading, a full volley of player shots, and a copy
 * of the pools restored before each frame.
 */
#include "bench_setup.h"

#include "base/shell_flags.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "shell/assets.h"
#include "shell/display.h"

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

std::string ProgramFolderWithAssets() {
    // Static, so the folder is made once per process and later calls return the same path.
    static fs::path dir;
    if (dir.empty()) {
        dir = fs::temp_directory_path() / ("kvbench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        for (const char* sub : {"image", "mid", "wav"})
            fs::create_directory_symlink(fs::path(KV_BIN_DIR) / sub, dir / sub);
    }
    return dir.string() + "/";
}

void ResetHeadlessMachine() {
    headless::Reset();
    headless::SetProgramDirectory(ProgramFolderWithAssets());
    SetWindowCloseHandler([] { QuitRequested = -1; });
}

void LoadAssetsAndOpenDisplay() {
    MusicCheck();
    GraphicsLoad();
    DisplaySetup();
}

void FillPlayerShots(float y) {
    // Shot i sits at x = 20 + 25i, so shot 23 is at 595; LiveShots is set to match the full pool.
    for (int32_t i = 0; i < PlayerShots.kCapacity; ++i)
        PlayerShots[static_cast<size_t>(i)] = {
            -1, 1, 20.0f + 25.0f * static_cast<float>(i), y, 32, 32, 28, 28, 0, -20, 2};
    PlayerShip.LiveShots = PlayerShots.kCapacity;
}

// Take and Restore copy the same ten members in mirror order; a new pool must be added to both.
void PoolSnapshot::Take() {
    enemies = Enemies;
    parts = EnemyParts;
    enemyShots = EnemyShots;
    playerShots = PlayerShots;
    explosions = Explosions;
    effects = Effects;
    texts = FloatingTexts;
    ship = PlayerShip;
    stars = Stars;
    starCount = StarCount;
}

void PoolSnapshot::Restore() const {
    Enemies = enemies;
    EnemyParts = parts;
    EnemyShots = enemyShots;
    PlayerShots = playerShots;
    Explosions = explosions;
    Effects = effects;
    FloatingTexts = texts;
    PlayerShip = ship;
    Stars = stars;
    StarCount = starCount;
}
