/*
 * Tests two enemy helpers. The first is the angle stepper `TurnToward`, checked against a table of
 * cases. The second is the phase machine. `phase::Enter` stores a phase number, an entry age and a
 * delay in three `Work` slots, and `phase::Run` looks up the phase's row to pick which action to
 * call at a given age. The actions append tagged strings to the shared `calls` log, so each test
 * compares the log's exact order and ages.
 */
#include "enemies/behaviour_kit.h"
#include "enemies/phase_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BehaviourKit, TurnTowardStepsTheShortWayRoundAndWraps) {
    struct Case {
        int32_t angle, target, step, expected;
    };
    // Angles wrap within 0..359. {100, 90, 30} lands on 70, past the target. With {0, 180}, both
    // arcs are equal and the turn goes down to 358.
    const Case cases[] = {
        {350, 10, 4, 354}, // clockwise through 0
        {2, 350, 4, 358},  // anticlockwise through 0
        {358, 20, 4, 2},   // past 359 wraps
        {90, 90, 30, 90},  // already there: no step
        {100, 90, 30, 70}, // a big step may overshoot; the next one turns back
        {0, 180, 2, 358},  // straight behind: the way TurnDirection picks
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::TurnToward(c.angle, c.target, c.step), c.expected)
            << c.angle << " toward " << c.target << " by " << c.step;
}

enum class TestPhase : int32_t { kFirst = 0, kSecond = 1 };

// Shared by every action, so each phase test clears it before driving the machine.
std::vector<std::string> calls;
void FirstSetUp(Enemy&, int32_t age) {
    calls.push_back("first set-up " + std::to_string(age));
}
void FirstRun(Enemy&, int32_t age) {
    calls.push_back("first run " + std::to_string(age));
}
void SecondWaiting(Enemy&, int32_t age) {
    calls.push_back("second waiting " + std::to_string(age));
}
void SecondRun(Enemy&, int32_t age) {
    calls.push_back("second run " + std::to_string(age));
}

// Slot indices for the phase number, entry age and delay, in the order the checks after `Enter`
// read them back.
constexpr phase::Slots kSlots{0, 1, 2};
constexpr phase::Row<TestPhase> kRows[] = {
    {TestPhase::kFirst, FirstSetUp, FirstRun},
    {TestPhase::kSecond, nullptr, SecondRun, SecondWaiting},
};
// Checked at compile time: rows listed in phase-number order pass, and the swapped pair below
// fails.
static_assert(phase::InOrder(kRows));
constexpr phase::Row<TestPhase> kSwapped[] = {
    {TestPhase::kSecond, nullptr, SecondRun},
    {TestPhase::kFirst, FirstSetUp, FirstRun},
};
static_assert(!phase::InOrder(kSwapped));

TEST(PhaseMachine, APhaseWaitsItsDelayThenSetsUpOnceAndRunsEveryFrameAfter) {
    calls.clear();
    Enemy e{};
    phase::Enter(e, kSlots, 10, TestPhase::kFirst, 2);
    EXPECT_EQ(e.Work[0], 0);
    EXPECT_EQ(e.Work[1], 10);
    EXPECT_EQ(e.Work[2], 2);
    // Entered at 10 with delay 2: ages 10 and 11 call nothing because `kFirst` has no waiting
    // action, 12 runs the set-up, and 13 and 14 run.
    for (int32_t age = 10; age <= 14; ++age)
        phase::Run(e, kSlots, age, kRows);
    EXPECT_EQ(calls, (std::vector<std::string>{"first set-up 12", "first run 13", "first run 14"}));

    // A phase with an action for its delay runs it until its set-up frame, which it has none for.
    calls.clear();
    // Entered at 20 with delay 1: 20 calls the waiting action, 21 is the set-up frame and calls
    // nothing, and 22 runs.
    phase::Enter(e, kSlots, 20, TestPhase::kSecond, 1);
    for (int32_t age = 20; age <= 22; ++age)
        phase::Run(e, kSlots, age, kRows);
    EXPECT_EQ(calls, (std::vector<std::string>{"second waiting 20", "second run 22"}));
}

TEST(PhaseMachine, ANumberOutsideTheTableDoesNothing) {
    calls.clear();
    Enemy e{};
    // None of these numbers has a row, whether it is before the table, just past it or far beyond.
    // Running at the entry age and after the delay must log nothing.
    for (const int32_t number : {-1, 2, 99}) {
        e.Work[0] = number;
        e.Work[1] = 0;
        e.Work[2] = 0;
        phase::Run(e, kSlots, 0, kRows);
        phase::Run(e, kSlots, 5, kRows);
    }
    EXPECT_TRUE(calls.empty());
}

} // namespace
