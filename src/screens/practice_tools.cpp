/*
 * The practice tools' state lives in one static optional, which PracticeFlight fills when built
 * and empties when destroyed; P points at it only in between. Every function checks P first, so
 * outside a live flight they do nothing and the speed reads as x1.
 */
#include "screens/practice_tools.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "platform/graphics.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "records/frame_wait.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/text.h"
#include "screens/play_frame.h"
#include "screens/rewind.h"

#include <optional>

namespace {

// Indexed by SlowMotion: with a 25 ms period a frame waits 50 ms at x1/2 and 100 ms at x1/4.
constexpr uint32_t kSlowFactor[kSlowCount] = {1, 2, 4};
const char* const kSlowNames[kSlowCount] = {"X1", "X1/2", "X1/4"};

struct Practice {
    FlightRecord record;
    int32_t slow = kSlowOne;
    bool slowed = false;
    int16_t playerMusic = 0;
    bool rewindDown = false, slowDown = false;
};

std::optional<Practice>* P = nullptr;

bool RewindHeld() {
    JoystickReading pad;
    // Button 8 is bit 7 of the pad's buttons; a failed read counts as not held.
    const bool padHeld = !InputUnseen && JoystickPresent && JoystickRead(0, &pad) == 0 &&
                         ((pad.buttons >> (kRewindButton - 1)) & 1u);
    return KeyPressed(kRewindKey) || padHeld;
}

void DrawFlightNotice() {
    if (!P || !*P) return;
    const Practice& p = **P;
    if (FlightRewound())
        DrawBitmapText("REWOUND - NOT RANKED", 10, 30, 16, 0, 0);
    else if (p.slowed)
        DrawBitmapText("SLOWED - NOT RANKED", 10, 30, 16, 0, 0);
    if (p.slow != kSlowOne) DrawBitmapText(kSlowNames[p.slow], 10, 48, 16, 0, 0);
}

} // namespace

PracticeFlight::PracticeFlight() {
    static std::optional<Practice> practice;
    practice.emplace();
    practice->playerMusic = MusicOn;
    P = &practice;
    PlayOverlay = DrawFlightNotice;
}

PracticeFlight::~PracticeFlight() {
    // Slow motion had silenced the music, so the player's setting comes back; at x1 it was never
    // touched.
    if (P && *P && (*P)->slow != kSlowOne) MusicOn = (*P)->playerMusic;
    PlayOverlay = nullptr;
    if (P) P->reset();
    P = nullptr;
}

int32_t CurrentSlowMotion() {
    return P && *P ? (*P)->slow : kSlowOne;
}

uint32_t PracticeFramePeriod() {
    return static_cast<uint32_t>(FramePeriod) * kSlowFactor[CurrentSlowMotion()];
}

void NextSlowMotion() {
    // Only in a practice run. Any speed other than x1, even once, sets slowed, which nothing here
    // clears again.
    if (!P || !*P || !PracticeMode) return;
    Practice& p = **P;
    p.slow = (p.slow + 1) % kSlowCount;
    if (p.slow != kSlowOne) {
        p.slowed = true;
        KeepFlightUnranked();
    }
    // Music at x1 only, as the replay theatre plays it; back at x1 the piece starts again where
    // it would be by now.
    if (p.slow == kSlowHalf) {
        // Coming from x1 the music stops; x1/4 follows x1/2 and finds it stopped already.
        MTStop();
        MusicOn = 0;
    } else if (p.slow == kSlowOne) {
        MusicOn = p.playerMusic;
        ResumeMusicCue(FlightClock());
    }
}

void PracticeKeysBetweenFrames() {
    if (!P || !*P || InputUnseen) return;
    Practice& p = **P;
    if (KeyWentDown(KeyPressed(kSlowMotionKey), p.slowDown)) NextSlowMotion();
    if (!KeyWentDown(RewindHeld(), p.rewindDown)) return;
    RewindFlight(kRewindStepFrames);
    // Held, the flight stays on the frame shown and goes on back each quarter second.
    uint32_t last = timeGetTime();
    for (;;) {
        WaitFrameEnd(timeGetTime(), static_cast<uint32_t>(FramePeriod));
        QuitCheck();
        TitleReturnCheck();
        if (QuitRequested || ReturnToTitle) return;
        if (!RewindHeld()) break;
        // While the key is held, one more step each kRewindRepeatMs; each check waits one frame
        // period, so the quit and title keys stay live.
        if (timeGetTime() - last >= kRewindRepeatMs) {
            RewindFlight(kRewindStepFrames);
            last = timeGetTime();
        }
    }
    // The loop saw the key let go, so a press before the next call counts as a new one.
    p.rewindDown = false;
}
