#pragma once
// The pool of timed texts floating over the playfield; render/text draws them.
#include "base/pool.h"

#include <cstdint>
#include <string>

struct FloatingText {
    int16_t InUse = 0;
    std::string Text; // kDangerSignText stands for the danger sign's picture
    float X = 0, Y = 0;
    int16_t Blink = 0;
    int32_t Spacing = 0;
    int32_t BornFrame = 0;
    int32_t Lifetime = 0;
};
extern Pool<FloatingText, 32> FloatingTexts;

// The text of a floating text that shows the danger sign instead of letters.
inline constexpr const char* kDangerSignText = "_dg";

void SpawnFloatingText(const std::string& text, float x, float y, int32_t lifetime, int16_t blink,
                       int32_t spacing, int16_t centred);
