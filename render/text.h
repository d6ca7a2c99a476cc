#pragma once
// Bitmap text and numbers, and the pool of timed texts floating over the playfield.
#include "base/pool.h"

#include <cstdint>
#include <string>

constexpr int32_t kFontSheet = 2;
constexpr int32_t kDigitSheet = 3;

struct FloatingText {
    int16_t Active = 0;
    std::string Text; // "_dg" stands for the warning picture
    float X = 0, Y = 0;
    int16_t Blink = 0;
    int32_t Spacing = 0;
    int32_t BornFrame = 0;
    int32_t Lifetime = 0;
};
extern Pool<FloatingText, 32> FloatingTexts;

void DrawBitmapText(const std::string& text, float x, float y, float spacing, int16_t rightAligned,
                    int16_t centred);
void DrawNumber(int32_t value, float x, float y, int16_t rightAligned, float spacing, int16_t large,
                int16_t centred);
void SpawnFloatingText(const std::string& text, float x, float y, int32_t lifetime, int16_t blink,
                       int32_t spacing, int16_t centred);
void DrawFloatingTexts();
