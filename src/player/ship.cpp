/*
 * Runs the player's ship each frame. MovePlayerShip steers and banks it from InputState and keeps
 * it on the playfield. UpdateInvulnerability ends the invulnerable spell after 100 frames.
 * UpdateShipDeath plays 60 frames of blasts, then marks the ship destroyed and resets the life's
 * scoring. PlaceShipAtStart copies the start values of a freshly built PlayerShipRecord for a
 * continue.
 */
#include "player/ship.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "player/score.h"
#include "records/effects.h"
#include "records/input_state.h"
#include "records/math.h"
#include "records/play_state.h"

void MovePlayerShip() {
    PlayerShipRecord& s = PlayerShip;
    // Any state ordered below kShipNormal leaves the ship unmoved, with its bank frame held at 3.
    if (s.State < kShipNormal) {
        s.BankFrame = 3;
        return;
    }
    if (InputState.Up) s.Y -= s.SpeedY;
    if (InputState.Down) s.Y += s.SpeedY;
    if (InputState.Left || InputState.Right) {
        // Both held: the moves cancel but the bank steps down and up, so full left bank
        // creeps back to 1.
        if (InputState.Left) {
            s.X -= s.SpeedX;
            if (s.BankFrame > 0) s.BankFrame -= 1;
        }
        if (InputState.Right) {
            s.X += s.SpeedX;
            if (s.BankFrame < 6) s.BankFrame += 1;
        }
    } else if (s.BankFrame > 3) {
        s.BankFrame -= 1;
    } else if (s.BankFrame < 3) {
        s.BankFrame += 1;
    }
    // The launch pad's take-off flies the ship in from below and out at the top.
    if (Stage <= 0) return;
    // Half sizes are rounded down by integer division, as in the collision boxes: a 33-wide ship
    // gets 16.
    const auto halfW = static_cast<float>(s.Width / 2);
    const auto halfH = static_cast<float>(s.Height / 2);
    if (s.X < halfW) s.X = halfW;
    if (s.X > PlayfieldWidth - halfW) s.X = PlayfieldWidth - halfW;
    if (s.Y < halfH) s.Y = halfH;
    if (s.Y > PlayfieldHeight - halfH) s.Y = PlayfieldHeight - halfH;
}

void UpdateInvulnerability() {
    // The comparison is strict, so with InvulnerableSince at frame 1000 the ship turns normal on
    // frame 1101.
    if (PlayerShip.State == kShipInvulnerable && FrameCounter - PlayerShip.InvulnerableSince > 100)
        PlayerShip.State = kShipNormal;
}

void UpdateShipDeath() {
    PlayerShipRecord& s = PlayerShip;
    if (s.State != kShipDying) return;
    const int32_t t = FrameCounter - s.DyingSince;
    const auto halfW = static_cast<float>(s.Width / 2);
    const auto halfH = static_cast<float>(s.Height / 2);
    // During frames 0 to 59 of dying, each even frame adds a spark and a small blast at a random
    // point inside the ship's box, and every third frame plays a sound.
    if (t < 60) {
        if (FrameCounter % 2 == 0) {
            const float x = RandomFloat(s.X - halfW, s.X + halfW);
            const float y = RandomFloat(s.Y - halfH, s.Y + halfH);
            const int32_t kind = RandomInt(0, 2);
            const int32_t angle = RandomInt(0, 359);
            const float speed = RandomFloat(4, 8);
            const int32_t lifetime = RandomInt(10, 39);
            SpawnExplosion(kind, x, y, angle, speed, lifetime);
            SpawnEffect(kEffectSmallBlast, x, y, 0, 0);
        }
        if (FrameCounter % 3 == 0) PlaySoundEffect(kSoundEnemyDown);
    } else if (t == 60) {
        SpawnEffect(kEffectLargeBlast, s.X, s.Y, 0, 0);
        const int32_t kind = RandomInt(0, 2);
        const int32_t count = RandomInt(24, 48);
        SpawnExplosionBurst(static_cast<float>(kind), s.X, s.Y, count);
        PlaySoundEffect(kSoundBlast);
        s.State = kShipDestroyed;
        s.Present = 0;
        s.DestroyedSince = FrameCounter;
        ResetScoringOnDestruction();
    }
}

void PlaceShipAtStart() {
    const PlayerShipRecord start;
    PlayerShip.Present = start.Present;
    PlayerShip.State = start.State;
    PlayerShip.Shields = start.Shields;
    PlayerShip.X = start.X;
    PlayerShip.Y = start.Y;
    PlayerShip.Width = start.Width;
    PlayerShip.Height = start.Height;
    PlayerShip.SpeedX = start.SpeedX;
    PlayerShip.SpeedY = start.SpeedY;
    PlayerShip.BankFrame = start.BankFrame;
    // Takes the current frame instead of the default, so any invulnerable spell is timed from this
    // continue.
    PlayerShip.InvulnerableSince = FrameCounter;
    PlayerShip.DyingSince = start.DyingSince;
    PlayerShip.DestroyedSince = start.DestroyedSince;
}
