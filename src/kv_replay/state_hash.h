#pragma once
// A hash of the play state: the frame clock, stage, score, the ship, every pool and the random
// generator. Two plays that agree on it frame by frame play the same game.
#include <cstdint>

uint64_t PlayStateHash();
