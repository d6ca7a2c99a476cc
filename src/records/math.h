#pragma once
// Random numbers and the small geometry every moving thing uses. Angles are degrees: 0 right,
// 90 down, 180 left, 270 up.
#include <cstdint>

struct Box {
    float Left, Right, Top, Bottom;
};

// One generator for the whole game, values uniform in [0, 1) as 32-bit floats. The algorithm
// (splitmix64 over a seeded 64-bit counter) is fixed: replays depend on it.
float RandomNext();
void SeedRandom(int32_t seed);
void SeedRandomFromClock();
uint64_t RandomStateForTest();
// The generator's whole state, kept and put back by a rewind that re-plays a stage of a flight
// whose stages were never seeded (one not recorded).
uint64_t RandomState();
void RestoreRandomState(uint64_t state);

// Rounds to the nearest whole number, halves to even (R of the game's rules). Inline and without
// the library call, as every sprite of every frame is placed with it: adding and taking away
// 1.5 * 2^52 leaves a double in a binade whose step is 1, so the hardware's rounding to nearest,
// halves to even, does the work exactly for every |value| < 2^51, as std::nearbyint would.
inline int32_t RoundEven(double value) {
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52, even
    return static_cast<int32_t>((value + kShift) - kShift);
}

// Adds a step the way the game adds a real constant: in double, stored back as a float. For a step
// that is not exact in binary (0.1, 0.2, 0.05) this can differ from adding it as a float.
inline void AddInDouble(float& v, double step) {
    v = static_cast<float>(static_cast<double>(v) + step);
}

float RandomFloat(float a, float b);
int16_t RandomInt(int16_t a, int16_t b);
float AngleTo(float x1, float y1, float x2, float y2);
struct Offset {
    float dx, dy;
};
Offset PolarOffset(int32_t angle, float length);
float Distance(float x1, float y1, float x2, float y2);
int16_t TurnDirection(int16_t current, int16_t target);
bool PointInBox(float x, float y, const Box& box);
bool BoxesOverlap(const Box& p, const Box& q);
