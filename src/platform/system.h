#pragma once
// The system services the game polls: key state by Windows virtual-key number, the first
// joystick, a millisecond clock, message boxes, the main window (and the debug mirror window),
// the message pump, the screen saver and the mouse cursor.
#include <cstdint>
#include <string>

struct Bitmap;

// Virtual-key numbers used by the game.
enum VirtualKey : int32_t {
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33, // Page Up
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_N = 78,
    VK_X = 88,
    VK_Y = 89,
    VK_Z = 90,
    VK_F6 = 117,
    VK_F7 = 118,
    VK_F8 = 119,
    VK_F9 = 120,
    VK_F11 = 122,
    VK_F12 = 123,
};

// Bit 15 set: the key is down now. Bit 0 set: it was pressed since the previous call for it.
int16_t GetAsyncKeyState(int32_t virtualKey);

// One joystick reading: axes 0..65535 (32767 centre), buttons as a bit word (bit 0 = button 1).
struct JoystickReading {
    uint32_t x = 32767;
    uint32_t y = 32767;
    uint32_t buttons = 0;
};
constexpr int32_t kJoyErrUnplugged = 167;
// Reads joystick `id` (0 = the first); returns 0 on success, otherwise an error code.
int32_t JoystickRead(int32_t id, JoystickReading* reading);

// Milliseconds since an arbitrary start; wraps like a 32-bit counter.
uint32_t timeGetTime();
uint32_t timeGetDevCapsPeriodMin();
void timeBeginPeriod(uint32_t period);
void timeEndPeriod(uint32_t period);
// Gives up the processor until the millisecond clock has moved on by `milliseconds` (0: to its
// next tick).
void SleepMs(uint32_t milliseconds);

// Processes pending window messages. A close request of either window calls the close handler.
void DoEvents();
void SetWindowCloseHandler(void (*handler)());

// Message box with the error icon; the same text also goes to standard error.
void ShowErrorBox(const std::string& title, const std::string& text);

// The main window: caption "KORVANTH", client area 640 x 480, centred on the screen.
void ShowMainWindow();
void GetMainClientSize(int32_t* width, int32_t* height);
// Progress texts of the loading steps, one line each from the top left of the client area.
void PrintToMainWindow(const std::string& line);
void RefreshMainWindow();
int32_t MainWindowHandle();

// The debug mirror window "frmDebug" at (0, 0) of the screen. Mirrored pictures are ORed onto it
// (black leaves it unchanged) unless `copy` is set.
void ShowDebugWindow();
void DebugWindowClear();
void DebugWindowBlit(int32_t x, int32_t y, int32_t width, int32_t height, const Bitmap& source,
                     int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight, bool copy);
void DebugWindowRefresh();
// The debug window's device context for DCRectangle; 0 while the window is not shown.
int32_t DebugWindowDC();

// Pictures a second the display of the main window shows: 60 when it cannot tell.
int32_t DisplayRefreshRate();

void SetScreenSaverActive(bool active);
void ShowMouseCursor(bool show);

// Folder of the running program, ending in "/".
std::string ProgramDirectory();
