/*
 * Advances every live enemy by one frame. Only slots in the vulnerable or shielded state are
 * touched. One that has left the playfield (when its RemoveOffscreen is nonzero) is freed together
 * with its parts; otherwise its type row's behaviour family picks an update function, which sets
 * velocities and work slots, and the velocity is then added to the position. Rows marked Wall get
 * no velocity step, so whatever moves them happens in their behaviour.
 */
#include "base/shell_flags.h"
#include "enemies/behaviours.h"
#include "enemies/enemy.h"
#include "enemies/enemy_types.h"
#include "enemies/parts.h"
#include "records/stage_state.h"

namespace {

using Behaviour = void (*)(int32_t index, int32_t param);

// Unlisted families, kNone among them, give nullptr, and such an enemy gets no behaviour call this
// frame.
Behaviour Run(EnemyBehaviour family) {
    switch (family) {
    case EnemyBehaviour::kSmallFlier:
        return UpdateSmallFlier;
    case EnemyBehaviour::kWallFamily:
        return UpdateWallFamily;
    case EnemyBehaviour::kMidSizeCraft:
        return UpdateMidSizeCraft;
    case EnemyBehaviour::kStage1Boss:
        return UpdateStage1Boss;
    case EnemyBehaviour::kStage2Boss:
        return UpdateStage2Boss;
    case EnemyBehaviour::kStage3Boss:
        return UpdateStage3Boss;
    case EnemyBehaviour::kFinalBoss:
        return UpdateFinalBoss;
    case EnemyBehaviour::kPhaseEnemy:
        return UpdatePhaseEnemy;
    case EnemyBehaviour::kNone:
        break;
    }
    return nullptr;
}

// The margin is the sprite's own size, and the tests are strict: with Width 32, X = -32 is still
// on screen and X = -33 is off.
bool OffScreen(const Enemy& e) {
    const float w = static_cast<float>(e.Width);
    const float h = static_cast<float>(e.Height);
    return e.X < -w || e.X > PlayfieldWidth + w || e.Y < -h || e.Y > PlayfieldHeight + h;
}

} // namespace

void UpdateEnemies() {
    if (Enemies.live < 1) return;
    for (int32_t i = 0; i < Enemies.kCapacity; ++i) {
        Enemy& e = Enemies[i];
        if (e.State != kEnemyVulnerable && e.State != kEnemyShielded) continue;
        if (e.RemoveOffscreen != 0 && OffScreen(e)) {
            FreeEnemy(e);
            // The slots may be stale (a part long gone, or its slot reused): they are removed all
            // the same.
            for (int32_t slot : e.PartSlots)
                if (slot >= 0) RemoveEnemyPart(slot, 0);
            continue;
        }
        const EnemyTypeRow& row = EnemyTypeOf(e.Type);
        if (Behaviour run = Run(row.Behaviour)) run(i, e.Param);
        if (!row.Wall) {
            e.X += e.VX;
            e.Y += e.VY;
            if (e.WallBound != 0) e.Y += WallScrollSpeed;
        }
    }
}
