/*
 * Runs the title menu: title music is started if none is playing, then each frame draws the title
 * picture, four menu entries and a cursor on both sides of the chosen row. Up and down move within
 * the four rows, and confirm or a quit request ends the loop. The cursor row picks the next
 * screen: starting and quitting stop the music first, while ranking and options leave it playing.
 */
#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/system.h"
#include "render/blit.h"
#include "render/sheets.h"
#include "render/text.h"
#include "screens/menu.h"
#include "screens/screens.h"

const char* const kTitleNotice = "(C) 2026 KORVANTH DEVELOPMENT TEAM";

namespace {

struct MenuEntry {
    // The picture's place on the title sheet (sx, sy, width w) and where it is drawn (dx, dy);
    // every entry is 48 pixels tall.
    int32_t sx, sy, w, dx, dy;
};
constexpr MenuEntry kEntries[4] = {
    {0, 160, 320, 150, 230},   // start
    {320, 160, 320, 153, 280}, // ranking
    {0, 208, 320, 207, 330},   // options
    {320, 208, 160, 240, 380}, // quit
};

} // namespace

int32_t TitleScreen() {
    EnterMenuScreen();
    if (!IsMusicPlaying()) {
        LoadMusic(0);
        StartMusic(-1, 250);
    }
    int32_t cursor = 0;
    for (;;) {
        const uint32_t t0 = BeginMenuFrame();
        Blit(0, 0, 640, 160, kSheetTitle, 0, 0);
        DrawBitmapText("Push Z key to Enter", 153, 190, 16, 0, 0);
        for (const MenuEntry& e : kEntries)
            Blit(e.dx, e.dy, e.w, 48, kSheetTitle, e.sx, e.sy);
        DrawBitmapText(kTitleNotice, 55, 440, 16, 0, 0);
        // Both cursor pictures move down 48 pixels per row, matching the rows of kEntries: row 3
        // is at y 374.
        Blit(90, 230 + 48 * cursor, 48, 48, kSheetTitle, 480, 208);
        Blit(485, 230 + 48 * cursor, 48, 48, kSheetTitle, 480, 208);
        EndFrame();

        if (MenuUp() && cursor > 0) --cursor;
        if (MenuDown() && cursor < 3) ++cursor;
        if (MenuConfirm()) break;
        QuitCheck();
        if (QuitRequested) break;
        FinishMenuFrame(t0);
    }
    switch (cursor) {
    case 0:
        StopMusic(0);
        return kScreenLaunchPad;
    case 1:
        return kScreenRanking;
    case 2:
        return kScreenOptions;
    default:
        StopMusic(0);
        return kScreenQuit;
    }
}
