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

// What a new floating text shows, where and for how long.
struct FloatingTextSpawn {
    std::string Text;
    float X = 0, Y = 0;
    int32_t Lifetime = 0; // frames after the one it is made in
    int16_t Blink = 0;    // boolean: shown only on the first half of every 20 frames
    int32_t Spacing = 0;  // pixels from one letter to the next
    int16_t Centred = 0;  // boolean: (X, Y) is the middle of the text, not its top left
};
// Takes the lowest free slot; on a full pool nothing happens.
void SpawnFloatingText(const FloatingTextSpawn& spawn);
