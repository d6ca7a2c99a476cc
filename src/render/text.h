#pragma once
// Bitmap text and numbers, and the pictures of the timed texts floating over the playfield.
#include "records/floating_texts.h"

#include <cstdint>
#include <string>

// `opacity` as Blit's: 0 draws the glyphs as they are, 1..255 see-through.
void DrawBitmapText(const std::string& text, float x, float y, float spacing, int16_t rightAligned,
                    int16_t centred, int32_t opacity = 0);
void DrawNumber(int32_t value, float x, float y, int16_t rightAligned, float spacing, int16_t large,
                int16_t centred, int32_t opacity = 0);
// A text whose time is up is freed as the pass meets it: the game defines it so. The newest text
// is drawn whole and the older ones see-through, fading as they age, so that where pop-ups pile
// up the newest reads over the rest; over the score and the panels every one is faint.
void DrawFloatingTexts();
// How see-through a floating text is drawn (Blit's opacity), given the newest one's.
int32_t FloatingTextOpacity(const FloatingText& t, const FloatingText* newest);
