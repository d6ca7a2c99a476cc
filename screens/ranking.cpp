#include "persist/config.h"
#include "persist/highscore.h"
#include "play/play_state.h"
#include "render/blit.h"
#include "render/stars.h"
#include "render/text.h"
#include "screens/menu_input.h"
#include "screens/screens.h"
#include "shell/main_program.h"
#include "shell/system.h"

// Shows the five high scores of one difficulty over a moving star field, starting at the player's
// difficulty, and lets left and right switch between the three levels. Each frame polls the
// joystick, draws, reads the keys and then waits out FramePeriod itself. Back or a quit request
// returns the title screen.
int32_t RankingScreen() {
    static const char* const kLevelNames[3] = {"EASY", "NORMAL", "HARD"};
    FrameCounter = 0;
    // level indexes both kLevelNames and HighScores, so the left and right steps below keep it in
    // 0..2.
    int32_t level = Difficulty;
    SetUpMenuStarField();
    for (;;) {
        const uint32_t t0 = timeGetTime();
        JoystickMenuPoll();
        BeginFrame();
        MoveStars();
        DrawStars();
        Blit(153, 30, 320, 48, 1, 320, 160);
        DrawBitmapText(std::string("LEVEL of Score = ") + kLevelNames[level], 135, 100, 16, 0, 0);
        DrawBitmapText("Left & Right key to Change LEVEL", 60, 130, 16, 0, 0);
        for (int32_t p = 0; p < 5; ++p) {
            // Rows are 50 pixels apart: place 3 is drawn at y 285.
            const auto y = static_cast<float>(185 + 50 * p);
            DrawBitmapText("No. ", 185, y, 16, 0, 0);
            DrawNumber(p + 1, 245, y - 1, 0, 16, 0, 0);
            // Drawn right-aligned at x 400, so scores of any length end in the same column.
            DrawNumber(HighScores[static_cast<size_t>(level)][static_cast<size_t>(p)], 400, y - 1,
                       -1, 16, 0, 0);
        }
        DrawBitmapText("Push X Key to Return", 135, 430, 16, 0, 0);
        EndFrame();

        const bool left = MenuLeft();
        const bool right = MenuRight();
        if (MenuBack()) return kScreenTitle;
        QuitCheck();
        if (left && level > 0) --level;
        if (right && level < 2) ++level;
        if (QuitRequested) return kScreenTitle;
        WaitFrameEnd(t0, static_cast<uint32_t>(FramePeriod));
        // FrameCounter was zeroed on entry, so it counts this screen's frames.
        ++FrameCounter;
    }
}
