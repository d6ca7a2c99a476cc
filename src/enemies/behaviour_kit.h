#pragma once
// The helpers every enemy behaviour shares: age, rounding, random draws, aiming at the ship,
// angle wrap, the part slots an owner drives and the step for inexact additions.
#include <cstdint>

#include "enemies/behaviour_basics.h"
#include "enemies/enemy_pool.h"
#include "enemies/parts.h"
#include "records/play_state.h"

namespace kit {

// The enemy's slot in the pool, for the behaviours that are handed the record.
inline int32_t IndexOf(const Enemy& e) {
    return static_cast<int32_t>(&e - Enemies.items.data());
}

// Frames since the enemy spawned.
inline int32_t Age(const Enemy& e) {
    return FrameCounter - e.SpawnFrame;
}

// Starts the held part in one of the owner's slots. A slot left empty by a full part pool
// holds -1 and is skipped.
inline void ActivateSlot(const Enemy& e, int32_t slot) {
    const int32_t part = e.PartSlots[static_cast<size_t>(slot)];
    if (part >= 0) ActivatePart(part);
}

// The part record in one of the owner's slots, or nullptr for an empty slot. The record may no
// longer be in use: owners move their parts through the slots either way.
inline EnemyPart* SlotPart(const Enemy& e, int32_t slot) {
    const int32_t part = e.PartSlots[static_cast<size_t>(slot)];
    return part >= 0 ? &EnemyParts[static_cast<size_t>(part)] : nullptr;
}

} // namespace kit
