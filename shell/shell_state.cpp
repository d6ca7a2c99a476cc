/*
 * Defines the shell's shared flags with their starting values and three helpers for menu and play
 * loops: the quit and return-to-title checks, which only set a flag for the loop to act on, and
 * the frame wait.
 */
#include "shell_state.h"

#include "play/input.h"
#include "play/play_state.h"
#include "shell/system.h"

int16_t ReleaseMode = -1;
int16_t DevelopmentMode = 0;
int16_t FullScreen = -1;
int16_t DebugMirror = 0;
int32_t MemoryMode = 0;
int16_t JoystickPresent = 0;
uint32_t TimerPeriodMin = 1;
int16_t QuitRequested = 0;
std::string ProgramFolder;
float PlayfieldWidth = 640;
float PlayfieldHeight = 480;
bool SoundEffectsBuild = true;

void QuitCheck() {
    if (KeyPressedRepeat(VK_F12) || JoystickButtonDown(6)) QuitRequested = -1;
}

void TitleReturnCheck() {
    if (KeyPressedRepeat(VK_F6) || JoystickButtonDown(5)) ReturnToTitle = -1;
}

void WaitFrameEnd(uint32_t t0, uint32_t period) {
    for (;;) {
        // Unsigned subtraction keeps elapsed right even when the millisecond clock wraps.
        const uint32_t elapsed = timeGetTime() - t0;
        if (elapsed >= period) break;
        const uint32_t remaining = period - elapsed;
        // Sleeps 2 ms short of the remainder and loops so events are handled; e.g. 10 ms left
        // sleeps 8, and the last 2 ms loop without sleeping.
        SleepMs(remaining > 2 ? remaining - 2 : 0);
        DoEvents();
    }
}
