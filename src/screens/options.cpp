/*
 * The options screen: difficulty, sound effects and music, one row each under a cursor, changed in
 * place in the settings' globals every frame; X or a quit leaves it, and both go back to the
 * title.
 */
#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "persist/config.h"
#include "platform/system.h"
#include "render/blit.h"
#include "render/sheets.h"
#include "render/text.h"
#include "screens/menu.h"
#include "screens/screens.h"

namespace {
// On/off flags here are 0 for off and -1 for on; any nonzero value counts as on and comes back as
// 0.
int16_t Toggled(int16_t value) {
    return value ? 0 : -1;
}
// The index of the off/on cell: 0 for off, 1 for on.
int32_t OnOffCell(int16_t value) {
    return value ? 1 : 0;
}
} // namespace

int32_t OptionsScreen() {
    EnterMenuScreen();
    int32_t cursor = 0;
    for (;;) {
        const uint32_t t0 = BeginMenuFrame();
        BlitCell(220, 40, kSheetTitle, cell::kMenuOptions);
        DrawBitmapText("Up & Down Key to Change Item", 90, 130, 16, 0, 0);
        DrawBitmapText("Left & Right Key to Change Value", 58, 160, 16, 0, 0);
        BlitCell(120, 230, kSheetTitle, cell::kOptionDifficulty);
        BlitCell(118, 280, kSheetTitle, cell::kOptionSound);
        BlitCell(120, 330, kSheetTitle, cell::kOptionMusic);
        DrawBitmapText("Push X Key to Return", 150, 415, 16, 0, 0);
        BlitCellAt(420, 232, kSheetTitle, cell::kDifficultyValue, Difficulty);
        BlitCellAt(420, 282, kSheetTitle, cell::kOffOn, OnOffCell(SoundEffectsOn));
        BlitCellAt(420, 332, kSheetTitle, cell::kOffOn, OnOffCell(MusicOn));
        BlitCell(60, 220 + 49 * cursor, kSheetTitle, cell::kCursor);

        if (MenuUp() && cursor > 0) --cursor;
        if (MenuDown() && cursor < 2) ++cursor;
        if (MenuLeft()) {
            // Difficulty stops at kEasy and kHard rather than wrapping round, while left and right
            // both just flip the two on/off rows.
            if (cursor == 0 && Difficulty > kEasy) --Difficulty;
            if (cursor == 1) SoundEffectsOn = Toggled(SoundEffectsOn);
            if (cursor == 2) MusicOn = Toggled(MusicOn);
        }
        if (MenuRight()) {
            if (cursor == 0 && Difficulty < kHard) ++Difficulty;
            if (cursor == 1) SoundEffectsOn = Toggled(SoundEffectsOn);
            if (cursor == 2) MusicOn = Toggled(MusicOn);
        }
        EndFrame();
        if (MenuBack()) break;
        QuitCheck();
        if (QuitRequested) break;
        FinishMenuFrame(t0);
    }
    // Music turned off here is stopped on the way out; this screen starts nothing when it is
    // turned on.
    if (!MusicOn) StopMusic(0);
    return kScreenTitle;
}
