#pragma once
// Helpers shared by the big enemies that run as phase machines (the late bosses and the stage-4
// phase enemies). A phase is a number, the age it was entered at and a delay, kept in three work
// values: the phase's set-up runs on the frame age - start = delay, its run step on every later
// frame, and nothing runs in between.
#include <cmath>
#include <cstdint>

#include "enemies/enemy.h"
#include "play/math.h"
#include "play/play_state.h"
#include "player/ship.h"

namespace phase {

enum class Step { kWait, kSetUp, kRun };

// Work indices of one machine's phase number, start age and delay.
struct Slots {
    int32_t phase;
    int32_t start;
    int32_t delay;
};

inline int32_t Age(const Enemy& e) {
    return FrameCounter - e.SpawnFrame;
}

inline void Enter(Enemy& e, const Slots& s, int32_t age, int32_t phaseNumber, int32_t delay) {
    e.Work[s.phase] = phaseNumber;
    e.Work[s.start] = age;
    e.Work[s.delay] = delay;
}

inline Step StepOf(const Enemy& e, const Slots& s, int32_t age) {
    const int32_t since = age - e.Work[s.start];
    if (since == e.Work[s.delay]) return Step::kSetUp;
    if (since > e.Work[s.delay]) return Step::kRun;
    return Step::kWait;
}

// Random whole number in [a, b) and random real in [a, b), drawn from the one generator.
inline int32_t Rnd(int32_t a, int32_t b) {
    return RandomInt(static_cast<int16_t>(a), static_cast<int16_t>(b));
}
inline float Rndf(float a, float b) {
    return RandomFloat(a, b);
}

// Nearest whole number, halves to even.
inline int32_t R(double v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

// Direction from (px, py) to the ship's centre.
inline float Aim(float px, float py) {
    return AngleTo(px, py, PlayerShip.X, PlayerShip.Y);
}

// One step of wrapping a whole angle back into 0..359.
inline int32_t Wrap(int32_t a) {
    if (a > 359) a -= 360;
    if (a < 0) a += 360;
    return a;
}

// Hit points left as a share of the full strength kept at the first frame.
inline double Strength(const Enemy& e, int32_t fullIndex) {
    return static_cast<double>(e.HitPoints) / e.Work[fullIndex];
}

} // namespace phase
