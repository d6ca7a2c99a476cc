#pragma once
// The SDL platform's windows (window.cpp): SDL's video start, the main window with its renderer,
// full screen and Alt+Enter, where the picture goes, the progress text and the debug mirror.
#include "platform/common/display_settings.h"

#include <SDL.h>

#include <cstdint>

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

// Outlines a rectangle on the debug window's picture.
void OutlineOnMirror(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t penWidth,
                     uint32_t rgb);

// What the window asks of the picture shown in it. The graphics library, which draws on the
// window, hands these over when it starts, so that the window never calls up into it.
struct PictureHooks {
    // Presents the last picture again; false when none was presented since the graphics started.
    bool (*represent)() = nullptr;
    // Drops the screen texture and the hold on the window surface before the renderer goes away.
    void (*release)() = nullptr;
    // A late screenshot of the back buffer, from the message pump.
    void (*serveLateScreenshot)() = nullptr;
    // The main window's size changed: SDL frees its surface at the next use of it. Called as the
    // event is sent, before the renderer or anyone else can use the surface again.
    void (*surfaceChanging)() = nullptr;
};
void SetPictureHooks(const PictureHooks& hooks);

} // namespace kvsdl
