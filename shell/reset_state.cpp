/*
 * Puts the game back to its starting values: timing and frame counters, stage and boss markers,
 * input, combo and graze counts, the playfield size, stars, text and effect pools, the player's
 * ship, and every shot and enemy pool. It only writes shared globals, and the replay list's silent
 * check calls it after each re-play.
 */
#include "base/files.h"
#include "base/shell_flags.h"
#include "base/system.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "play/input.h"
#include "play/play_state.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "render/effects.h"
#include "render/stars.h"
#include "render/text.h"
#include "shell/main_program.h"
#include "stages/stage_state.h"

void ResetGameState() {
    ChooseFolders();

    QuitRequested = 0;
    FrameCounter = 0;
    FpsCount = 0;
    FpsValue = 0;
    // The frame period starts at 25 each time, whatever a playback speed or earlier run set.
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

    int32_t width = 640, height = 480;
    // The playfield takes the main window's client size, with 640 by 480 as the values passed in.
    GetMainClientSize(&width, &height);
    PlayfieldWidth = static_cast<float>(width);
    PlayfieldHeight = static_cast<float>(height);

    StageScratch.fill(0);
    ClearStars();

    Explosions.Clear();
    FloatingTexts.Clear();

    PlayerShip = PlayerShipRecord{};
    // -1 is the set value of these flags.
    PlayerShip.Present = -1;
    PlayerShip.State = kShipInvulnerable;
    PlayerShip.Shields = 8;
    PlayerShip.X = PlayfieldWidth / 2;
    // The ship starts centred across and three quarters down: at 640 by 480 that is (320, 360).
    PlayerShip.Y = PlayfieldHeight / 4 * 3;
    PlayerShip.Width = 64;
    PlayerShip.Height = 64;
    PlayerShip.GrazeWidth = 64;
    PlayerShip.GrazeHeight = 64;
    PlayerShip.SpeedX = 5.0f;
    PlayerShip.SpeedY = 5.0f;
    PlayerShip.BankFrame = 3;
    PlayerShip.EngineFlame = 0;
    PlayerShip.FlameFrame = 0;
    PlayerShip.InvulnerableSince = 0;
    PlayerShip.DyingSince = 0;
    PlayerShip.DestroyedSince = 0;
    PlayerShip.EasyGuard = -1;
    PlayerShip.LiveShots = 0;
    PlayerShip.ShotCapacity = 24;

    PlayerShots.Clear();
    FireInterval = 2;
    LastVolleyFrame = 0;

    Enemies.Clear();
    for (Enemy& e : Enemies.items)
        e.PartSlots.fill(-1);
    EnemyParts.Clear();
    EnemyShots.Clear();
    Effects.Clear();
}
