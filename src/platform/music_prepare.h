#pragma once
// A hint to the sound library beside the MT routines: the piece at `path` is likely to be started
// next, so whatever makes its start quicker or cheaper is done for it now, in the background (the
// SDL library's music cache renders it before the other pieces it lacks). Nothing the game can
// observe changes; a library with nothing to prepare ignores it.
#include <string>

void MTPrepare(const std::string& path);
