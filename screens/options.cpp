/*
 * Runs the options menu, drawing the three setting rows with their current values and a cursor
 * each frame. Up and down move the cursor; left and right change the chosen setting. Difficulty
 * steps within 0..2 and stops at its ends, while sound effects and music flip between their two
 * values whichever side is pressed. The loop ends on the back button or a quit request, and music
 * that was switched off is stopped before the title screen is returned.
 */
#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/system.h"
#include "persist/config.h"
#include "render/blit.h"
#include "render/sheets.h"
#include "render/text.h"
#include "screens/menu.h"
#include "screens/screens.h"

namespace {
// Flags hold -1 for set and 0 for clear, so any non-zero value becomes 0 and zero becomes -1.
int16_t Toggled(int16_t value) {
    return value ? 0 : -1;
}
// The sheet x-offset of the value picture on row y 381: 416 for a set flag, 320 for a clear one.
int32_t OnOffCell(int16_t value) {
    return value ? 416 : 320;
}
} // namespace

int32_t OptionsScreen() {
    EnterMenuScreen();
    int32_t cursor = 0;
    for (;;) {
        const uint32_t t0 = BeginMenuFrame();
        Blit(220, 40, 320, 48, kSheetTitle, 0, 208);
        DrawBitmapText("Up & Down Key to Change Item", 90, 130, 16, 0, 0);
        DrawBitmapText("Left & Right Key to Change Value", 58, 160, 16, 0, 0);
        Blit(120, 230, 320, 32, kSheetTitle, 0, 349);
        Blit(118, 280, 320, 32, kSheetTitle, 320, 349);
        Blit(120, 330, 320, 32, kSheetTitle, 0, 381);
        DrawBitmapText("Push X Key to Return", 150, 415, 16, 0, 0);
        // Each difficulty picture is 192 pixels wide, so difficulty 2 reads from x 384.
        Blit(420, 232, 192, 32, kSheetTitle, 192 * Difficulty, 414);
        Blit(420, 282, 96, 32, kSheetTitle, OnOffCell(SoundEffectsOn), 381);
        Blit(420, 332, 96, 32, kSheetTitle, OnOffCell(MusicOn), 381);
        // The cursor moves down 49 pixels per row: row 2 is drawn at y 318.
        Blit(60, 220 + 49 * cursor, 48, 48, kSheetTitle, 480, 208);

        if (MenuUp() && cursor > 0) --cursor;
        if (MenuDown() && cursor < 2) ++cursor;
        if (MenuLeft()) {
            if (cursor == 0 && Difficulty > 0) --Difficulty;
            if (cursor == 1) SoundEffectsOn = Toggled(SoundEffectsOn);
            if (cursor == 2) MusicOn = Toggled(MusicOn);
        }
        if (MenuRight()) {
            if (cursor == 0 && Difficulty < 2) ++Difficulty;
            if (cursor == 1) SoundEffectsOn = Toggled(SoundEffectsOn);
            if (cursor == 2) MusicOn = Toggled(MusicOn);
        }
        EndFrame();
        if (MenuBack()) break;
        QuitCheck();
        if (QuitRequested) break;
        FinishMenuFrame(t0);
    }
    if (!MusicOn) StopMusic(0);
    return kScreenTitle;
}
