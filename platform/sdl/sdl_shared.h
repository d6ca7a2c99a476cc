#pragma once
// What the SDL platform's files share: SDL's video start, the main window with its renderer, and
// the hooks between the window code (window.cpp), the display (graphics.cpp) and the keys
// (input.cpp).
#include "display_settings.h"
#include "sdl_mapping.h"

#include <SDL.h>

namespace kvsdl {

// The player's display and music choices (display.ini beside config.dat), read once.
const DisplaySettings& PlayerSettings();

// Starts SDL's video once; false when no display can be opened (SDL_GetError says why).
bool EnsureVideo();
// The main window, created hidden with its renderer on first use; nullptr without a display.
SDL_Window* MainWindow();
SDL_Renderer* MainRenderer();
// Shows the main window (if hidden) and gives it the keyboard.
void ShowAndFocusMainWindow();
// Destroys both windows and the renderer (the display is closed).
void CloseWindows();
// Full screen (borderless over the desktop) or the window; false when the switch failed.
bool SetFullScreen(bool fullScreen);
bool FullScreenNow();
// Alt+Enter: asks for a switch between window and full screen, made by the next call of
// SwitchIfAsked on the game's thread (the key watch runs inside SDL's event pump).
void AskFullScreenSwitch();
void SwitchIfAsked();
// Where the picture goes on the main window's renderer now.
SDL_Rect PicturePlacement(SDL_Renderer* renderer);
bool SmoothPicture();

// Closes the font of the start-up progress text (opened again should the text be drawn).
void CloseProgressFont();

// x11_window.cpp: after a desktop full-screen request, makes sure the X window covers the screen.
void FitFullScreenWindow(SDL_Window* window);
// x11_window.cpp: a fixed-size window offers neither minimise nor maximise (where the window
// manager reads the Motif hints).
void OfferOnlyMoveAndClose(SDL_Window* window);
// icon.cpp
void SetProgramIcon(SDL_Window* window);

// graphics.cpp: presents the last picture again; false when none was presented since DTInit.
bool RepresentPicture();
// graphics.cpp: drops the screen texture and the hold on the window surface before the renderer
// goes away.
void ReleaseScreenTexture();

// window.cpp: outlines a rectangle on the debug window's picture.
void OutlineOnMirror(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t penWidth,
                     uint32_t rgb);

// controls.cpp: controls.ini beside config.dat; the player's controls are read on first use (or by
// ReadPlayerControls), the pad map with them.
std::string ControlsPath();
void ReadPlayerControls();
const KeyBinding& PlayerBinding(int32_t virtualKey);
bool IsScreenshotKey(SDL_Scancode key);

// screenshot.cpp: asks for a screenshot of the next picture presented (from the key watch).
void AskScreenshot();
// screenshot.cpp: on presenting `pixels` (640 x 480, 0x00RRGGBB), writes it when one was asked
// for; the file is written on a thread of its own.
void TakeScreenshotIfAsked(const uint32_t* pixels, int width, int height);
// screenshot.cpp: the same for a loop that presents no more pictures (the pause presents once
// and waits): once a screenshot has waited kLateScreenshotMs, `pixels` is taken as it stands.
constexpr uint32_t kLateScreenshotMs = 60;
void TakeScreenshotIfLate(const uint32_t* pixels, int width, int height);
// screenshot.cpp: waits for the screenshots still being written (at the display's end).
void FinishScreenshots();
// graphics.cpp: a late screenshot of the back buffer, from the message pump.
void ServeLateScreenshot();

// input.cpp: starts counting key-down events once SDL's events run.
void WatchKeyPresses();

} // namespace kvsdl
