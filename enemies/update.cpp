/*
 * Moves each enemy slot that is vulnerable or shielded once per frame. Those flagged for removal
 * and off screen are freed along with their parts; the rest run the behaviour their type maps to,
 * then drift by their velocity. A fixed table of inclusive type ranges picks the behaviour. Types
 * 900 and up are not moved here, and wall-bound enemies also sink with the wall scroll.
 */
#include "base/shell_flags.h"
#include "enemies/behaviours.h"
#include "enemies/enemy.h"
#include "enemies/parts.h"
#include "play/stage_state.h"

namespace {

using Behaviour = void (*)(int32_t index, int32_t param);

struct DispatchRow {
    int32_t first, last; // types, inclusive
    Behaviour run;
};

// Types not listed have no behaviour and keep their velocity: 12, 18, 19, 50, 55, 105, 150, 204,
// 206, 300, 301, 400 and every type without a row.
constexpr DispatchRow kDispatch[] = {
    {0, 11, UpdateSmallFlier},      {13, 17, UpdateSmallFlier},     {99, 99, UpdateSmallFlier},
    {51, 54, UpdateWallFamily},     {56, 57, UpdateWallFamily},     {114, 114, UpdateWallFamily},
    {151, 153, UpdateWallFamily},   {900, 999, UpdateWallFamily},   {100, 104, UpdateMidSizeCraft},
    {110, 113, UpdateMidSizeCraft}, {115, 117, UpdateMidSizeCraft}, {401, 401, UpdateMidSizeCraft},
    {200, 200, UpdateBoss200},      {201, 201, UpdateBoss201},      {202, 202, UpdateBoss202},
    {203, 203, UpdateBoss203},      {149, 149, UpdatePhaseEnemy},   {205, 205, UpdatePhaseEnemy},
};

// Linear scan where the first matching row wins; type 152, for example, falls in 151..153 and gets
// UpdateWallFamily.
Behaviour BehaviourOf(int32_t type) {
    for (const DispatchRow& row : kDispatch)
        if (type >= row.first && type <= row.last) return row.run;
    return nullptr;
}

bool OffScreen(const Enemy& e) {
    const float w = static_cast<float>(e.Width);
    const float h = static_cast<float>(e.Height);
    // Off screen means a full width or height past the playfield: with Width 16, X of -17 counts
    // but -16 does not.
    return e.X < -w || e.X > PlayfieldWidth + w || e.Y < -h || e.Y > PlayfieldHeight + h;
}

} // namespace

void UpdateEnemies() {
    if (Enemies.live < 1) return;
    for (int32_t i = 0; i < Enemies.kCapacity; ++i) {
        Enemy& e = Enemies[i];
        if (e.State != kEnemyVulnerable && e.State != kEnemyShielded) continue;
        if (e.RemoveOffscreen != 0 && OffScreen(e)) {
            e.InUse = 0;
            e.State = kEnemyFree;
            // Keeps the live count equal to the slots in use, which the early return above relies
            // on.
            --Enemies.live;
            // The slots may be stale (a part long gone, or its slot reused): they are removed all
            // the same.
            for (int32_t slot : e.PartSlots)
                if (slot >= 0) RemoveEnemyPart(slot, 0);
            continue;
        }
        // The behaviour runs before the velocity step, so a velocity it sets moves the enemy this
        // same frame.
        if (Behaviour run = BehaviourOf(e.Type)) run(i, e.Param);
        if (e.Type < 900) {
            e.X += e.VX;
            e.Y += e.VY;
            if (e.WallBound != 0) e.Y += WallScrollSpeed;
        }
    }
}
