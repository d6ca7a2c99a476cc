/*
 * Stands in for the real platform in tests, with one State behind S() that every routine below
 * reads and changes. Time moves only when a test calls Advance or the game calls SleepMs. Keys
 * follow SetKey and timed spans, and a piece of music stops by comparing the clock with stopAt.
 * Drawing goes through a real SoftwareSurfaces, while draws, outlines and sound calls are logged
 * for the tests to inspect; quiet mode skips blits and clears and keeps them and the sound calls
 * out of the logs. Reset restores the starting values, except the program directory and close
 * handler.
 */
#include "headless.h"

#include "base/bitmap.h"
#include "base/errors.h"
#include "platform/graphics.h"
#include "platform/player_choices.h"
#include "platform/sound.h"

#include <array>
#include <cstdio>
#include <map>

namespace {

// A key held down while the clock lies in [from, to), set up ahead of time by HoldKey.
struct HeldSpan {
    int32_t key;
    uint32_t from, to;
};

struct State {
    uint32_t clock = 1000;
    bool replayBar = false, hudCounters = true; // the player's display choices
    std::map<int32_t, bool> keys;
    // Set when a key goes from up to down; read and cleared by GetAsyncKeyState.
    std::map<int32_t, bool> pressedSinceCall;
    std::vector<HeldSpan> spans;
    bool joystickPresent = false;
    JoystickReading joystick;
    std::function<void(int64_t)> updateHook;
    int64_t updates = 0;

    SoftwareSurfaces surfaces;
    std::vector<headless::DrawCall> draws;
    std::vector<headless::OutlineCall> outlines;
    bool contextTaken = false;
    // Counts the blits made between DTGetDC and DTReleaseDC.
    int32_t blitsWhileTaken = 0;
    int32_t displayMode = 0;
    // Stays -1 until DTSetMemoryMode is called.
    int32_t memoryMode = -1;
    // When non-zero, the error code DTInit throws instead of opening.
    int32_t failDisplay = 0;

    std::vector<headless::SoundCall> sounds;
    std::string piece;
    bool loop = false;
    bool playing = false;
    uint32_t stopAt = 0; // 0: plays until stopped
    uint32_t pieceLength = 6000;
    std::array<uint32_t, 6> waveLengths = {1000, 1000, 1000, 1000, 1000, 1000};
    int32_t failWave = 0;
    bool waveReady = false;

    std::vector<headless::MessageBox> boxes;
    std::vector<std::string> lines;
    bool mainShown = false, debugShown = false;
    int32_t debugClears = 0, debugBlits = 0;
    bool closePending = false;
    void (*closeHandler)() = nullptr;
    bool screenSaver = true, cursor = true;
    int32_t refreshRate = 60;
    std::string programDir = "./";
    bool quiet = false;
    std::function<void(const headless::DrawCall&)> blitWatch;
};

State& S() {
    // Created on first use and shared by every routine here.
    static State state;
    return state;
}

bool KeyDownNow(int32_t key) {
    State& s = S();
    if (s.keys[key]) return true;
    // A held span counts only while the clock lies inside it, so a test can script presses ahead
    // of time.
    for (const auto& span : s.spans)
        if (span.key == key && s.clock >= span.from && s.clock < span.to) return true;
    return false;
}

void Log(headless::DrawCall call) {
    if (S().quiet) return;
    S().draws.push_back(call);
}

} // namespace

namespace headless {

void Reset() {
    State& s = S();
    // The program directory and the close handler survive the reset; PicturesUnseen lives outside
    // State, so it is reset by hand.
    const std::string dir = s.programDir;
    auto handler = s.closeHandler;
    s = State{};
    PicturesUnseen = false;
    s.programDir = dir;
    s.closeHandler = handler;
}

uint32_t Now() {
    return S().clock;
}
void Advance(uint32_t ms) {
    S().clock += ms;
}
void SetKey(int32_t key, bool down) {
    // Only a change from up to down counts as a new press; setting a held key down again does not.
    if (down && !S().keys[key]) S().pressedSinceCall[key] = true;
    S().keys[key] = down;
}
void HoldKey(int32_t key, uint32_t from, uint32_t to) {
    S().spans.push_back({key, from, to});
}
void ForgetPastKeySpans() {
    State& s = S();
    // Drops the spans that ended at or before now; current and later ones stay.
    std::erase_if(s.spans, [&](const auto& span) { return span.to <= s.clock; });
}
void SetJoystick(bool present, JoystickReading reading) {
    S().joystickPresent = present;
    S().joystick = reading;
}
void OnUpdate(std::function<void(int64_t)> hook) {
    S().updateHook = std::move(hook);
}
int64_t UpdateCount() {
    return S().updates;
}

const std::vector<DrawCall>& DrawLog() {
    return S().draws;
}
void ClearDrawLog() {
    S().draws.clear();
}
std::vector<DrawCall> LastFrame() {
    const auto& d = S().draws;
    size_t start = d.size();
    // Walks back to the latest Clear. For a log of Clear, Blit, Update, Clear, Blit it returns
    // only the last Blit; with no Clear it returns the whole log.
    while (start > 0 && d[start - 1].kind != DrawCall::Clear)
        --start;
    return {d.begin() + static_cast<ptrdiff_t>(start), d.end()};
}
const SoftwareSurfaces& Surfaces() {
    return S().surfaces;
}
bool DisplayOpen() {
    return S().surfaces.IsOpen();
}
int32_t DisplayMode() {
    return S().displayMode;
}
int32_t MemoryMode() {
    return S().memoryMode;
}
void FailDisplayInit(int32_t e) {
    S().failDisplay = e;
}

const std::vector<SoundCall>& SoundLog() {
    return S().sounds;
}
void ClearSoundLog() {
    S().sounds.clear();
}
void SetPieceLength(uint32_t ms) {
    S().pieceLength = ms;
}
void FailWaveInit(int32_t e) {
    S().failWave = e;
}

const std::vector<MessageBox>& MessageBoxes() {
    return S().boxes;
}
const std::vector<std::string>& MainWindowLines() {
    return S().lines;
}
void ClearWindowTexts() {
    S().boxes.clear();
    S().lines.clear();
}
bool MainWindowShown() {
    return S().mainShown;
}
bool DebugWindowShown() {
    return S().debugShown;
}
int32_t DebugWindowClears() {
    return S().debugClears;
}
int32_t DebugWindowBlits() {
    return S().debugBlits;
}
const std::vector<OutlineCall>& OutlineLog() {
    return S().outlines;
}
void ClearOutlineLog() {
    S().outlines.clear();
}
int32_t BlitsWhileContextTaken() {
    return S().blitsWhileTaken;
}
void RequestWindowClose() {
    S().closePending = true;
}
bool ScreenSaverActive() {
    return S().screenSaver;
}
void SetWaveLength(int32_t slot, uint32_t milliseconds) {
    if (slot >= 1 && slot <= 6) S().waveLengths[static_cast<size_t>(slot - 1)] = milliseconds;
}
void SetHudCountersChosen(bool shown) {
    S().hudCounters = shown;
}
void SetReplayBarChosen(bool shown) {
    S().replayBar = shown;
}
void SetRefreshRate(int32_t hertz) {
    S().refreshRate = hertz;
}
void SetScreenSaverActiveState(bool a) {
    S().screenSaver = a;
}
bool CursorShown() {
    return S().cursor;
}
void SetProgramDirectory(const std::string& dir) {
    S().programDir = dir;
}
void SetQuiet(bool quiet) {
    S().quiet = quiet;
    // Quiet mode also hides the pictures, so the drawing layer skips its blits.
    PicturesUnseen = quiet;
}
void WatchBlits(std::function<void(const DrawCall&)> watch) {
    S().blitWatch = std::move(watch);
}

} // namespace headless

// ---- graphics library ----

bool PicturesUnseen = false;

void DTInit(int32_t mode, int32_t) {
    State& s = S();
    // A scripted failure throws before anything is opened, so the display stays as it was.
    if (s.failDisplay) throw MakeError(s.failDisplay);
    s.displayMode = mode;
    s.surfaces.Open();
}
void DTSetMemoryMode(int32_t mode) {
    S().memoryMode = mode;
}
void DTCreateSprite(SurfaceId id, const Bitmap* bitmap, int32_t w, int32_t h) {
    S().surfaces.CreateSprite(id, bitmap, w, h);
}
void DTCreateSprite(SurfaceId id, Bitmap&& bitmap, int32_t w, int32_t h) {
    S().surfaces.CreateSprite(id, std::move(bitmap), w, h);
}
void DTSetColorKey(SurfaceId id, int32_t colour) {
    S().surfaces.SetColorKey(id, colour);
}
void DTClear(int32_t, int32_t, int32_t) {
    // Unseen pictures are not cleared either, so the back buffer keeps its last picture.
    if (S().quiet || PicturesUnseen) return;
    S().surfaces.Clear();
    Log({headless::DrawCall::Clear});
}
void DTBitBlt(SurfaceId dest, int32_t x, int32_t y, int32_t w, int32_t h, SurfaceId src, int32_t sx,
              int32_t sy, int32_t flags) {
    if (S().quiet) return;
    // Only the low byte of the flags, kBlitOpacity's bits, reaches the surfaces.
    const int32_t opacity = flags & kBlitOpacity;
    // A blit watcher takes the call in place of drawing, logging and counting; the destination
    // number is not passed on.
    if (S().blitWatch)
        return S().blitWatch({headless::DrawCall::Blit, x, y, w, h, src, sx, sy, w, h, opacity});
    S().surfaces.BitBlt(dest, x, y, w, h, src, sx, sy, opacity);
    if (S().contextTaken) ++S().blitsWhileTaken;
    Log({headless::DrawCall::Blit, x, y, w, h, src, sx, sy, w, h, opacity});
}
void DTStretchBlt(SurfaceId dest, int32_t x, int32_t y, int32_t w, int32_t h, SurfaceId src,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t flags) {
    if (S().quiet) return;
    const int32_t opacity = flags & kBlitOpacity;
    if (S().blitWatch)
        return S().blitWatch(
            {headless::DrawCall::Stretch, x, y, w, h, src, sx, sy, sw, sh, opacity});
    S().surfaces.StretchBlt(dest, x, y, w, h, src, sx, sy, sw, sh, opacity);
    if (S().contextTaken) ++S().blitsWhileTaken;
    Log({headless::DrawCall::Stretch, x, y, w, h, src, sx, sy, sw, sh, opacity});
}
int32_t DTGetDC(SurfaceId surface) {
    // Only the back buffer has a device context, and only while the display is open.
    if (surface != 0 || !S().surfaces.IsOpen()) return 0;
    S().contextTaken = true;
    return kBackBufferDC;
}
void DTReleaseDC(SurfaceId, int32_t dc) {
    if (dc == kBackBufferDC) S().contextTaken = false;
}
void DCRectangle(int32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 int32_t penWidth, int32_t colour) {
    State& s = S();
    if (dc != kBackBufferDC && dc != kDebugWindowDC) return;
    // Each outline records how many draws came before it and whether a context was held, so tests
    // can place it among the blits. Outlines are logged even in quiet mode.
    s.outlines.push_back(
        {dc, left, top, right, bottom, penWidth, colour, s.draws.size(), s.contextTaken});
    // Only the back buffer's outline changes pixels; the debug window's is only logged.
    if (dc == kBackBufferDC)
        s.surfaces.OutlineBack(left, top, right, bottom, penWidth, ColourRefToRgb(colour));
}
void DTUpdate(int32_t) {
    State& s = S();
    // A picture no one is to see is never presented (the replay theatre running fast).
    if (PicturesUnseen) return;
    Log({headless::DrawCall::Update});
    // The hook receives the running count of updates, the first being 1.
    ++s.updates;
    if (s.updateHook) {
        auto hook = s.updateHook; // the hook may replace itself
        hook(s.updates);
    }
}
void DTEnd() {
    S().surfaces.Close();
}

// ---- sound library ----

namespace {
void LogSound(const char* routine, const std::string& path = {}, int32_t a = 0, int32_t b = 0) {
    if (S().quiet) return;
    S().sounds.push_back({routine, path, a, b});
}
void SettlePlaying() {
    State& s = S();
    // A piece with stopAt 0 plays until stopped. Otherwise it stops once the clock reaches stopAt,
    // which is checked only when a routine calls this.
    if (s.playing && s.stopAt != 0 && s.clock >= s.stopAt) s.playing = false;
}
} // namespace

void MTReadFile(const std::string& path) {
    // The call is logged before the check, so a missing file shows in the log before the error is
    // thrown. The file is opened only to see that it can be.
    LogSound("MTReadFile", path);
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        throw MakeError(kErrFileNotFound);
    }
    S().piece = path;
}
// Nothing to prepare, and not logged: a hint changes nothing the calls do.
void MTPrepare(const std::string&) {}

void MTSetLoop(int32_t loop) {
    LogSound("MTSetLoop", {}, loop);
    S().loop = loop != 0;
}
void MTSetPlayCount(int32_t count) {
    State& s = S();
    LogSound("MTSetPlayCount", {}, count);
    // With no piece read, nothing starts. The count itself is not used: a looped piece plays until
    // stopped, and any other plays pieceLength from now, so at clock 2000 a 6000 ms piece stops at
    // 8000.
    if (s.piece.empty()) return;
    s.playing = true;
    s.stopAt = s.loop ? 0 : s.clock + s.pieceLength;
}
int32_t MTIsPlay() {
    LogSound("MTIsPlay");
    SettlePlaying();
    return S().playing ? 1 : 0;
}
void MTStop() {
    LogSound("MTStop");
    S().playing = false;
}
void MTSeek(uint32_t ms) {
    State& s = S();
    LogSound("MTSeek", {}, static_cast<int32_t>(ms));
    SettlePlaying();
    if (!s.playing) return;
    // A seek past the end of a piece played once ends it at once.
    if (!s.loop && ms >= s.pieceLength) {
        s.playing = false;
        return;
    }
    // The rest of the piece is timed from now: at clock 2000, seeking to 1500 of 6000 ms stops it
    // at 6500. A looped piece keeps playing.
    if (!s.loop) s.stopAt = s.clock + s.pieceLength - ms;
}
void MTFadeOut(int32_t ms) {
    State& s = S();
    LogSound("MTFadeOut", {}, ms);
    SettlePlaying();
    // A fade of 0 or less still lasts one millisecond, and a looped piece gets an end too.
    if (s.playing) s.stopAt = s.clock + static_cast<uint32_t>(ms > 0 ? ms : 1);
}
void STInit(int32_t, int32_t reserved) {
    State& s = S();
    LogSound("STInit", {}, reserved);
    if (s.failWave) throw MakeError(s.failWave);
    s.waveReady = true;
}
void STReadFile(int32_t slot, const std::string& path, int32_t mode) {
    LogSound("STReadFile", path, slot, mode);
    // Waves can be read only after STInit has succeeded.
    if (!S().waveReady) throw KvError(kErrDeviceUnavailable, "Device unavailable");
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        throw MakeError(kErrFileNotFound);
    }
}
void STSetVolume(int32_t slot, int32_t volume) {
    LogSound("STSetVolume", {}, slot, volume);
}
void STPlay(int32_t slot) {
    LogSound("STPlay", {}, slot);
}
uint32_t STLength(int32_t slot) {
    // Only slots 1..6 have a length; any other slot gives 0.
    return slot >= 1 && slot <= 6 ? S().waveLengths[static_cast<size_t>(slot - 1)] : 0;
}
void STPlayFrom(int32_t slot, uint32_t ms) {
    LogSound("STPlayFrom", {}, slot, static_cast<int32_t>(ms));
}

// ---- system services ----

int16_t GetAsyncKeyState(int32_t key) {
    State& s = S();
    const bool down = KeyDownNow(key);
    // 0x8000 means the key is down now. Bit 1 means it was pressed since this key was last asked
    // about, and asking clears it.
    int16_t result = down ? static_cast<int16_t>(0x8000) : 0;
    if (s.pressedSinceCall[key]) result |= 1;
    s.pressedSinceCall[key] = false;
    return result;
}
int32_t JoystickRead(int32_t id, JoystickReading* reading) {
    // Only joystick 0 exists, and only when a test has set it present; otherwise the reading is
    // left untouched.
    if (id != 0 || !S().joystickPresent) return kJoyErrUnplugged;
    *reading = S().joystick;
    return 0;
}
uint32_t timeGetTime() {
    return S().clock;
}
uint32_t timeGetDevCapsPeriodMin() {
    return 1;
}
void timeBeginPeriod(uint32_t) {}
void timeEndPeriod(uint32_t) {}
void SleepMs(uint32_t ms) {
    // Sleeping advances the fake clock by at least one millisecond, so a waiting loop always moves
    // on.
    S().clock += ms > 0 ? ms : 1;
}
void DoEvents() {
    State& s = S();
    // A close requested by a test runs the handler once, at the next DoEvents.
    if (s.closePending) {
        s.closePending = false;
        if (s.closeHandler) s.closeHandler();
    }
}
void SetWindowCloseHandler(void (*handler)()) {
    S().closeHandler = handler;
}
void ShowErrorBox(const std::string& title, const std::string& text) {
    S().boxes.push_back({title, text});
}
void ShowMainWindow() {
    S().mainShown = true;
}
void GetMainClientSize(int32_t* w, int32_t* h) {
    *w = 640;
    *h = 480;
}
void PrintToMainWindow(const std::string& line) {
    S().lines.push_back(line);
}
void RefreshMainWindow() {}
int32_t MainWindowHandle() {
    return 1;
}
void ShowDebugWindow() {
    S().debugShown = true;
}
void DebugWindowClear() {
    ++S().debugClears;
}
void DebugWindowBlit(int32_t, int32_t, int32_t, int32_t, const Bitmap&, int32_t, int32_t, int32_t,
                     int32_t, bool) {
    ++S().debugBlits;
}
void DebugWindowRefresh() {}
int32_t DebugWindowDC() {
    return S().debugShown ? kDebugWindowDC : 0;
}
void SetScreenSaverActive(bool a) {
    S().screenSaver = a;
}
void ShowMouseCursor(bool show) {
    S().cursor = show;
}
int32_t DisplayRefreshRate() {
    // A rate of 0 or less falls back to 60.
    return S().refreshRate > 0 ? S().refreshRate : 60;
}
std::string ProgramDirectory() {
    return S().programDir;
}

bool ReplayBarChosen() {
    return S().replayBar;
}
void KeepReplayBarChoice(bool shown) {
    S().replayBar = shown;
}
bool HudCountersChosen() {
    return S().hudCounters;
}
