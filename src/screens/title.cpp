/*
 * Runs the title menu until an entry is confirmed or a quit is requested, drawing the logo, four
 * menu pictures and a cursor pair each frame, then maps the cursor to the next screen number.
 */
#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "platform/system.h"
#include "render/blit.h"
#include "render/sheets.h"
#include "render/text.h"
#include "screens/menu.h"
#include "screens/screens.h"

const char* const kTitleNotice = "(C) 2026 KORVANTH DEVELOPMENT TEAM";

namespace {

struct MenuEntry {
    const CellRun& picture;
    int32_t dx, dy;
};
// The rows are 50 pixels apart while the cursor moves 48 per step, so on the last row the cursor
// is at y 374 against the picture's 380.
constexpr MenuEntry kEntries[4] = {
    {cell::kMenuStart, 150, 230},
    {cell::kMenuRanking, 153, 280},
    {cell::kMenuOptions, 207, 330},
    {cell::kMenuQuit, 240, 380},
};

} // namespace

int32_t TitleScreen() {
    EnterMenuScreen();
    // Music that is already playing is left running rather than restarted.
    if (!IsMusicPlaying()) {
        LoadMusic(kMusicTitle);
        StartMusic(-1, 250);
    }
    int32_t cursor = 0;
    for (;;) {
        const uint32_t t0 = BeginMenuFrame();
        BlitCell(0, 0, kSheetTitle, cell::kTitleLogo);
        DrawBitmapText("Push Z key to Enter", 153, 190, 16, 0, 0);
        for (const MenuEntry& e : kEntries)
            BlitCell(e.dx, e.dy, kSheetTitle, e.picture);
        DrawBitmapText(kTitleNotice, 55, 440, 16, 0, 0);
        BlitCell(90, 230 + 48 * cursor, kSheetTitle, cell::kCursor);
        BlitCell(485, 230 + 48 * cursor, kSheetTitle, cell::kCursor);
        EndFrame();

        if (MenuUp() && cursor > 0) --cursor;
        if (MenuDown() && cursor < 3) ++cursor;
        if (MenuConfirm()) break;
        QuitCheck();
        // A quit leaves the loop with the cursor where it was, so the switch below still picks a
        // screen.
        if (QuitRequested) break;
        FinishMenuFrame(t0);
    }
    // Start and Quit stop the music at once; ranking and options keep it playing.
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
