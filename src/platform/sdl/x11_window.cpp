// The one place that talks to X directly about our own window (kept apart for Xlib's macros).
#include "x11_window.h"

#include <SDL_syswm.h>

namespace kvsdl {

void FitFullScreenWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes)) return;
    if (attributes.width == bounds.w && attributes.height == bounds.h) return;
    // No window manager took the full-screen request (a bare X server such as Xvfb), while SDL
    // already draws for the whole screen: make the window what SDL believes it is.
    XMoveResizeWindow(display, xwindow, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XRaiseWindow(display, xwindow);
    XFlush(display);
}

} // namespace kvsdl

namespace kvsdl {

void OfferOnlyMoveAndClose(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    if (hints == None) return;
    // flags (functions, decorations), functions (move, close), decorations (border, title, menu),
    // input mode, status.
    const long value[5] = {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0};
    XChangeProperty(display, info.info.x11.window, hints, hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 5);
    XFlush(display);
}

} // namespace kvsdl
