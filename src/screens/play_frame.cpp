#include "screens/play_frame.h"

#include "records/play_state.h"
#include "records/stage_state.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/effects.h"
#include "render/hud.h"
#include "render/sprites.h"
#include "render/stars.h"
#include "render/text.h"
#include "screens/practice_tools.h"
#include "stages/game_over.h"
#include "stages/stage_flow.h"

void (*PlayOverlay)() = nullptr;

void DrawWallsAndEnemies() {
    DrawWalls();
    DrawWallBosses();
    DrawLargeStructures();
    DrawEmplacements();
    DrawWallParts();
    DrawSmallObjects();
    DrawLargeCraft();
    DrawBosses();
    DrawMidSizeCraft();
    DrawSmallFliers();
    DrawEnemyParts();
}

void DrawPlayFrame() {
    BeginFrame();
    DrawStars();
    DrawWallsAndEnemies();
    DrawPlayerShip();
    DrawExplosions();
    DrawLargeEffects();
    DrawPlayerShots();
    DrawEnemyShots();
    DrawSmallEffects();
    ShowStageStart();
    ShowWarning();
    DrawFloatingTexts();
    DrawHud();
    if (PlayOverlay) PlayOverlay();
    // Before the pause, whose picture shows them too, and before the rules below, which may
    // reset the ship for the next stage.
    DrawPracticeViews();
    PauseLoop(); // the pause holds the frame here, after the picture is built
    DrawDebugOverlay();
    // Rules in the draw phase on purpose, as the game defines them: the game over ranks the score,
    // the stage clear pays its bonus and moves on to the next stage.
    if (GameOver) ShowGameOver();
    if (StageCleared) ShowStageClear();
    EndFrame();
}
