#pragma once
// Controls of the headless platform, for tests, benchmarks and tools: a memory back buffer with a
// log of every drawing call, a sound library that records its calls, scripted keys and joystick,
// a virtual clock (waits take no real time) and recorded message boxes and window texts.
#include "platform/common/software_surfaces.h"
#include "platform/system.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace headless {

struct DrawCall {
    enum Kind { Clear, Blit, Stretch, Update } kind;
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t src = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    // How see-through it was drawn (0 opaque, else 256ths): how a picture is blended, not what
    // is drawn from where, so calls compare equal without it.
    int32_t opacity = 0;
    bool operator==(const DrawCall& o) const {
        return kind == o.kind && x == o.x && y == o.y && w == o.w && h == o.h && src == o.src &&
               sx == o.sx && sy == o.sy && sw == o.sw && sh == o.sh;
    }
};

struct SoundCall {
    std::string routine; // "MTReadFile", "MTSetLoop", ...
    std::string path;
    int32_t a = 0, b = 0;
};

// Puts everything back to a fresh machine: clock at 1000 ms, no keys, no joystick, empty logs,
// display closed, program directory unchanged.
void Reset();

// Clock.
uint32_t Now();
void Advance(uint32_t milliseconds);

// Keyboard: a key can be held now, or scheduled down for a span of virtual time [from, to).
void SetKey(int32_t virtualKey, bool down);
void HoldKey(int32_t virtualKey, uint32_t fromMs, uint32_t toMs);
// Drops the spans that have ended, for runs that schedule keys for hours of virtual time.
void ForgetPastKeySpans();
// Joystick 1: absent unless set.
void SetJoystick(bool present, JoystickReading reading = {});

// Called at every DTUpdate with the number of updates so far (1 for the first).
void OnUpdate(std::function<void(int64_t updateCount)> hook);
int64_t UpdateCount();

// Graphics.
const std::vector<DrawCall>& DrawLog();
void ClearDrawLog();
// The calls since the last Clear, i.e. the picture being built or just presented.
std::vector<DrawCall> LastFrame();
const SoftwareSurfaces& Surfaces();
bool DisplayOpen();
int32_t DisplayMode();
int32_t MemoryMode();
// Makes the next DTInit fail with this error (0: succeed).
void FailDisplayInit(int32_t errorNumber);

// Outlines drawn through device contexts, with the number of draw calls logged before each.
struct OutlineCall {
    int32_t dc = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t penWidth = 0;
    int32_t colour = 0;      // Windows colour value
    size_t drawIndex = 0;    // DrawLog().size() when it was drawn
    bool contextOpen = true; // the back buffer's context was taken and not yet given back
    bool operator==(const OutlineCall&) const = default;
};
const std::vector<OutlineCall>& OutlineLog();
void ClearOutlineLog();
// Blits made while the back buffer's device context was taken (the library forbids them).
int32_t BlitsWhileContextTaken();

// Sound.
const std::vector<SoundCall>& SoundLog();
void ClearSoundLog();
void SetPieceLength(uint32_t milliseconds);              // how long a non-looping piece plays
void SetWaveLength(int32_t slot, uint32_t milliseconds); // STLength's answer: 1000 unless set
void FailWaveInit(int32_t errorNumber);

// Windows and boxes.
struct MessageBox {
    std::string title, text;
};
const std::vector<MessageBox>& MessageBoxes();
const std::vector<std::string>& MainWindowLines();
// Forgets the boxes and window lines so far (a fresh machine without the rest of Reset).
void ClearWindowTexts();
bool MainWindowShown();
bool DebugWindowShown();
int32_t DebugWindowClears();
int32_t DebugWindowBlits();
void RequestWindowClose(); // as if the user closed the main window at the next DoEvents
bool ScreenSaverActive();
void SetScreenSaverActiveState(bool active);
bool CursorShown();
void SetProgramDirectory(const std::string& folderWithSlash);
// What DisplayRefreshRate answers: 60 unless set (0 or less: the display cannot tell).
void SetRefreshRate(int32_t hertz);
// The player's display choices (platform/player_choices.h): bar hidden, counters shown after Reset.
void SetHudCountersChosen(bool shown);
void SetReplayBarChosen(bool shown);
// Drawing and sound leave no trace (no pixels, no logs): for tools that need only the game's
// state, at full speed. Reset() turns it off.
void SetQuiet(bool quiet);
// Hands every blit and stretched blit to `watch` instead of drawing and logging it: the source
// rectangles of a long play, at nearly the speed of a quiet one. An empty function draws again.
void WatchBlits(std::function<void(const DrawCall&)> watch);

} // namespace headless
