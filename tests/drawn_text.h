#pragma once
// Reads back what the bitmap text and the small digits put on a line of a frame, from the blits
// of the headless draw log.
#include "platform/headless/headless.h"
#include "render/sheets.h"
#include "render/text.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The characters drawn with their top at y, in the order they were drawn (spaces included).
inline std::string TextOnLine(const std::vector<headless::DrawCall>& frame, int32_t y) {
    std::string s;
    for (const auto& c : frame)
        if (c.kind == headless::DrawCall::Blit && c.src == kSheetFont && c.y == y && c.w == 24)
            s += static_cast<char>(32 + c.sx / 24 + 10 * (c.sy / 24));
    return s;
}

// The small digits drawn with their top at y, read from left to right.
inline std::string DigitsOnLine(const std::vector<headless::DrawCall>& frame, int32_t y) {
    std::vector<std::pair<int32_t, char>> digits;
    for (const auto& c : frame)
        if (c.kind == headless::DrawCall::Blit && c.src == kSheetNumber && c.y == y)
            digits.emplace_back(c.x, static_cast<char>('0' + c.sx / 24));
    std::sort(digits.begin(), digits.end());
    std::string s;
    for (const auto& d : digits)
        s += d.second;
    return s;
}

// Where the first glyph of `line` lies on y (the leftmost x), or -1.
inline int32_t TextStart(const std::vector<headless::DrawCall>& frame, int32_t y) {
    int32_t x = -1;
    for (const auto& c : frame)
        if (c.kind == headless::DrawCall::Blit && c.src == kSheetFont && c.y == y)
            x = x < 0 ? c.x : std::min(x, c.x);
    return x;
}
