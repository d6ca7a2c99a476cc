/*
 * Puts play state back to its starting values: frame and timing counters, stage and boss markers,
 * input and combo counts, the playfield size taken from the window's client area, stars, effects,
 * the ship, its shots and the enemy lists.
 */
#include "stages/reset_state.h"
#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "persist/files.h"
#include "platform/system.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/effects.h"
#include "records/floating_texts.h"
#include "records/input.h"
#include "records/input_state.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "records/stars.h"

void ResetGameState() {
    ChooseFolders();

    QuitRequested = 0;
    FrameCounter = 0;
    FpsCount = 0;
    FpsValue = 0;
    FramePeriod = 25;

    JoystickState.lastPollTime = 0;
    JoystickState.pollInterval = 80;

    StageStartFrame = -100;
    WarningFrame = -100;
    BossTimer.Shown = 0;
    BossTimer.FullStrength = 0;
    BossTimer.BossIndex = -1;
    StageCleared = 0;
    StageClearFrame = 0;
    WallScrollSpeed = 0;
    NextWall = -1;
    FrameClockHeld = 0;
    Paused = 0;

    InputState = InputStateRecord{};

    Combo = 0;
    MaxCombo = 0;
    GrazeCount = 0;
    GrazeTarget = 300;
    RestoreCount = 0;

    // 640 by 480 are the values passed in, kept as the playfield size unless GetMainClientSize
    // writes others.
    int32_t width = 640, height = 480;
    GetMainClientSize(&width, &height);
    PlayfieldWidth = static_cast<float>(width);
    PlayfieldHeight = static_cast<float>(height);

    StageScratch.fill(0);
    ClearStars();

    Explosions.Clear();
    FloatingTexts.Clear();

    PlayerShip = PlayerShipRecord{};

    PlayerShots.Clear();
    FireInterval = 2;
    LastVolleyFrame = 0;

    Enemies.Clear();
    // Every enemy record's part slots are set to -1 after the enemy clear and before the parts
    // list itself is cleared.
    for (Enemy& e : Enemies.items)
        e.PartSlots.fill(-1);
    EnemyParts.Clear();
    EnemyShots.Clear();
    Effects.Clear();
}
