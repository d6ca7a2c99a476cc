// The main window with its progress text, the debug mirror window, the message pump, the error
// box and the small desktop services.
#include "window.h"
#include "base/shell_flags.h"
#include "base/view_options.h"
#include "box_text.h"
#include "icon.h"
#include "input.h"
#include "mirror_picture.h"
#include "platform/common/software_surfaces.h"
#include "platform/system.h"
#include "scaling.h"
#include "screen_saver.h"
#include "ticks.h"
#include "x11_window.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr int kFontPoints = 13;
constexpr int kLineHeight = 16;
constexpr int kClientWidth = kvsdl::kPictureWidth;
constexpr int kClientHeight = kvsdl::kPictureHeight;

struct Windows {
    int videoState = 0; // 0 not tried, 1 running, -1 no display
    SDL_Window* main = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Window* debug = nullptr;
    // The debug mirror's picture, made when the mirror is first used (most runs never do).
    std::unique_ptr<kvsdl::MirrorPicture> mirrorPicture;
    SDL_Surface* mirrorSurface = nullptr; // wraps mirror's pixels
    kvsdl::MirrorPicture& Mirror() {
        if (!mirrorPicture) mirrorPicture = std::make_unique<kvsdl::MirrorPicture>();
        return *mirrorPicture;
    }
    std::vector<std::string> lines;
    TTF_Font* font = nullptr;
    bool fontTried = false;
    void (*closeHandler)() = nullptr;
    Uint32 lastPump = 0;
    int cursorRequest = -1;
    bool fullScreen = false;
    bool switchAsked = false;
    bool settingsRead = false;
    kvsdl::DisplaySettings settings;
};

Windows& W() {
    static Windows windows;
    return windows;
}

kvsdl::PictureHooks& Hooks() {
    static kvsdl::PictureHooks hooks;
    return hooks;
}

int SDLCALL WatchSurfaceChange(void*, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED && W().main &&
        e->window.windowID == SDL_GetWindowID(W().main) && Hooks().surfaceChanging)
        Hooks().surfaceChanging();
    return 1;
}

int SDLCALL WatchFullScreenKey(void*, SDL_Event* e) {
    if (kvsdl::IsFullScreenKey(*e)) kvsdl::AskFullScreenSwitch();
    return 1;
}

void ApplyDesktopRequests() {
    const Windows& w = W();
    if (w.videoState != 1) return;
    kvsdl::ApplyScreenSaver();
    if (w.cursorRequest >= 0) SDL_ShowCursor(w.cursorRequest ? SDL_ENABLE : SDL_DISABLE);
}

// True for OpenGL drivers that draw on the processor: a plain software renderer is cheaper there.
bool IsSoftwareGl() {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* name = getString(0x1F01); // GL_RENDERER
    if (!name) return false;
    const std::string renderer(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(soft) != std::string::npos) return true;
    return false;
}

// Without a graphics device node every OpenGL draws on the processor; trying one would only map
// its large libraries for nothing.
bool MayHaveGpu() {
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && *soft != '0')
        return false;
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("render", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
}

// The window's multiple of 640 x 480 for the desktop it is on.
int WindowScaleNow() {
    const Windows& w = W();
    const int display = w.main ? std::max(SDL_GetWindowDisplayIndex(w.main), 0) : 0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
    return kvsdl::WindowScale(usable.w, usable.h, kvsdl::PlayerSettings().windowScale);
}

void Dress(SDL_Window* window) {
    kvsdl::SetProgramIcon(window);
    kvsdl::OfferOnlyMoveAndClose(window);
}

SDL_Window* NewMainWindow() {
    const int scale = WindowScaleNow();
    SDL_Window* window =
        SDL_CreateWindow("KORVANTH", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kClientWidth * scale, kClientHeight * scale, SDL_WINDOW_HIDDEN);
    if (window) Dress(window);
    return window;
}

// Makes the main window and its renderer: an accelerated one where a real GPU draws, else SDL's
// software renderer (cheaper than an OpenGL that draws on the processor).
void OpenMainWindow() {
    Windows& w = W();
    w.main = NewMainWindow();
    if (!w.main) return;
    if (MayHaveGpu()) {
        // Made while the window is hidden: an OpenGL renderer may re-create the window.
        w.renderer = SDL_CreateRenderer(w.main, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (w.renderer && SDL_GetRendererInfo(w.renderer, &info) == 0 && info.name &&
            std::string(info.name).rfind("opengl", 0) == 0 && IsSoftwareGl()) {
            SDL_DestroyRenderer(w.renderer);
            w.renderer = nullptr;
            // The window now belongs to OpenGL; a new one lets its libraries go.
            SDL_DestroyWindow(w.main);
            w.main = NewMainWindow();
            if (!w.main) return;
        }
    }
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.main, -1, SDL_RENDERER_SOFTWARE);
}

// Without a display SDL falls back to drivers that show nothing; unless someone chose one on
// purpose (SDL_VIDEODRIVER), a game nobody can see is better reported as no display.
bool InvisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_GetHint(SDL_HINT_VIDEODRIVER)) return false;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy" && name != "evdev") return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("no X11 or Wayland display found");
    return true;
}

bool Shown(SDL_Window* window) {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
}

TTF_Font* Font() {
    Windows& w = W();
    if (!w.fontTried) {
        w.fontTried = true;
        if (TTF_WasInit() || TTF_Init() == 0) w.font = TTF_OpenFont(kFontPath, kFontPoints);
    }
    return w.font;
}

void DrawProgressText() {
    Windows& w = W();
    SDL_Renderer* r = w.renderer;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // The text grows with the picture: drawn at the picture's scale, inside its place.
    const SDL_Rect place = kvsdl::PicturePlacement(r);
    const float scale = static_cast<float>(place.w) / kClientWidth;
    SDL_RenderSetScale(r, scale, scale);
    const int left = static_cast<int>(place.x / scale), top = static_cast<int>(place.y / scale);
    if (TTF_Font* font = Font()) {
        int y = top;
        for (const std::string& line : w.lines) {
            if (!line.empty()) {
                SDL_Surface* text =
                    TTF_RenderUTF8_Blended(font, line.c_str(), {224, 224, 224, 255});
                if (text) {
                    if (SDL_Texture* t = SDL_CreateTextureFromSurface(r, text)) {
                        const SDL_Rect dest{left + 2, y, text->w, text->h};
                        SDL_RenderCopy(r, t, nullptr, &dest);
                        SDL_DestroyTexture(t);
                    }
                    SDL_FreeSurface(text);
                }
            }
            y += kLineHeight;
        }
    }
    SDL_RenderSetScale(r, 1, 1);
    SDL_RenderPresent(r);
}

void RepaintMain() {
    Windows& w = W();
    if (!w.main || !w.renderer) return;
    const kvsdl::PictureHooks& hooks = Hooks();
    if (!hooks.represent || !hooks.represent()) DrawProgressText();
}

void PresentMirror() {
    Windows& w = W();
    if (!w.debug) return;
    SDL_Surface* target = SDL_GetWindowSurface(w.debug);
    if (!target) return;
    if (!w.mirrorSurface) {
        // The picture's pixel array never moves, so one wrapper serves for good.
        w.mirrorSurface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(w.Mirror().Pixels().data()), kvsdl::MirrorPicture::kWidth,
            kvsdl::MirrorPicture::kHeight, 32, kvsdl::MirrorPicture::kWidth * 4,
            SDL_PIXELFORMAT_RGB888);
        if (!w.mirrorSurface) return;
    }
    SDL_BlitSurface(w.mirrorSurface, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(w.debug);
}

} // namespace

namespace kvsdl {

std::string DisplaySettingsPath() {
    // Beside config.dat: the game chooses that folder before it opens any window.
    return (ProgramFolder.empty() ? ProgramDirectory() : ProgramFolder) + kDisplaySettingsFile;
}

const DisplaySettings& PlayerSettings() {
    Windows& w = W();
    if (!w.settingsRead) {
        w.settingsRead = true;
        w.settings = LoadDisplaySettings(DisplaySettingsPath());
        // The player's choice, until K changes it in the game.
        ShipHitBoxShown = w.settings.hitBox;
    }
    return w.settings;
}

void CloseProgressFont() {
    Windows& w = W();
    if (w.font) TTF_CloseFont(w.font);
    if (TTF_WasInit()) TTF_Quit();
    w.font = nullptr;
    w.fontTried = false;
}

bool FullScreenNow() {
    return W().fullScreen;
}

bool SmoothPicture() {
    return W().fullScreen && PlayerSettings().smoothFill;
}

SDL_Rect PicturePlacement(SDL_Renderer* renderer) {
    int width = kClientWidth, height = kClientHeight;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    const PictureRect p = PlacePicture(width, height, SmoothPicture());
    return {p.x, p.y, p.width, p.height};
}

bool SetFullScreen(bool fullScreen) {
    Windows& w = W();
    if (!w.main) return false;
    if (SDL_SetWindowFullscreen(w.main, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    w.fullScreen = fullScreen;
    if (fullScreen) {
        FitFullScreenWindow(w.main);
    } else {
        const int scale = WindowScaleNow();
        const int display = std::max(SDL_GetWindowDisplayIndex(w.main), 0);
        SDL_SetWindowSize(w.main, kClientWidth * scale, kClientHeight * scale);
        SDL_SetWindowPosition(w.main, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        OfferOnlyMoveAndClose(w.main);
    }
    return true;
}

void SetPictureHooks(const PictureHooks& hooks) {
    Hooks() = hooks;
}

void AskFullScreenSwitch() {
    W().switchAsked = true;
}

void SwitchIfAsked() {
    Windows& w = W();
    if (!w.switchAsked) return;
    w.switchAsked = false;
    if (!Shown(w.main) || !SetFullScreen(!w.fullScreen)) return;
    // The pointer has no use over the full-screen picture; the window keeps it.
    SDL_ShowCursor(w.fullScreen ? SDL_DISABLE : SDL_ENABLE);
    ShowAndFocusMainWindow();
    RepaintMain();
}

bool EnsureVideo() {
    Windows& w = W();
    if (w.videoState == 0) {
        // SDL switches the screen saver off by default; the game decides that itself.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0"); // the game times its own frames
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Window surfaces (the software renderer's, the mirror's) go straight to X: through
        // SDL's default OpenGL texture they cost far more under a software OpenGL (Xvfb).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_APP_NAME, "KORVANTH");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && !InvisibleDriver()) {
            w.videoState = 1;
            SDL_StopTextInput(); // key states only: no input method
            // Before any renderer's: the renderer's own watch may make the window a new surface.
            SDL_AddEventWatch(WatchSurfaceChange, nullptr);
            WatchKeyPresses();
            SDL_AddEventWatch(WatchFullScreenKey, nullptr);
            ApplyDesktopRequests();
        } else {
            w.videoState = -1;
        }
    }
    return w.videoState == 1;
}

SDL_Window* MainWindow() {
    Windows& w = W();
    if (w.main || !EnsureVideo()) return w.main;
    OpenMainWindow();
    if (!w.renderer) {
        if (w.main) SDL_DestroyWindow(w.main);
        w.main = nullptr;
        return nullptr;
    }
    return w.main;
}

SDL_Renderer* MainRenderer() {
    MainWindow();
    return W().renderer;
}

void ShowAndFocusMainWindow() {
    SDL_Window* main = MainWindow();
    if (!main) return;
    SDL_ShowWindow(main);
    // Without a window manager nobody else gives the window the keyboard.
    SDL_RaiseWindow(main);
    SDL_SetWindowInputFocus(main);
    SDL_PumpEvents();
}

void CloseWindows() {
    Windows& w = W();
    if (Hooks().release) Hooks().release();
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.main) SDL_DestroyWindow(w.main);
    if (w.mirrorSurface) SDL_FreeSurface(w.mirrorSurface);
    if (w.debug) SDL_DestroyWindow(w.debug);
    CloseProgressFont();
    w.renderer = nullptr;
    w.main = nullptr;
    w.mirrorSurface = nullptr;
    w.debug = nullptr;
    w.fullScreen = false;
}

} // namespace kvsdl

void ShowMainWindow() {
    kvsdl::ShowAndFocusMainWindow();
    RepaintMain();
}

void GetMainClientSize(int32_t* width, int32_t* height) {
    // The window and full screen scale the picture, so the game always sees 640 x 480.
    if (width) *width = kClientWidth;
    if (height) *height = kClientHeight;
}

void PrintToMainWindow(const std::string& line) {
    W().lines.push_back(line);
}

void RefreshMainWindow() {
    RepaintMain();
    SDL_PumpEvents();
}

int32_t MainWindowHandle() {
    return 1;
}

void ShowDebugWindow() {
    Windows& w = W();
    if (!w.debug && kvsdl::EnsureVideo()) {
        w.debug = SDL_CreateWindow("frmDebug", 0, 0, kClientWidth, kClientHeight, 0);
        if (w.debug) Dress(w.debug);
    }
    if (!w.debug) return;
    SDL_ShowWindow(w.debug);
    PresentMirror();
    if (Shown(w.main)) kvsdl::ShowAndFocusMainWindow(); // the keys belong to the game window
}

void DebugWindowClear() {
    W().Mirror().Clear();
}

void DebugWindowBlit(int32_t x, int32_t y, int32_t width, int32_t height, const Bitmap& source,
                     int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight, bool copy) {
    W().Mirror().Blit(x, y, width, height, source, srcX, srcY, srcWidth, srcHeight, copy);
}

void DebugWindowRefresh() {
    PresentMirror();
}

int32_t DebugWindowDC() {
    return W().debug ? kDebugWindowDC : 0;
}

void kvsdl::OutlineOnMirror(int32_t left, int32_t top, int32_t right, int32_t bottom,
                            int32_t penWidth, uint32_t rgb) {
    W().Mirror().Outline(left, top, right, bottom, penWidth, rgb);
}

void SetWindowCloseHandler(void (*handler)()) {
    W().closeHandler = handler;
}

void DoEvents() {
    Windows& w = W();
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    // Frame waits call this in a tight loop; once a millisecond reaches the window system often
    // enough and keeps the loop from costing a core.
    const Uint32 now = kvsdl::Ticks();
    if (now == w.lastPump) return;
    w.lastPump = now;
    if (Hooks().serveLateScreenshot) Hooks().serveLateScreenshot();
    const Uint32 mainId = w.main ? SDL_GetWindowID(w.main) : 0;
    const Uint32 debugId = w.debug ? SDL_GetWindowID(w.debug) : 0;
    bool close = false, repaintMain = false, repaintDebug = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) close = true;
        if (e.type == SDL_JOYDEVICEADDED || e.type == SDL_JOYDEVICEREMOVED)
            kvsdl::ApplyScreenSaver();
        if (e.type != SDL_WINDOWEVENT) continue;
        const bool ours = e.window.windowID == mainId || e.window.windowID == debugId;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            close = close || ours;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            repaintMain = repaintMain || (mainId && e.window.windowID == mainId);
            repaintDebug = repaintDebug || (debugId && e.window.windowID == debugId);
            break;
        default:
            break;
        }
    }
    if (repaintMain) RepaintMain();
    if (repaintDebug) PresentMirror();
    kvsdl::SwitchIfAsked();
    if (close && w.closeHandler) w.closeHandler();
}

void ShowErrorBox(const std::string& title, const std::string& text) {
    // The texts break lines with CR LF; SDL's box and a terminal want LF.
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            plain += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            plain += '\n';
        }
    }
    std::fprintf(stderr, "%s\n%s\n", title.c_str(), plain.c_str());
    std::fflush(stderr);

    Windows& w = W();
    SDL_Window* parent = Shown(w.main) ? w.main : nullptr;
    // A box behind a full-screen picture could be neither seen nor closed.
    if (parent && (SDL_GetWindowFlags(parent) & SDL_WINDOW_FULLSCREEN)) kvsdl::SetFullScreen(false);
    // The box keeps to the screen it shows on (the smallest the game runs on when that is not
    // known yet); standard error above keeps each line whole.
    int screenWidth = 640;
    SDL_Rect bounds;
    if (SDL_WasInit(SDL_INIT_VIDEO) &&
        SDL_GetDisplayUsableBounds(parent ? std::max(SDL_GetWindowDisplayIndex(parent), 0) : 0,
                                   &bounds) == 0)
        screenWidth = bounds.w;
    const std::string wrapped = kvsdl::WrapBoxText(plain, kvsdl::BoxColumnsForScreen(screenWidth));
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), wrapped.c_str(), parent);
}

void SetScreenSaverActive(bool active) {
    kvsdl::AskScreenSaverActive(active);
}

void ShowMouseCursor(bool show) {
    W().cursorRequest = show ? 1 : 0;
    ApplyDesktopRequests();
}

int32_t DisplayRefreshRate() {
    constexpr int32_t kUnknown = 60;
    Windows& w = W();
    // Asking opens no window: before there is one, the first display's.
    if (w.videoState != 1) return kUnknown;
    const int display = w.main ? SDL_GetWindowDisplayIndex(w.main) : 0;
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return kUnknown;
    return mode.refresh_rate > 0 ? mode.refresh_rate : kUnknown;
}

std::string ProgramDirectory() {
    std::string dir = "./";
    if (char* base = SDL_GetBasePath()) {
        dir = base;
        SDL_free(base);
    }
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}
