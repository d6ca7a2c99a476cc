#pragma once
// What the command-line tools (kv_replay, kv_board) read from their arguments alike.
#include <cerrno>
#include <cstdlib>

// A whole decimal number from low to high, nothing after it.
inline bool ParseWhole(const char* text, long long low, long long high, long long& value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}
