#pragma once
// Bitmap text and numbers, and the pictures of the timed texts floating over the playfield.
#include "records/floating_texts.h"

#include <cstdint>
#include <string>

void DrawBitmapText(const std::string& text, float x, float y, float spacing, int16_t rightAligned,
                    int16_t centred);
void DrawNumber(int32_t value, float x, float y, int16_t rightAligned, float spacing, int16_t large,
                int16_t centred);
// A text whose time is up is freed as the pass meets it: the game defines it so.
void DrawFloatingTexts();
