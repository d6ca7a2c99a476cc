/*
 * One live play. PracticeFlight lives for the loop only, so its tools and overlay are gone before
 * EndPlay runs. Each frame waits the practice period, which slow motion stretches, before its end
 * is checked.
 */
#include "screens/play_screen.h"

#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "platform/system.h"
#include "records/frame_wait.h"
#include "screens/play_frame.h"
#include "screens/practice_tools.h"
#include "screens/rewind.h"

int32_t PlayScreen() {
    PreparePlay();
    {
        const PracticeFlight practice;
        for (;;) {
            PracticeKeysBetweenFrames();
            const uint32_t t0 = timeGetTime();
            BeforeFlightFrame();
            RunPlayFrame(t0);
            AfterFlightFrame();
            WaitFrameEnd(t0, PracticeFramePeriod());
            if (!FinishPlayFrame(t0)) break;
        }
    }
    EndPlay();
    return QuitRequested ? kScreenQuit : kScreenTitle;
}
