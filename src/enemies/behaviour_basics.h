#pragma once
// The part of the behaviours' kit that needs no enemy record: rounding, random draws, aiming at
// the ship, angle wrap and turns, repeated sound and the step for inexact additions. The parts
// and the enemy shots use it too.
#include <cstdint>

#include "audio/sound_service.h"
#include "records/math.h"
#include "records/ship_record.h"

namespace kit {

// R of the rules, in two forms because the behaviours pass it both: R rounds a double as it is,
// RFloat first narrows its argument to float as the small fliers always have, which can move a
// double that lies within a float's step of a half.
inline int32_t R(double v) {
    return RoundEven(v);
}
inline int32_t RFloat(float v) {
    return RoundEven(v);
}

// A random whole number and a random real from the one generator, for int32_t arguments.
inline int32_t Rnd(int32_t a, int32_t b) {
    return RandomInt(static_cast<int16_t>(a), static_cast<int16_t>(b));
}
inline float Rndf(float a, float b) {
    return RandomFloat(a, b);
}

// Direction from (x, y) to the ship's centre, a real in [0, 360), and the same rounded.
inline float Aim(float x, float y) {
    return AngleTo(x, y, PlayerShip.X, PlayerShip.Y);
}
inline int32_t AimWhole(float x, float y) {
    return RoundEven(Aim(x, y));
}

// The way (-1, 0 or 1) to turn from one whole angle toward another.
inline int32_t Turn(int32_t current, int32_t target) {
    return TurnDirection(static_cast<int16_t>(current), static_cast<int16_t>(target));
}

// Wraps a whole angle once into 0..359 from at most one turn outside.
inline int32_t Wrap(int32_t a) {
    if (a >= 360) a -= 360;
    if (a < 0) a += 360;
    return a;
}

// One step of a turn toward a heading: `step` degrees the short way round (none when already
// there), wrapped into 0..359. Homing bullets, turning craft and aiming turrets all turn so.
inline int32_t TurnToward(int32_t angle, int32_t target, int32_t step) {
    return Wrap(angle + step * Turn(angle, target));
}

// Plays a sound effect a number of times over; it lives with the sound operations.
using ::SoundTimes;

// The step for inexact additions; it lives with the math helpers, where the stages use it too.
using ::AddInDouble;

} // namespace kit
