/*
 * Puts a text into a free slot of the 32-entry floating text pool and stamps it with FrameCounter
 * so its age can be measured.
 */
#include "records/floating_texts.h"

#include "records/play_state.h"

Pool<FloatingText, 32> FloatingTexts;

void SpawnFloatingText(const std::string& text, float x, float y, int32_t lifetime, int16_t blink,
                       int32_t spacing, int16_t centred) {
    const int32_t i = FloatingTexts.Acquire();
    // When the pool is full the text is dropped.
    if (i < 0) return;
    FloatingText& t = FloatingTexts[static_cast<size_t>(i)];
    t.InUse = -1;
    t.Text = text;
    t.X = x;
    t.Y = y;
    if (centred) {
        // Example for centring: "ABC" with spacing 16 gives (16*2+24)/2 = 28, so X = x-28. The
        // division is integer, so it rounds down.
        const auto n = static_cast<int32_t>(text.size());
        t.X = x - static_cast<float>((spacing * (n - 1) + 24) / 2);
        t.Y = y - 12;
    }
    t.Blink = blink;
    t.Spacing = spacing;
    t.BornFrame = FrameCounter;
    t.Lifetime = lifetime;
}
