#pragma once
// Helpers shared by the big enemies that run as phase machines (the late bosses and the stage-4
// phase enemies). A phase is a named number, the age it was entered at and a delay, kept in three
// work values: the phase's set-up runs on the frame age - start = delay, its run step on every
// later frame, and nothing runs in between. Each machine lists its phases in a table of rows, one
// a phase, in the order of their numbers.
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

template <class Phase>
concept PhaseName = std::is_enum_v<Phase>;

template <PhaseName Phase>
inline void Enter(Enemy& e, const Slots& s, int32_t age, Phase next, int32_t delay) {
    e.Work[s.phase] = static_cast<int32_t>(next);
    e.Work[s.start] = age;
    e.Work[s.delay] = delay;
}

inline Step StepOf(const Enemy& e, const Slots& s, int32_t age) {
    const int32_t since = age - e.Work[s.start];
    if (since == e.Work[s.delay]) return Step::kSetUp;
    if (since > e.Work[s.delay]) return Step::kRun;
    return Step::kWait;
}

using Action = void (*)(Enemy& e, int32_t age);

// What one phase does: on its set-up frame, on every frame after it, and (for the rare phase that
// watches something from its entry on) on the frames of its delay. An empty action does nothing.
template <PhaseName Phase> struct Row {
    Phase phase;
    Action setUp = nullptr;
    Action run = nullptr;
    Action waiting = nullptr;
};

// True when the table holds its phases in the order of their numbers, each once from 0.
template <PhaseName Phase, std::size_t N> constexpr bool InOrder(const Row<Phase> (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].phase) != i) return false;
    return true;
}

// Runs what the current phase does this frame; a phase number outside the table does nothing.
template <PhaseName Phase, std::size_t N>
void Run(Enemy& e, const Slots& s, int32_t age, const Row<Phase> (&rows)[N]) {
    const int32_t n = e.Work[s.phase];
    if (n < 0 || n >= static_cast<int32_t>(N)) return;
    const Row<Phase>& row = rows[n];
    Action action = nullptr;
    switch (StepOf(e, s, age)) {
    case Step::kSetUp:
        action = row.setUp;
        break;
    case Step::kRun:
        action = row.run;
        break;
    case Step::kWait:
        action = row.waiting;
        break;
    }
    if (action) action(e, age);
}

// Hit points left as a share of the full strength kept at the first frame.
inline double Strength(const Enemy& e, int32_t fullIndex) {
    return static_cast<double>(e.HitPoints) / e.Work[fullIndex];
}

} // namespace phase
