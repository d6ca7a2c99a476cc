#pragma once
// What makes two entries the same play: not the file's bytes (the game never reads the slots of
// stages it does not play, nor the frames after a stage ended), but what the game played.
#include "kv_board/entry.h"

#include <string>

namespace board {

// The SHA-256 (lower-case hex) of the difficulty, the display mode, the board (whole run or the
// practice of a stage), and of each stage played: its number, its seed and the controls of each
// of its frames that ran (the six bits the game reads of each input byte). `file` is the replay as
// uploaded, `e` what its verification found. Empty when the file is not a whole replay.
std::string PlayIdentity(const std::string& file, const Entry& e);

} // namespace board
