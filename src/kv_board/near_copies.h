#pragma once
// What a play is, and when one is a copy of another. A play is what the game did: the state
// after every frame (the trail of state hashes), so an input the game ignored changes nothing.
// A near copy plays the same stage seeds with inputs that differ in only a small share of the
// frames: an independent run on the same seeds differs in most of them.
#include "kv_board/entry.h"

#include <cstdint>
#include <string>

namespace board {

// The SHA-256 (lower-case hex) of the difficulty, the board (whole run or the practice of a
// stage), and of each stage played its number, seed and frames, and of `trail`: the digest of the
// state hashes after every frame the play ran. The display mode is not part of the play. Empty
// when the file is not a whole replay.
std::string TrailIdentity(const std::string& file, const Entry& e, const std::string& trail);

// The plays a near copy is looked for among: the same difficulty and first stage played from the
// same seed, as "D;STAGE:SEED". Empty when the file is not a whole replay.
std::string SeedKey(const std::string& file, const Entry& e);

// The share (0 to 1) of the frames `e` played whose six controls differ from those `otherFile`
// holds for the same frame of the same stage (past the end of its own play too): the frames of a
// stage that `otherFile` holds from another seed all count as differing.
double DifferingShare(const std::string& file, const Entry& e, const std::string& otherFile);

} // namespace board
