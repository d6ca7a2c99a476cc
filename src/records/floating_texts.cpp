/*
 * Places a timed text in the shared pool, turning a centred position into a top-left one and
 * stamping its birth frame.
 */
#include "records/floating_texts.h"

#include "records/play_state.h"

Pool<FloatingText, 32> FloatingTexts;

void SpawnFloatingText(const FloatingTextSpawn& spawn) {
    const int32_t i = FloatingTexts.Acquire();
    if (i < 0) return;
    FloatingText& t = FloatingTexts[static_cast<size_t>(i)];
    t.InUse = -1;
    t.Text = spawn.Text;
    t.X = spawn.X;
    t.Y = spawn.Y;
    if (spawn.Centred) {
        const auto n = static_cast<int32_t>(spawn.Text.size());
        // The last letter counts as 24 pixels wide. Five letters at spacing 20 span 20 * 4 + 24 =
        // 104, so X moves left by 52 and Y moves up by 12.
        t.X = spawn.X - static_cast<float>((spawn.Spacing * (n - 1) + 24) / 2);
        t.Y = spawn.Y - 12;
    }
    t.Blink = spawn.Blink;
    t.Spacing = spawn.Spacing;
    t.BornFrame = FrameCounter;
    t.Lifetime = spawn.Lifetime;
}
