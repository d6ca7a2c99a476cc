// The graphics library: the shared software back buffer and sheets, presented through an SDL
// renderer in the main window (the window, or borderless full screen over the desktop), scaled by
// a whole multiple on black or, by the player's choice in full screen, smoothly.
#include "base/graphics.h"
#include "base/errors.h"
#include "frame_cost.h"
#include "platform/common/software_surfaces.h"
#include "sdl_shared.h"

#include <malloc.h>
#include <string>

namespace {

struct Display {
    SoftwareSurfaces surfaces;
    SDL_Texture* screen = nullptr;    // the last presented picture, kept for repaints
    SDL_Renderer* renderer = nullptr; // the screen texture's owner
    bool pictureShown = false;
    int32_t memoryMode = 0;
};

Display& G() {
    static Display display;
    return display;
}

[[noreturn]] void FailInit(const char* what) {
    throw KvError(kErrDeviceUnavailable,
                  std::string("Device unavailable: ") + what + " (" + SDL_GetError() + ")");
}

void Present(SDL_Renderer* r, SDL_Texture* picture) {
    kvsdl::PhaseTimer timer(kvsdl::FramePhase::kPresent);
    const SDL_Rect place = kvsdl::PicturePlacement(r);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(r, &width, &height);
    if (place.x > 0 || place.y > 0 || place.w < width || place.h < height) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r); // the borders around the picture
    }
    SDL_SetTextureScaleMode(picture,
                            kvsdl::SmoothPicture() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_RenderCopy(r, picture, nullptr, &place);
    SDL_RenderPresent(r);
}

kvsdl::PictureBytes PictureMemory(const Display& g) {
    kvsdl::PictureBytes bytes;
    bytes.backBuffer = g.surfaces.BackBuffer().pixels.capacity() * sizeof(uint32_t);
    for (int id = 1; id < SoftwareSurfaces::kCount; ++id) {
        const Surface& sheet = g.surfaces.Get(id);
        if (!sheet.Exists()) continue;
        bytes.sheets += sheet.pixels.capacity() * sizeof(uint32_t);
        ++bytes.sheetCount;
    }
    int w = 0, h = 0;
    if (SDL_QueryTexture(g.screen, nullptr, nullptr, &w, &h) == 0)
        bytes.window += static_cast<size_t>(w) * h * sizeof(uint32_t);
    // SDL's software renderer draws into the window's own surface in memory.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(g.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
        SDL_GetRendererOutputSize(g.renderer, &w, &h) == 0)
        bytes.window += static_cast<size_t>(w) * h * sizeof(uint32_t);
    return bytes;
}

} // namespace

namespace kvsdl {

bool RepresentPicture() {
    Display& g = G();
    if (!g.pictureShown || !g.screen) return false;
    Present(g.renderer, g.screen);
    return true;
}

void ReleaseScreenTexture() {
    Display& g = G();
    if (g.screen) SDL_DestroyTexture(g.screen);
    g.screen = nullptr;
    g.renderer = nullptr;
    g.pictureShown = false;
}

} // namespace kvsdl

// Set while the replay theatre re-plays frames no one is to see: the window keeps the last
// picture shown.
bool PicturesUnseen = false;

void DTInit(int32_t mode, int32_t) {
    Display& g = G();
    if (!kvsdl::EnsureVideo()) FailInit("no display");
    SDL_Window* window = kvsdl::MainWindow();
    SDL_Renderer* r = kvsdl::MainRenderer();
    if (!window || !r) FailInit("cannot open the window");
    kvsdl::ReleaseScreenTexture();
    g.screen = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kBackBufferWidth, kBackBufferHeight);
    if (!g.screen) FailInit("cannot create the screen picture");
    g.renderer = r;
    // 17 and 273 differ only in the bit of 256: set means in the window.
    const bool fullScreen = (mode & 256) == 0;
    if (!kvsdl::SetFullScreen(fullScreen))
        FailInit(fullScreen ? "cannot switch to full screen" : "cannot leave full screen");
    g.surfaces.Open();
    kvsdl::ShowAndFocusMainWindow();
    if (fullScreen) kvsdl::FitFullScreenWindow(window);
}

void DTSetMemoryMode(int32_t mode) {
    G().memoryMode = mode;
} // one kind of memory here

void DTCreateSprite(SurfaceId id, const Bitmap* bitmap, int32_t width, int32_t height) {
    G().surfaces.CreateSprite(id, bitmap, width, height);
}

void DTSetColorKey(SurfaceId id, int32_t colour) {
    G().surfaces.SetColorKey(id, colour);
}

void DTClear(int32_t, int32_t, int32_t) {
    if (PicturesUnseen) return;
    kvsdl::PhaseTimer timer(kvsdl::FramePhase::kClear);
    G().surfaces.Clear();
}

void DTBitBlt(SurfaceId dest, int32_t x, int32_t y, int32_t width, int32_t height, SurfaceId src,
              int32_t srcX, int32_t srcY, int32_t) {
    kvsdl::PhaseTimer timer(kvsdl::FramePhase::kDraw);
    G().surfaces.BitBlt(dest, x, y, width, height, src, srcX, srcY);
}

void DTStretchBlt(SurfaceId dest, int32_t x, int32_t y, int32_t width, int32_t height,
                  SurfaceId src, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                  int32_t) {
    kvsdl::PhaseTimer timer(kvsdl::FramePhase::kDraw);
    G().surfaces.StretchBlt(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight);
}

int32_t DTGetDC(SurfaceId surface) {
    return surface == 0 && G().surfaces.IsOpen() ? kBackBufferDC : 0;
}

void DTReleaseDC(SurfaceId, int32_t) {}

void DCRectangle(int32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 int32_t penWidth, int32_t colour) {
    const uint32_t rgb = ColourRefToRgb(colour);
    if (dc == kBackBufferDC) {
        kvsdl::PhaseTimer timer(kvsdl::FramePhase::kDraw);
        Surface& back = G().surfaces.BackBuffer();
        OutlineRectangle(back.pixels, back.width, back.height, left, top, right, bottom, penWidth,
                         rgb);
    } else if (dc == kDebugWindowDC) {
        kvsdl::OutlineOnMirror(left, top, right, bottom, penWidth, rgb);
    }
}

void DTUpdate(int32_t) {
    Display& g = G();
    if (PicturesUnseen) return;
    if (!g.screen || !g.surfaces.IsOpen()) return;
    kvsdl::SwitchIfAsked();
    const Surface& back = g.surfaces.BackBuffer();
    {
        kvsdl::PhaseTimer timer(kvsdl::FramePhase::kUpload);
        SDL_UpdateTexture(g.screen, nullptr, back.pixels.data(),
                          back.width * static_cast<int>(sizeof(uint32_t)));
    }
    Present(g.renderer, g.screen);
    kvsdl::TakeScreenshotIfAsked(back.pixels.data(), back.width, back.height);
    if (!g.pictureShown) {
        // Start-up is over: its progress text is gone for good, and the decoded pictures and
        // file buffers it freed go back to the system instead of staying in the heap.
        kvsdl::CloseProgressFont();
        malloc_trim(0);
    }
    g.pictureShown = true;
    if (kvsdl::FrameCostOn()) kvsdl::EndFrameCost(PictureMemory(g));
}

namespace kvsdl {

void ServeLateScreenshot() {
    Display& g = G();
    // Only once a picture was shown: before, the back buffer holds no picture of the game.
    if (!g.screen || !g.surfaces.IsOpen() || !g.pictureShown) return;
    const Surface& back = g.surfaces.BackBuffer();
    TakeScreenshotIfLate(back.pixels.data(), back.width, back.height);
}

} // namespace kvsdl

void DTEnd() {
    kvsdl::FinishScreenshots();
    G().surfaces.Close();
    kvsdl::CloseWindows();
}
