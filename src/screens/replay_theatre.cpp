#include "screens/replay_theatre.h"

#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/graphics.h"
#include "platform/player_choices.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "records/frame_wait.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/blit.h"
#include "render/panel_text.h"
#include "render/text.h"
#include "screens/play_frame.h"
#include "screens/practice_views.h"
#include "screens/replay_seek.h"
#include "screens/taken_over_runs.h"
#include "stages/game_over.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr double kPeriods[kSpeedCount] = {50, 25, 12.5, 6.25, 3.125, 0};
// In the bar's own letters, where '*' is the multiplication sign.
const char* const kSpeedNames[kSpeedCount] = {"*1/2", "*1", "*2", "*4", "*8", "MAX"};
constexpr int64_t kTenSeconds = 400, kSixtySeconds = 2400;

using namespace theatre;

struct Theatre {
    ReplayTimeline timeline;
    int64_t index = 0; // frames run since the play's first frame: the next frame's index
    int32_t speed = kSpeedOne;
    bool barShown = false;
    // A key that moves or times the playback was used (a seek, a speed, a step): the last frame
    // is then held, paused, instead of leaving at once.
    bool driven = false;
    bool atEnd = false; // held on the last frame
    std::array<bool, kActionCount> down{}, pressed{};
    int64_t seekTo = -1;
    int32_t freeFrames = 0; // after a step: frames to run before the pause holds again
    bool holdPause = false;
    bool pauseDrawn = false;
    bool takeOver = false, tookOver = false;
    bool soundAtOne = true; // music and effects as at x1
    int16_t playerMusic = 0, playerEffects = 0;
    // Faster than x1, a picture at most once a display refresh: the refresh's length, and when
    // the next picture may be shown, in ms since `shownFrom` (periods are not whole ms).
    double refreshMs = 1000.0 / 60;
    uint32_t shownFrom = 0;
    double nextPicture = 0;
    double deadline = 0;
    std::array<std::array<int32_t, 5>, 3> scores{};
};

Theatre* T = nullptr;

int32_t Speed() {
    if (T->tookOver) return kSpeedOne;
    return T->down[kFastHold] && !Paused ? std::max<int32_t>(T->speed, kSpeedFour) : T->speed;
}

void ReadControls() {
    JoystickReading pad;
    const bool padRead = JoystickPresent && JoystickRead(0, &pad) == 0;
    for (int a = 0; a < kActionCount; ++a) {
        const Control& c = kControls[a];
        const bool now = KeyPressed(c.key) ||
                         (padRead && c.button > 0 && ((pad.buttons >> (c.button - 1)) & 1u));
        T->pressed[static_cast<size_t>(a)] = now && !T->down[static_cast<size_t>(a)];
        T->down[static_cast<size_t>(a)] = now;
    }
}

// The frame being watched: the one held by the pause, else the last one run.
int64_t Watched(bool inPause) {
    return inPause ? T->index : std::max<int64_t>(T->index - 1, 0);
}

// Shift held with a key: the speed key steps back, the last hit's key goes one hit further back.
bool ShiftHeld() {
    return KeyPressed(VK_SHIFT);
}

// The speed the speed key asks for: the next one, or with Shift the one before.
int32_t ChangedSpeed(int32_t speed) {
    return ShiftHeld() ? (speed + kSpeedCount - 1) % kSpeedCount : (speed + 1) % kSpeedCount;
}

// A seek asked for by the keys just read, or -1.
int64_t SeekTarget(int64_t at) {
    const ReplayTimeline& t = T->timeline;
    const auto& p = T->pressed;
    if (t.frames <= 0) return -1;
    const size_t s = t.StageAt(at);
    // Back further than the replay goes: its first frame.
    if (p[kBack10]) return std::max<int64_t>(at - kTenSeconds, 0);
    if (p[kForward10]) return at + kTenSeconds;
    if (p[kBack60]) return std::max<int64_t>(at - kSixtySeconds, 0);
    if (p[kForward60]) return at + kSixtySeconds;
    if (p[kStageStart]) return t.stageStarts[s];
    if (p[kPrevStage]) return t.stageStarts[s > 0 ? s - 1 : 0];
    if (p[kNextStage]) return s + 1 < t.stageStarts.size() ? t.stageStarts[s + 1] : -1;
    if (p[kLastHit]) {
        // H: the last hit before the frame shown (so that, shown a hit, it goes to the one
        // before). With Shift: the hit before the one H goes to from a frame after it, so that
        // from a hit just reached it goes one further back too.
        if (ShiftHeld()) {
            const auto upTo = std::upper_bound(t.hits.begin(), t.hits.end(), at);
            return upTo - t.hits.begin() < 2 ? -1 : *(upTo - 2);
        }
        const auto before = std::lower_bound(t.hits.begin(), t.hits.end(), at);
        return before == t.hits.begin() ? -1 : *(before - 1);
    }
    return -1;
}

// Music at x1 only, sound effects up to x2; back at x1 the piece the game asked for starts
// again where it would be by now, and back at x2 the effects still sounding by now.
void FollowSpeedWithSound() {
    const int32_t speed = Speed();
    const bool atOne = speed == kSpeedOne;
    if (atOne != T->soundAtOne) {
        T->soundAtOne = atOne;
        if (atOne) {
            MusicOn = T->playerMusic;
            ResumeMusicCue(T->index);
        } else {
            MTStop();
            MusicOn = 0;
        }
    }
    const bool effectsWereOn = SoundEffectsOn != 0;
    SoundEffectsOn = speed <= kSpeedTwo ? T->playerEffects : 0;
    if (SoundEffectsOn && !effectsWereOn) ResumeSoundEffects(T->index);
}

// Where the bar's box stands: under the score, left of the graze gauge's frame.
constexpr int32_t kBarX = 8, kBarY = 32;

// m:ss of a count of frames.
std::string Clock(int64_t frames) {
    const int64_t seconds = std::max<int64_t>(frames, 0) / 40;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// The bar of the frame `at` (counted from the play's first frame): its stage, the time in the
// stage and in the whole run, its frame and the speed. It is read from the play's map rather
// than the game's counters, which a stage clear's last frame has already moved on to the next
// stage.
void DrawBar(bool paused, int64_t at) {
    if (T->tookOver) {
        // In the spacing of the launch pad's long lines, it ends well left of the graze gauge.
        DrawBitmapText("TAKEN OVER - NOT RANKED", 10, 30, 13, 0, 0);
        return;
    }
    if (!T->barShown && !T->atEnd) return;
    const ReplayTimeline& t = T->timeline;
    const bool mapped = at >= 0 && at < t.frames;
    const int32_t stage = mapped ? t.StageNumberAt(at) : Stage;
    const int32_t frame = mapped ? t.FrameAt(at) : FrameCounter;
    // "S2 1:23 5:40 F3320 *4 II", on a box of its own; held at the end, END says it is paused.
    char text[96];
    std::snprintf(text, sizeof text, "S%d %s %s F%d %s%s", stage, Clock(frame).c_str(),
                  Clock(mapped ? at : 0).c_str(), std::max(frame, 0), kSpeedNames[Speed()],
                  T->atEnd ? " END"
                  : paused ? " II"
                           : "");
    DrawPanelText(text, kBarX, kBarY);
}

void DrawOverlay() {
    if (!T) return;
    // The pause's text stands below the stage's start texts while they are shown.
    PauseTextY = FrameCounter - StageStartFrame <= 80 ? 300 : 230;
    DrawBar(Paused != 0, T->index);
}

// Keys that move or time the playback.
bool DrivingKeyPressed() {
    const auto& p = T->pressed;
    for (const int a : {kSpeed, kStep, kStep10, kBack10, kForward10, kBack60, kForward60,
                        kPrevStage, kStageStart, kNextStage, kLastHit})
        if (p[static_cast<size_t>(a)]) return true;
    return T->down[kFastHold];
}

// Each turn of the game's pause: the theatre's keys step, seek and take over from here.
void WhilePausedInTheatre() {
    if (!T || T->tookOver) return;
    ReadControls();
    if (!T->pauseDrawn) {
        T->pauseDrawn = true;
        DrawBar(true, T->index);
        EndFrame();
    }
    const auto& p = T->pressed;
    if (DrivingKeyPressed()) T->driven = true;
    if (p[kSpeed]) T->speed = ChangedSpeed(T->speed);
    if (p[kBar]) {
        T->barShown = !T->barShown;
        KeepReplayBarChoice(T->barShown);
    }
    const bool viewChanged = ReadPracticeViewKeys();
    int64_t target = SeekTarget(Watched(true));
    // The held picture shows a changed bar or view at once: the same frame is reached again and
    // held.
    if (target < 0 && (p[kSpeed] || p[kBar] || viewChanged)) target = Watched(true);
    if (p[kStep] || p[kStep10]) {
        T->freeFrames = p[kStep10] ? 9 : 0;
        T->holdPause = true;
        Paused = 0;
    } else if (target >= 0) {
        T->seekTo = target;
        T->freeFrames = 0;
        T->holdPause = true;
        Paused = 0;
    } else if (p[kTakeOver]) {
        T->takeOver = true;
        Paused = 0;
    }
}

void Seek(int64_t target) {
    target = std::clamp<int64_t>(target, 0, std::max<int64_t>(T->timeline.frames - 1, 0));
    T->index = ReplayToFrame(target, {}, &T->timeline);
    T->deadline = 0;
    if (Speed() == kSpeedOne) ResumeMusicCue(T->index);
    ResumeSoundEffects(T->index); // on only up to x2
}

// From the next frame the player flies: the replay keeps the inputs watched so far and records
// the rest.
void TakeOver() {
    const int32_t slot = Stage - 1;
    for (int32_t s = slot; s < kReplaySlots; ++s)
        for (int32_t f = s == slot ? FrameCounter : 0; f < kReplayFrames; ++f)
            ReplayData.Inputs[static_cast<size_t>(s) * kReplayFrames + static_cast<size_t>(f)] = 0;
    for (int32_t s = Stage + 1; s < kReplaySlots; ++s)
        ReplayData.Seeds[static_cast<size_t>(s)] = 0;
    ReplayMode = kReplayRecording;
    T->tookOver = true;
    // A run not flown from its start by one player is not ranked: no score can reach the table
    // while it flies, and the table comes back whole when it ends.
    if (KnownDifficulty(Difficulty)) HighScores[static_cast<size_t>(Difficulty)].fill(INT32_MAX);
    FollowSpeedWithSound();
    SoundEffectsOn = T->playerEffects;
}

// Runs one frame at the theatre's speed; false when the play has ended.
bool TheatreFrame() {
    const uint32_t t0 = timeGetTime();
    MusicCueClock = T->index;
    const int32_t speed = Speed();
    const double sinceStart = t0 - T->shownFrom;
    const bool seen = speed <= kSpeedOne || T->tookOver || Paused || sinceStart >= T->nextPicture ||
                      KeyPressed(VK_ESCAPE);
    RunPlayLogic();
    FrameTiming.MathTime = static_cast<int32_t>(timeGetTime() - t0);
    const uint32_t t1 = timeGetTime();
    T->pauseDrawn = false;
    PicturesUnseen = !seen;
    DrawPlayFrame();
    PicturesUnseen = false;
    FrameTiming.DrawTime = static_cast<int32_t>(timeGetTime() - t1);
    if (seen) {
        // On time, the next refresh; late by more than one, a refresh from now.
        T->nextPicture = sinceStart - T->nextPicture >= T->refreshMs
                             ? sinceStart + T->refreshMs
                             : T->nextPicture + T->refreshMs;
    }
    if (speed == kSpeedOne) {
        WaitFrameEnd(t0, static_cast<uint32_t>(FramePeriod));
        T->deadline = 0;
    } else if (kPeriods[speed] > 0) {
        // Periods that are not whole milliseconds add up; a late frame is not made up.
        const double now = timeGetTime();
        T->deadline = T->deadline <= 0 || now - T->deadline > 50 ? t0 + kPeriods[speed]
                                                                 : T->deadline + kPeriods[speed];
        const double wait = T->deadline - now;
        if (wait > 0) WaitFrameEnd(timeGetTime(), static_cast<uint32_t>(wait + 0.5));
    } else {
        DoEvents();
    }
    ++T->index;
    return FinishPlayFrame(t0, seen);
}

// The play has run its last frame after the theatre's keys moved it: the picture is held, paused,
// with the bar saying so. True when a key went back into the replay (its frame runs next); false
// when the playback is to end (Esc resumes into the end; F6 and F12 as anywhere).
bool HoldLastFrame() {
    const int64_t last = std::max<int64_t>(T->timeline.frames - 1, 0);
    T->atEnd = true;
    DrawBar(true, last);
    EndFrame();
    for (;;) {
        ReadControls();
        const auto& p = T->pressed;
        QuitCheck();
        if (QuitRequested || KeyPressedRepeat(VK_ESCAPE) || KeyPressedRepeat(VK_F6)) {
            T->atEnd = false;
            return false;
        }
        int64_t target = SeekTarget(last);
        if (p[kSpeed]) T->speed = ChangedSpeed(T->speed);
        if (p[kBar]) {
            T->barShown = !T->barShown;
            KeepReplayBarChoice(T->barShown);
        }
        // A changed bar: the last frame again, held again.
        if (target < 0 && (p[kSpeed] || p[kBar])) target = last;
        if (target >= 0) {
            T->atEnd = false;
            T->seekTo = target;
            T->freeFrames = 0;
            T->holdPause = true;
            return true;
        }
        DoEvents();
        SleepMs(1);
    }
}

} // namespace

bool TheatreBarShown() {
    return T && T->barShown;
}

bool TheatrePlayedToEnd = false;
int32_t TheatreStartStage = 0, TheatreStartFrame = 0;

namespace {

int32_t RunReplayTheatre() {
    TheatrePlayedToEnd = false;
    Theatre theatre;
    theatre.playerMusic = MusicOn;
    theatre.playerEffects = SoundEffectsOn;
    theatre.scores = HighScores;
    theatre.refreshMs = 1000.0 / std::max(DisplayRefreshRate(), 1);
    theatre.barShown = ReplayBarChosen();
    theatre.shownFrom = timeGetTime();
    T = &theatre;
    PlayOverlay = DrawOverlay;
    PlaybackBarShown = TheatreBarShown;
    WhilePaused = WhilePausedInTheatre;
    struct Restore {
        Theatre& t;
        ~Restore() {
            MusicOn = t.playerMusic;
            SoundEffectsOn = t.playerEffects;
            HighScores = t.scores;
            PlayOverlay = nullptr;
            PlaybackBarShown = nullptr;
            WhilePaused = nullptr;
            PicturesUnseen = false;
            PauseTextY = 230;
            T = nullptr;
        }
    } restore{theatre};

    // The play's map: its stages, length and hits, from one silent re-play; then its start.
    theatre.timeline = MapReplay();
    if (!QuitRequested) theatre.index = ReplayToFrame(0);
    // A moment asked for: its stage's frame, or the stage's last when the stage is shorter; a
    // stage the play never reaches leaves the start.
    const auto& stages = theatre.timeline.stages;
    for (size_t s = 0; TheatreStartStage > 0 && s < stages.size(); ++s) {
        if (stages[s] != TheatreStartStage) continue;
        const int64_t end =
            s + 1 < stages.size() ? theatre.timeline.stageStarts[s + 1] : theatre.timeline.frames;
        theatre.seekTo =
            std::min<int64_t>(theatre.timeline.stageStarts[s] + TheatreStartFrame, end - 1);
        break;
    }
    TheatreStartStage = 0;
    TheatreStartFrame = 0;
    std::string kept;
    while (!QuitRequested) {
        if (!theatre.tookOver) {
            ReadControls();
            const auto& p = theatre.pressed;
            if (DrivingKeyPressed()) theatre.driven = true;
            if (p[kSpeed]) theatre.speed = ChangedSpeed(theatre.speed);
            if (p[kBar]) {
                theatre.barShown = !theatre.barShown;
                KeepReplayBarChoice(theatre.barShown);
            }
            if (p[kTakeOver]) theatre.takeOver = true;
            const int64_t target = SeekTarget(Watched(false));
            if (target >= 0) theatre.seekTo = target;
            if (theatre.seekTo >= 0) {
                Seek(theatre.seekTo);
                theatre.seekTo = -1;
                if (QuitRequested) break;
            }
            if (theatre.takeOver && FrameCounter != 0) {
                // A stage's first frame draws its seed: the take-over waits one frame for it.
                theatre.takeOver = false;
                TakeOver();
            }
            if (theatre.holdPause) {
                if (theatre.freeFrames > 0) {
                    --theatre.freeFrames;
                } else {
                    theatre.holdPause = false;
                    Paused = -1;
                }
            }
            FollowSpeedWithSound();
        }
        if (!TheatreFrame()) {
            const bool lastFrame = !theatre.tookOver && theatre.index >= theatre.timeline.frames;
            if (lastFrame && theatre.driven && !QuitRequested && HoldLastFrame()) continue;
            TheatrePlayedToEnd = lastFrame;
            break;
        }
    }
    if (theatre.tookOver && ReplayMode == kReplayRecording) {
        // Kept beside the other recordings; the watched replay and the display mode's own file
        // stay as they are.
        std::string failure;
        kept = KeepReplayCopy(std::time(nullptr), &failure);
        NoteTakenOver(kept);
        ReplayMode = kReplayOff;
        // The flight has no other copy: the player hears of it on the screen, not only in a
        // terminal they may not see.
        if (kept.empty())
            ShowErrorBox("KV", "The flight you took over could not be kept: " + failure);
    }
    return QuitRequested ? kScreenQuit : kScreenTitle;
}

} // namespace

int32_t ReplayScreen() {
    PreparePlay();
    const int32_t next = RunReplayTheatre();
    EndPlay();
    return next;
}
