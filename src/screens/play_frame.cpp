#include "screens/play_frame.h"

#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "persist/config.h"
#include "platform/system.h"
#include "player/boss_time_limit.h"
#include "player/collisions.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/effects.h"
#include "records/frame_wait.h"
#include "records/input.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "records/stars.h"
#include "render/blit.h"
#include "render/debug_overlay.h"
#include "render/effects.h"
#include "render/hud.h"
#include "render/sprites.h"
#include "render/stars.h"
#include "render/text.h"
#include "screens/practice_views.h"
#include "stages/game_over.h"
#include "stages/reset_state.h"
#include "stages/stage_flow.h"
#include "stages/stage_script.h"

// The player's difficulty while a replay flown at another one plays back; -1 otherwise.
int32_t PlayerDifficulty = -1;

void PreparePlay(bool readReplayFile) {
    ResetGameState();
    HitBoxOverlay = 0;
    MatchLess = 0;
    Power10X = 0;
    CounterOverlay = 0;
    ShieldBonusRate = ShieldBonusRateStep();
    Score = 0;
    RankingPosition = -1;
    FrameCounter = 0;
    Stage = PracticeMode ? StartStage : 1;
    SeedRandomFromClock();
    if (readReplayFile || ReplayMode != kReplayPlayback) PrepareReplay(ReplayMode);
    // A replay plays back at the difficulty it was flown at, or it would not follow the same
    // course; the player's own setting comes back when the play ends.
    if (ReplayMode == kReplayPlayback && KnownDifficulty(ReplayData.Level) &&
        ReplayData.Level != Difficulty) {
        PlayerDifficulty = Difficulty;
        Difficulty = static_cast<int16_t>(ReplayData.Level);
        ShieldBonusRate = ShieldBonusRateStep();
    }
    ReturnToTitle = 0;
    GameOver = 0;
    GameOverFrame = 0;
    FpsWindowStart = 0;
}

void RunPlayLogic() {
    ReadInput();
    RecordFrame();
    if (FrameCounter == 0) SeedStage();
    // The poll follows the read, so the joystick reaches InputState one frame late.
    if (GameOver)
        JoystickMenuPoll();
    else if (JoystickPresent)
        static_cast<JoystickStateRecord&>(JoystickState) = JoystickPoll(8);
    if (!GameOver) RunStageScript();

    FirePlayerShots();
    MoveStars();
    MovePlayerShip();
    MovePlayerShots();
    MoveEffects();
    UpdateEnemies();
    UpdateEnemyParts();
    MoveEnemyShots();
    UpdateExplosions();
    ShotsHitParts();
    ShotsHitEnemies();
    ShotsHitShip();
    EnemiesHitShip();
    UpdateDyingEnemies();
    UpdateBossTimer();
    UpdateInvulnerability();
    ShieldRestore();
    UpdateShipDeath();
    ContinuePrompt();
}

void RunPlayFrame(uint32_t t0) {
    RunPlayLogic();
    FrameTiming.MathTime = static_cast<int32_t>(timeGetTime() - t0);
    const uint32_t t1 = timeGetTime();
    DrawPlayFrame();
    FrameTiming.DrawTime = static_cast<int32_t>(timeGetTime() - t1);
}

bool FinishPlayFrame(uint32_t t0, bool presented) {
    if (presented) CountFps();
    TitleReturnCheck();
    QuitCheck();
    if (QuitRequested || ReturnToTitle) return false;
    if (!FrameClockHeld) ++FrameCounter;
    FrameTiming.LoopTime = static_cast<int32_t>(timeGetTime() - t0);
    DoEvents();
    return true;
}

bool StepPlayFrame() {
    const uint32_t t0 = timeGetTime();
    RunPlayFrame(t0);
    return FinishPlayFrame(t0);
}

void EndPlay() {
    StopMusic(0);
    if (ReplayMode == kReplayRecording) {
        SaveReplay();
        KeepReplayCopy();
    }
    ReplayMode = kReplayOff;
    RestorePlayerDifficulty();
}

void RestorePlayerDifficulty() {
    if (PlayerDifficulty >= 0) Difficulty = static_cast<int16_t>(PlayerDifficulty);
    PlayerDifficulty = -1;
}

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
