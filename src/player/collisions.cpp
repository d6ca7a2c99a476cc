#include "player/collisions.h"

#include "audio/sound_service.h"
#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/enemy_types.h"
#include "enemies/parts.h"
#include "persist/config.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/effects.h"
#include "records/floating_texts.h"
#include "records/math.h"
#include "records/play_state.h"

namespace {

// Boxes are centred with their half sizes rounded down.
Box CentredBox(float x, float y, int32_t width, int32_t height) {
    const auto hw = static_cast<float>(width / 2);
    const auto hh = static_cast<float>(height / 2);
    return {x - hw, x + hw, y - hh, y + hh};
}

Box ShotBox(const PlayerShot& s) {
    return CentredBox(s.X, s.Y, s.HitWidth, s.HitHeight);
}

void FreePlayerShot(PlayerShot& shot) {
    shot.InUse = 0;
    PlayerShip.LiveShots -= 1;
    SpawnEffect(kEffectShotHit, shot.X, shot.Y, 0, 0);
}

// Takes the shield points of a hit and halves the combo, or lets the EASY guard absorb it with
// a spray of sparks. Returns true when the guard absorbed the hit.
bool ApplyDamage() {
    PlayerShipRecord& s = PlayerShip;
    if (Difficulty != kEasy || !s.EasyGuard) {
        s.Shields -= (Difficulty == kHard && s.Shields > 4) ? 2 : 1;
        HalveCombo();
        return false;
    }
    const int32_t n = RandomInt(16, 24);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t kind = RandomInt(0, 2);
        const int32_t angle = RandomInt(0, 359);
        const float speed = RandomFloat(4, 8);
        const int32_t lifetime = RandomInt(10, 30);
        SpawnExplosion(kind, s.X, s.Y, angle, speed, lifetime);
    }
    s.EasyGuard = 0;
    return true;
}

// After a hit: a ship with shield left gets a clear screen and a spell of invulnerability;
// otherwise it starts dying.
void AfterHit() {
    PlayerShipRecord& s = PlayerShip;
    if (s.Shields > 0) {
        ClearEnemyShots();
        s.InvulnerableSince = FrameCounter;
        s.State = kShipInvulnerable;
        PlaySoundEffect(kSoundShipHit);
    } else {
        s.State = kShipDying;
        s.DyingSince = FrameCounter;
    }
}

} // namespace

void ShotsHitParts() {
    if (EnemyParts.live <= 0) return;
    for (size_t p = 0; p < EnemyParts.items.size(); ++p) {
        EnemyPart& part = EnemyParts[p];
        if (!part.InUse) continue;
        if (PlayerShip.LiveShots <= 0) return;
        const Box partBox = CentredBox(part.X, part.Y, part.HitWidth, part.HitHeight);
        // A part destroyed by one shot stays a target for the rest of this frame's shots.
        for (PlayerShot& shot : PlayerShots.items) {
            if (!shot.InUse || !BoxesOverlap(partBox, ShotBox(shot))) continue;
            FreePlayerShot(shot);
            if (part.HitZone) {
                Enemy& owner = Enemies[static_cast<size_t>(part.Owner)];
                owner.HitPoints -= shot.Damage;
                if (owner.HitPoints <= 0) {
                    owner.State = kEnemyDying;
                    owner.DeathFrame = FrameCounter;
                    AwardOwnerKill(owner.ScoreValue);
                    RemoveAllParts(owner);
                    if (EnemyTypeOf(owner.Type).KillClearsShots) ClearEnemyShots();
                }
            } else {
                part.HitPoints -= shot.Damage;
                if (part.HitPoints <= 0) {
                    RemoveEnemyPart(static_cast<int32_t>(p), -1);
                    AwardKill(part.ScoreValue, part.X, part.Y);
                }
            }
        }
    }
}

void ShotsHitEnemies() {
    if (Enemies.live <= 0) return;
    for (Enemy& e : Enemies.items) {
        if (e.State != kEnemyVulnerable) continue;
        if (PlayerShip.LiveShots <= 0) return;
        const Box enemyBox = CentredBox(e.X, e.Y, e.HitWidth, e.HitHeight);
        // An enemy destroyed by one shot stays a target for the rest of this frame's shots,
        // each of which scores it again.
        for (PlayerShot& shot : PlayerShots.items) {
            if (!shot.InUse || !BoxesOverlap(enemyBox, ShotBox(shot))) continue;
            FreePlayerShot(shot);
            e.HitPoints -= shot.Damage;
            if (e.HitPoints > 0) continue;
            e.State = kEnemyDying;
            e.DeathFrame = FrameCounter;
            AwardKill(e.ScoreValue, e.X, e.Y);
            RemoveAllParts(e);
            if (EnemyTypeOf(e.Type).KillClearsShots) ClearEnemyShots();
        }
    }
}

void ShotsHitShip() {
    PlayerShipRecord& s = PlayerShip;
    if (s.State != kShipNormal || EnemyShots.live <= 0) return;
    const Box grazeBox = CentredBox(s.X, s.Y, s.GrazeWidth, s.GrazeHeight);
    // The pass runs on after a fatal hit: a second bullet on the centre hits again.
    for (int32_t i = 0; i < EnemyShots.reach; ++i) {
        EnemyShot& shot = EnemyShots[static_cast<size_t>(i)];
        if (!shot.InUse) continue;
        const Box box = CentredBox(shot.X, shot.Y, shot.HitWidth, shot.HitHeight);
        if (!MatchLess && PointInBox(s.X, s.Y, box)) {
            EnemyShots.Release(shot);
            SpawnEffect(kEffectBulletGone, shot.X, shot.Y, 0, 0);
            ApplyDamage();
            AfterHit();
        } else if (BoxesOverlap(grazeBox, box)) {
            CountGraze();
            shot.Grazed = -1;
            if (FrameCounter % 3 == 0) {
                const int32_t angle =
                    RoundEven(AngleTo(s.X, s.Y, shot.X, shot.Y)) + RandomInt(-45, 45);
                SpawnExplosion(kSparkGraze, shot.X, shot.Y, angle, 6, 10);
            }
        }
    }
}

void EnemiesHitShip() {
    PlayerShipRecord& s = PlayerShip;
    if (s.State != kShipNormal || Enemies.live <= 0 || MatchLess) return;
    for (const Enemy& e : Enemies.items) {
        if (e.State != kEnemyVulnerable || e.WallBound) continue;
        if (!PointInBox(s.X, s.Y, CentredBox(e.X, e.Y, e.HitWidth, e.HitHeight))) continue;
        // Only the first enemy on the centre counts, and it takes no damage. An absorbed
        // contact leaves the ship open to the same enemy next frame.
        if (!ApplyDamage()) AfterHit();
        return;
    }
}
