#pragma once
// Small helpers shared by the mid-size craft and the early bosses: age, aiming, rounding and the
// part slots they drive.
#include <cstdint>

#include "enemies/enemy.h"
#include "enemies/parts.h"
#include "play/math.h"
#include "play/play_state.h"
#include "player/ship.h"

namespace craft {

inline int32_t Age(const Enemy& e) {
    return FrameCounter - e.SpawnFrame;
}

// Direction from (x, y) to the ship's centre, a real in [0, 360).
inline float Aim(float x, float y) {
    return AngleTo(x, y, PlayerShip.X, PlayerShip.Y);
}

inline int32_t R(double v) {
    return RoundEven(v);
}

inline int32_t Wrap(int32_t a) {
    if (a >= 360) a -= 360;
    if (a < 0) a += 360;
    return a;
}

// Adds a step the way a real constant is added: in double, stored back as a float.
inline void Add(float& v, double step) {
    v = static_cast<float>(static_cast<double>(v) + step);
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

} // namespace craft
