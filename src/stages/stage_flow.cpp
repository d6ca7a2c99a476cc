/*
 * Draws the stage banners, steps dying enemies through their death sequences and moves the game on
 * to the next stage. ShowStageStart and ShowWarning time their text from StageStartFrame and
 * WarningFrame, which stage rows set. UpdateDyingEnemies picks each dying enemy's sequence from
 * its type row and times it by frames since DeathFrame. A boss death ends by setting StageCleared
 * and StageClearFrame, and a mid-size death may write the mid-boss frame into StageScratch.
 * ShowStageClear counts from StageClearFrame through the bonus tally, then advances Stage and
 * resets the game state.
 */
#include "stages/stage_flow.h"

#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "persist/config.h"
#include "player/score.h"
#include "player/ship.h"
#include "records/effects.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "records/stars.h"
#include "render/text.h"
#include "stages/game_over.h"
#include "stages/reset_state.h"

#include <string>

namespace {

void Text(const std::string& text, float x, float y) {
    DrawBitmapText(text, x, y, 16, 0, 0);
}
void Number(int32_t value, float x, float y, bool rightAligned) {
    // Right alignment goes to DrawNumber as -1 and left alignment as 0.
    DrawNumber(value, x, y, rightAligned ? -1 : 0, 16, 0, 0);
}

bool EvenFrame() {
    return FrameCounter % 2 == 0;
}

// A spark and a fireball at a random point of the enemy's drawn box. The draws are made one by
// one: their order is part of every replay.
void BurningPoint(const Enemy& e, bool wholeSpeed, int32_t effectKind) {
    // For example, an enemy 64 wide at X 300 draws x from 268 to 332.
    const float x =
        RandomFloat(e.X - static_cast<float>(e.Width) / 2, e.X + static_cast<float>(e.Width) / 2);
    const float y =
        RandomFloat(e.Y - static_cast<float>(e.Height) / 2, e.Y + static_cast<float>(e.Height) / 2);
    const int32_t kind = RandomInt(0, 2);
    const int32_t direction = RandomInt(0, 359);
    float speed;
    int32_t lifetime;
    // Only MidSizeDeath asks for whole speeds with short lives. BossDeath and LargeCraftDeath use
    // float speeds with lifetimes of 10 to 30.
    if (wholeSpeed) {
        speed = RandomInt(4, 8);
        lifetime = RandomInt(8, 12);
    } else {
        speed = RandomFloat(4, 8);
        lifetime = RandomInt(10, 30);
    }
    SpawnExplosion(kind, x, y, direction, speed, lifetime);
    SpawnEffect(effectKind, x, y, 0, 0);
}

// Medium blasts use ring kind 1 and 32 to 48 pieces; large blasts use ring kind 2 and 64 to 96.
void Blast(const Enemy& e, int32_t ringKind, int16_t countFrom, int16_t countTo) {
    SpawnEffect(kEffectLargeBlast, e.X, e.Y, 0, 0);
    SpawnEffectRing(ringKind, e.X, e.Y, 10, 16, 8);
    const int32_t kind = RandomInt(0, 2);
    const int32_t count = RandomInt(countFrom, countTo);
    SpawnExplosionBurst(static_cast<float>(kind), e.X, e.Y, count);
    PlaySoundEffect(kSoundBlast);
}
void MediumBlast(const Enemy& e) {
    Blast(e, 1, 32, 48);
}
void LargeBlast(const Enemy& e) {
    Blast(e, 2, 64, 96);
}

void SmallDeath(Enemy& e, const EnemyTypeRow& row) {
    // A small death ends on the first frame it is seen dying: the enemy is freed and all its
    // effects come at once.
    FreeEnemy(e);
    if (row.DeathRing) SpawnEffectRing(kEffectSmallBlast, e.X, e.Y, 7, 8, 3);
    const int32_t kind = RandomInt(0, 2);
    const int32_t count = RandomInt(8, 12);
    SpawnExplosionBurst(static_cast<float>(kind), e.X, e.Y, count);
    SpawnEffect(kEffectBlast, e.X, e.Y, 0, 0);
    PlaySoundEffect(kSoundEnemyDown);
}

void MidSizeDeath(Enemy& e, const EnemyTypeRow& row, int32_t d) {
    // From d 0 to 60 the enemy burns, with a point on each even frame and a sound on every third
    // frame.
    if (d <= 60) {
        if (EvenFrame()) BurningPoint(e, true, 0);
        if (FrameCounter % 3 == 0) PlaySoundEffect(kSoundEnemyDown);
        return;
    }
    // On the first frame past 60 the enemy blasts and is freed, so the lines below run once.
    MediumBlast(e);
    FreeEnemy(e);
    // RunStage4Script subtracts this frame from the current one to time its approach table from
    // here.
    if (row.DeathLetsStageGoOn) StageScratch[kMidBossGoneFrame] = FrameCounter;
}

void BossDeath(Enemy& e, const EnemyTypeRow& row, int32_t d) {
    if (row.DeathSpeedsStars) {
        // Below speed 6 the stars gain 0.1 every third frame, so from 1 they need 50 steps, about
        // 150 frames, to reach 6.
        if (FrameCounter % 3 == 0 && StarSpeed < 6) AddInDouble(StarSpeed, 0.1);
        if (StarSpeed > 0 && !PlayerShip.EngineFlame) PlayerShip.EngineFlame = -1;
    }
    // At d 0 the opening blast, ring and 64-piece burst fire at once, with four blast sounds.
    if (d == 0) {
        SpawnEffect(kEffectLargeBlast, e.X, e.Y, 0, 0);
        SpawnEffectRing(kEffectBlast, e.X, e.Y, 10, 16, 8);
        const int32_t kind = RandomInt(0, 2);
        SpawnExplosionBurst(static_cast<float>(kind), e.X, e.Y, 64);
        for (int i = 0; i < 4; ++i)
            PlaySoundEffect(kSoundBlast);
    }
    if (d <= 80 && FrameCounter % 5 == 0) {
        BurningPoint(e, false, 0);
        PlaySoundEffect(kSoundEnemyDown);
    }
    // From d 81 to 199 the burning points switch to effect kind 1 and come on every even frame.
    if (d > 80 && d < 200) {
        if (EvenFrame()) BurningPoint(e, false, 1);
        if (FrameCounter % 3 == 0) PlaySoundEffect(kSoundEnemyDown);
    }
    // At d 200 the boss is freed and the stage is marked clear. ShowStageClear counts its t from
    // StageClearFrame.
    if (d == 200) {
        LargeBlast(e);
        PlaySoundEffect(kSoundEngineFlame);
        FreeEnemy(e);
        StopMusic(3000);
        StageCleared = -1;
        StageClearFrame = FrameCounter;
    }
}

void LargeCraftDeath(Enemy& e, int32_t d) {
    // Two burning points on every even frame while d is below 100, then a single large blast and
    // free at d 100.
    if (d < 100) {
        if (EvenFrame()) {
            BurningPoint(e, false, 0);
            BurningPoint(e, false, 0);
        }
        if (FrameCounter % 3 == 0) PlaySoundEffect(kSoundEnemyDown);
    }
    if (d == 100) {
        LargeBlast(e);
        FreeEnemy(e);
    }
}

} // namespace

void ShowStageStart() {
    // The banner shows from StageStartFrame up to and including 80 frames after it.
    if (FrameCounter - StageStartFrame > 80) return;
    Text("--- STAGE ", 145, 180);
    Number(Stage, 310, 180, false);
    Text("START ---", 345, 180);
    Text("READY !", 270, 220);
}

void ShowWarning() {
    // The text shows while the absolute frame count modulo 20 is 0 to 9, so within the 80-frame
    // window it blinks 10 frames on, 10 frames off.
    if (FrameCounter - WarningFrame <= 80 && FrameCounter % 20 <= 9)
        Text("----- WARNING !! -----", 145, 180);
}

void UpdateDyingEnemies() {
    // With no live enemies nothing is scanned. Otherwise every slot is checked, since dying
    // enemies can be anywhere in items.
    if (Enemies.live <= 0) return;
    for (Enemy& e : Enemies.items) {
        if (e.State != kEnemyDying) continue;
        const int32_t d = FrameCounter - e.DeathFrame;
        // Wall-bound wrecks keep scrolling with the walls before their sequence runs, so burning
        // points and blasts follow them.
        if (e.WallBound) e.Y += WallScrollSpeed;
        const EnemyTypeRow& row = EnemyTypeOf(e.Type);
        switch (row.Death) {
        case DeathSequence::kSmall:
            SmallDeath(e, row);
            break;
        case DeathSequence::kMidSize:
            MidSizeDeath(e, row, d);
            break;
        case DeathSequence::kBoss:
            BossDeath(e, row, d);
            break;
        case DeathSequence::kLargeCraft:
            LargeCraftDeath(e, d);
            break;
        // An enemy whose type has kNone stays dying and is never freed here.
        case DeathSequence::kNone:
            break;
        }
    }
}

void ShowStageClear() {
    if (GameOver) return;
    const int32_t t = FrameCounter - StageClearFrame;
    const int32_t shields = PlayerShip.Shields;
    // ClearStartFrame is stamped at t 0. The exit test at the end needs both more than 500 frames
    // since then and the music to have stopped.
    if (t == 0) ClearStartFrame = FrameCounter;
    if (t == 100) {
        LoadMusic(kMusicStageClear);
        StartMusic(0, 1500);
    }
    if (t >= 150) {
        Text("--- STAGE ", 145, 60);
        Number(Stage, 310, 60, false);
        Text("CLEAR ---", 345, 60);
    }
    if (t >= 200) Text("STAGE BONUS", 230, 110);
    if (t >= 225) {
        Text("Save Shield's = ", 180, 150);
        Number(shields, 440, 150, false);
    }
    if (t >= 250) {
        Text("Max Combo's = ", 180, 180);
        Number(MaxCombo, 440, 180, true);
    }
    if (t >= 275) {
        Text("Life Restore = ", 180, 210);
        Number(RestoreCount, 440, 210, true);
    }
    if (t >= 300) {
        Text(std::to_string(ShieldBonusRate) + " X " + std::to_string(shields) + " =", 180, 240);
        Number(ShieldBonusRate * shields, 442, 240, true);
    }
    if (t >= 325) {
        // For example, MaxCombo 20 shows "20 X 100 =" and 2000, and RestoreCount 1 shows 5000 on
        // the next line.
        Text(std::to_string(MaxCombo) + " X 100 =", 180, 270);
        Number(MaxCombo * 100, 442, 270, true);
    }
    if (t >= 350) {
        Text(std::to_string(RestoreCount) + " X 5000 =", 180, 300);
        Number(RestoreCount * 5000, 442, 300, true);
    }
    if (t == 375) {
        // The bonus is paid once, at t 375, after every tally line has appeared.
        PayStageBonus();
        // A run that clears the last stage is ranked here too: it never reaches game over.
        if (ReplayMode != kReplayPlayback && (PracticeMode || Stage == 4))
            RankingPosition = InsertHighScore(Score, Difficulty);
    }
    // The ranking lines show only when RankingPosition is 0 or more. The position is shown plus
    // one and blinks 20 frames on, 20 frames off.
    if (t > 375 && RankingPosition >= 0 && FrameCounter % 40 < 20) {
        Text("Your Score is Ranking In !!", 100, 350);
        Text("Ranking No. ", 200, 380);
        Number(RankingPosition + 1, 400, 380, false);
        Text("Check HighScore !!", 167, 410);
    }
    if (FrameCounter - ClearStartFrame > 500 && !IsMusicPlaying()) {
        // Stage and ShieldBonusRate change before ResetGameState runs, and FrameCounter is written
        // after it.
        Stage += 1;
        ShieldBonusRate += ShieldBonusRateStep();
        ResetGameState();
        FrameCounter = -1;
        // Practice play returns to the title after any single stage. A normal run returns once
        // Stage reaches 5, after clearing stage 4.
        if (PracticeMode) ReturnToTitle = -1;
        if (Stage == 5) ReturnToTitle = -1;
    }
}
