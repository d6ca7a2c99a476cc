/*
 * The frame around the menu screens: the start time BeginMenuFrame returns must reach
 * FinishMenuFrame, which waits out the frame period and advances the counter.
 */
#include "menu.h"
#include "records/frame_wait.h"

#include "records/play_state.h"
#include "render/blit.h"
#include "render/stars.h"

void EnterMenuScreen() {
    FrameCounter = 0;
    SetUpMenuStarField();
}

uint32_t BeginMenuFrame() {
    const uint32_t t0 = timeGetTime();
    JoystickMenuPoll();
    BeginFrame();
    MoveStars();
    DrawStars();
    return t0;
}

void FinishMenuFrame(uint32_t t0) {
    WaitFrameEnd(t0, static_cast<uint32_t>(FramePeriod));
    ++FrameCounter;
}
