#pragma once
// Helpers shared by the big enemies that run as phase machines (the late bosses and the stage-4
// phase enemies). A phase is a number, the age it was entered at and a delay, kept in three work
// values: the phase's set-up runs on the frame age - start = delay, its run step on every later
// frame, and nothing runs in between.
#include <cstdint>

#include "enemies/behaviour_kit.h"
#include "enemies/enemy.h"

namespace phase {

enum class Step { kWait, kSetUp, kRun };

// Work indices of one machine's phase number, start age and delay.
struct Slots {
    int32_t phase;
    int32_t start;
    int32_t delay;
};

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

// Hit points left as a share of the full strength kept at the first frame.
inline double Strength(const Enemy& e, int32_t fullIndex) {
    return static_cast<double>(e.HitPoints) / e.Work[fullIndex];
}

} // namespace phase
