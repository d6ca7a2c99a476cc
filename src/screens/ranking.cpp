/*
 * The ranking screen: the five best scores of one difficulty, starting at the player's own and
 * switched with left and right; X or a quit goes back to the title.
 */
#include "base/game_screen.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/system.h"
#include "render/blit.h"
#include "render/sheets.h"
#include "render/text.h"
#include "screens/menu.h"
#include "screens/screens.h"

int32_t RankingScreen() {
    static const char* const kLevelNames[kDifficultyCount] = {"EASY", "NORMAL", "HARD"};
    EnterMenuScreen();
    int32_t level = Difficulty;
    for (;;) {
        const uint32_t t0 = BeginMenuFrame();
        BlitCell(153, 30, kSheetTitle, cell::kMenuRanking);
        DrawBitmapText(std::string("LEVEL of Score = ") + kLevelNames[level], 135, 100, 16, 0, 0);
        DrawBitmapText("Left & Right key to Change LEVEL", 60, 130, 16, 0, 0);
        for (int32_t p = 0; p < 5; ++p) {
            const auto y = static_cast<float>(185 + 50 * p);
            DrawBitmapText("No. ", 185, y, 16, 0, 0);
            DrawNumber(p + 1, 245, y - 1, 0, 16, 0, 0);
            // The places are left-aligned at x 245 and the scores right-aligned at x 400
            // (rightAligned -1); both sit one pixel above their label's row.
            DrawNumber(HighScores[static_cast<size_t>(level)][static_cast<size_t>(p)], 400, y - 1,
                       -1, 16, 0, 0);
        }
        DrawBitmapText("Push X Key to Return", 135, 430, 16, 0, 0);
        EndFrame();

        const bool left = MenuLeft();
        const bool right = MenuRight();
        if (MenuBack()) return kScreenTitle;
        QuitCheck();
        // The level stays within 0..2, the three names of kLevelNames, and it indexes HighScores'
        // rows.
        if (left && level > 0) --level;
        if (right && level < 2) ++level;
        if (QuitRequested) return kScreenTitle;
        FinishMenuFrame(t0);
    }
}
