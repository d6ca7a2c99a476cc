// The graphics library: the shared software back buffer and sheets, presented through an SDL
// renderer in the main window (the window, or borderless full screen over the desktop), scaled by
// a whole multiple on black or, by the player's choice in full screen, smoothly. In a 640 x 480
// window on X11 the back buffer lies in the window's own surface: a frame is drawn where it is
// shown, and X is given only the tiles drawn on in it or in the last picture (the rest is black
// in both). Otherwise each frame is copied once from the back buffer towards the window: with
// SDL's software renderer, whose target is the window's own surface anyway, straight onto that
// surface; with the others (and for the smooth fill, which is the renderer's filter) into a
// texture the renderer draws. The frame's clear and copies onto the back buffer are held until it
// is shown: where only a few of them changed since the last frame, only their places are drawn,
// copied and shown again.
#include "platform/graphics.h"
#include "base/errors.h"
#include "frame_cost.h"
#include "platform/common/frame_drawing.h"
#include "platform/common/software_surfaces.h"
#include "scaling.h"
#include "screenshot.h"
#include "window.h"
#include "x11_window.h"

#include <malloc.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

struct Display {
    SoftwareSurfaces surfaces;
    FrameDrawing drawing{surfaces};
    SDL_Renderer* renderer = nullptr;
    bool software = false;         // SDL's software renderer
    SDL_Texture* screen = nullptr; // the texture way's picture, made on first use
    bool screenHoldsPicture = false;
    SDL_Surface* back = nullptr; // the back buffer's pixels as an SDL surface
    // The window surface the last picture was copied onto, and its size: while it stands, a
    // repaint only presents it again.
    SDL_Surface* shownOn = nullptr;
    int shownWidth = 0, shownHeight = 0;
    std::vector<SDL_Rect> shownAreas; // where a frame drawn in part went on the window's surface
    // The tiles drawn on in the picture the window last showed (SoftwareSurfaces::BackInk), and
    // the areas of a frame's changes worked out from them.
    std::vector<uint8_t> shownInk, maybeChanged;
    bool shownInkKnown = false;
    TileAreas tileAreas;
    std::vector<PictureArea> inkAreas;
    bool pictureShown = false;
    bool pictureDrawn = false; // the back buffer changed since the last present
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

bool MakeScreenTexture(Display& g) {
    if (!g.screen)
        g.screen =
            SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                              kBackBufferWidth, kBackBufferHeight);
    return g.screen != nullptr;
}

SDL_Surface* BackSurface(Display& g) {
    const Surface& back = g.surfaces.BackBuffer();
    uint32_t* pixels = g.surfaces.BackPixels();
    if (g.back && g.back->pixels == pixels) return g.back;
    if (g.back) SDL_FreeSurface(g.back);
    g.back = SDL_CreateRGBSurfaceWithFormatFrom(pixels, back.width, back.height, 32,
                                                back.width * static_cast<int>(sizeof(uint32_t)),
                                                SDL_PIXELFORMAT_RGB888);
    return g.back;
}

// The back buffer can lie in the window's own surface when that is the picture, exactly: a
// 640 x 480 window at 1:1 on X11 (whose surface lasts until the window's size changes), in the
// picture's format. Drawn there, a frame needs no copy before it is shown.
bool SurfaceIsThePicture(const Display& g, const SDL_Surface* target) {
    static const bool x11 = [] {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::string(driver) == "x11";
    }();
    const SDL_Rect place = kvsdl::PicturePlacement(g.renderer);
    return x11 && target->w == SoftwareSurfaces::kBackWidth &&
           target->h == SoftwareSurfaces::kBackHeight &&
           target->pitch == SoftwareSurfaces::kBackWidth * static_cast<int>(sizeof(uint32_t)) &&
           target->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(target) &&
           place.x == 0 && place.y == 0 && place.w == target->w && place.h == target->h;
}

// Brings the back buffer home from the window's surface, which is about to change or to be
// drawn by other means; the next picture is copied onto the window whole.
void BackBufferHome(Display& g) {
    if (!g.surfaces.BackBufferElsewhere()) return;
    g.surfaces.PlaceBackBuffer(nullptr);
    g.shownOn = nullptr;
}

// The window's surface is about to go: the back buffer leaves it first.
void SurfaceChanging() {
    BackBufferHome(G());
}

// The back buffer onto the window's surface at the picture's place, black around it: the pixels
// the software renderer's clear and copy of the texture give. Only this draws on the surface
// once it holds a picture, so the borders stay black until the surface or its size changes.
bool CopyOntoWindow(Display& g, SDL_Surface* target, bool bordersBlack) {
    SDL_Surface* back = BackSurface(g);
    if (!back) return false;
    const SDL_Rect place = kvsdl::PicturePlacement(g.renderer);
    if (!bordersBlack) {
        const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
        const SDL_Rect borders[] = {
            {0, 0, target->w, place.y},
            {0, place.y + place.h, target->w, target->h - place.y - place.h},
            {0, place.y, place.x, place.h},
            {place.x + place.w, place.y, target->w - place.x - place.w, place.h},
        };
        for (const SDL_Rect& border : borders)
            if (border.w > 0 && border.h > 0) SDL_FillRect(target, &border, black);
    }
    SDL_Rect to = place;
    if (place.w == back->w && place.h == back->h)
        return SDL_BlitSurface(back, nullptr, target, &to) == 0;
    // A whole multiple on a surface of the picture's own format: the same pixels as SDL's stretch
    // gives, written row by row rather than pixel by pixel.
    const int factor = place.w / back->w;
    if (factor >= 2 && place.w == back->w * factor && place.h == back->h * factor &&
        target->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(target) && place.x >= 0 &&
        place.y >= 0 && place.x + place.w <= target->w && place.y + place.h <= target->h) {
        const int pitch = target->pitch / static_cast<int>(sizeof(uint32_t));
        uint32_t* at = static_cast<uint32_t*>(target->pixels) +
                       static_cast<std::ptrdiff_t>(place.y) * pitch + place.x;
        kvsdl::ScaleWhole(static_cast<const uint32_t*>(back->pixels), back->w, back->h, back->w,
                          factor, at, pitch);
        return true;
    }
    return SDL_BlitScaled(back, nullptr, target, &to) == 0;
}

// Only the changed areas of the back buffer onto the window's surface, which holds the last
// picture: at 1:1 or a whole multiple, on a surface of the picture's own format. Their places on
// the surface go to `shown`. False when the picture is placed otherwise.
bool CopyAreasOntoWindow(Display& g, SDL_Surface* target, const std::vector<PictureArea>& areas,
                         std::vector<SDL_Rect>& shown) {
    const Surface& back = g.surfaces.BackBuffer();
    const SDL_Rect place = kvsdl::PicturePlacement(g.renderer);
    const int factor = place.w / back.width;
    if (factor < 1 || place.w != back.width * factor || place.h != back.height * factor ||
        place.x < 0 || place.y < 0 || place.x + place.w > target->w ||
        place.y + place.h > target->h || target->format->format != SDL_PIXELFORMAT_RGB888 ||
        SDL_MUSTLOCK(target))
        return false;
    const int pitch = target->pitch / static_cast<int>(sizeof(uint32_t));
    kvsdl::ScaleAreas(g.surfaces.BackPixels(), back.width, areas, factor,
                      static_cast<uint32_t*>(target->pixels) +
                          static_cast<std::ptrdiff_t>(place.y) * pitch + place.x,
                      pitch);
    shown.clear();
    for (const PictureArea& a : areas)
        shown.push_back(
            {place.x + a.x * factor, place.y + a.y * factor, a.width * factor, a.height * factor});
    return true;
}

void PresentTexture(SDL_Renderer* r, SDL_Texture* picture) {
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

// The window's surface now shows the back buffer's picture.
void NoteInkShown(Display& g) {
    g.shownInk = g.surfaces.BackInk();
    g.shownInkKnown = g.surfaces.BackInkKnown();
}

// Where a fresh picture can differ from the one the window showed last: the tiles drawn on in
// either (the rest is black in both). False when that is not known.
bool InkAreas(Display& g) {
    if (!g.shownInkKnown || !g.surfaces.BackInkKnown()) return false;
    const std::vector<uint8_t>& ink = g.surfaces.BackInk();
    g.maybeChanged.resize(ink.size());
    for (size_t i = 0; i < ink.size(); ++i)
        g.maybeChanged[i] = ink[i] | g.shownInk[i];
    g.tileAreas.Collect(g.maybeChanged.data(), SoftwareSurfaces::kInkColumns,
                        SoftwareSurfaces::kInkRows, SoftwareSurfaces::kInkTile, g.inkAreas);
    return true;
}

// Shows the picture the back buffer holds, drawn in the window's own surface: only where it can
// have changed when that is known (`changed`, or the ink of both pictures).
bool ShowInPlace(Display& g, SDL_Window* window, SDL_Surface* target, bool fresh,
                 const std::vector<PictureArea>* changed) {
    const std::vector<PictureArea>* areas = nullptr;
    if (fresh && g.shownOn == target)
        areas = changed ? changed : InkAreas(g) ? &g.inkAreas : nullptr;
    // A repaint may show the back buffer between two frames, drawn on anywhere: the next frame is
    // then shown whole.
    if (fresh)
        NoteInkShown(g);
    else
        g.shownInkKnown = false;
    g.shownOn = target;
    g.shownWidth = target->w;
    g.shownHeight = target->h;
    g.screenHoldsPicture = false;
    kvsdl::PhaseTimer timer(kvsdl::FramePhase::kPresent);
    if (!areas) return SDL_UpdateWindowSurface(window) == 0;
    if (areas->empty()) return true; // the window shows this picture already
    g.shownAreas.clear();
    for (const PictureArea& a : *areas)
        g.shownAreas.push_back({a.x, a.y, a.width, a.height});
    return SDL_UpdateWindowSurfaceRects(window, g.shownAreas.data(),
                                        static_cast<int>(g.shownAreas.size())) == 0;
}

// Shows the back buffer (`fresh`) or the last picture shown again; false when there is no way.
// `changed`, when given, lists the only areas where a fresh picture differs from the last one.
bool ShowPicture(Display& g, bool fresh, const std::vector<PictureArea>* changed = nullptr) {
    if (g.software && !kvsdl::SmoothPicture()) {
        SDL_Window* window = SDL_RenderGetWindow(g.renderer);
        SDL_Surface* target = SDL_GetWindowSurface(window);
        if (g.surfaces.BackBufferElsewhere() &&
            (!target || target->pixels != g.surfaces.BackPixels())) {
            // The surface went without a word, and the picture with it: never read what is gone.
            g.surfaces.LoseBackBufferPlace();
            g.drawing.Reset();
            g.shownOn = nullptr;
        }
        if (target && SurfaceIsThePicture(g, target)) {
            if (g.surfaces.BackBufferElsewhere() && g.surfaces.BackPixels() == target->pixels)
                return ShowInPlace(g, window, target, fresh, changed);
            if (fresh) {
                // The one copy: from now on the frames are drawn where they are shown.
                kvsdl::PhaseTimer timer(kvsdl::FramePhase::kCopy);
                BackBufferHome(g);
                g.surfaces.PlaceBackBuffer(static_cast<uint32_t*>(target->pixels));
                g.shownOn = nullptr;
                return ShowInPlace(g, window, target, fresh, nullptr);
            }
        }
        BackBufferHome(g);
        if (target) {
            const bool same =
                target == g.shownOn && target->w == g.shownWidth && target->h == g.shownHeight;
            bool inPart = false;
            if (fresh && same && changed) {
                kvsdl::PhaseTimer timer(kvsdl::FramePhase::kCopy);
                inPart = CopyAreasOntoWindow(g, target, *changed, g.shownAreas);
                if (inPart) NoteInkShown(g);
            }
            if (inPart) {
                // The rest of the window already shows the same pixels.
                if (g.shownAreas.empty()) return true;
                kvsdl::PhaseTimer timer(kvsdl::FramePhase::kPresent);
                return SDL_UpdateWindowSurfaceRects(window, g.shownAreas.data(),
                                                    static_cast<int>(g.shownAreas.size())) == 0;
            }
            if (fresh || !same) {
                kvsdl::PhaseTimer timer(kvsdl::FramePhase::kCopy);
                if (!CopyOntoWindow(g, target, same)) return false;
                NoteInkShown(g);
            }
            g.shownOn = target;
            g.shownWidth = target->w;
            g.shownHeight = target->h;
            g.screenHoldsPicture = false;
            kvsdl::PhaseTimer timer(kvsdl::FramePhase::kPresent);
            SDL_RenderPresent(g.renderer);
            return true;
        }
    }
    BackBufferHome(g); // the renderer draws on the window's surface
    if (!MakeScreenTexture(g)) return false;
    if (fresh || !g.screenHoldsPicture) {
        kvsdl::PhaseTimer timer(kvsdl::FramePhase::kCopy);
        const Surface& back = g.surfaces.BackBuffer();
        SDL_UpdateTexture(g.screen, nullptr, g.surfaces.BackPixels(),
                          back.width * static_cast<int>(sizeof(uint32_t)));
        g.screenHoldsPicture = true;
    }
    g.shownOn = nullptr;
    kvsdl::PhaseTimer timer(kvsdl::FramePhase::kPresent);
    PresentTexture(g.renderer, g.screen);
    return true;
}

kvsdl::PictureBytes PictureMemory(const Display& g) {
    kvsdl::PictureBytes bytes;
    // None of its own while it lies in the window's surface.
    bytes.backBuffer = g.surfaces.BackBuffer().pixels.capacity() * sizeof(uint32_t);
    for (int id = 1; id < SoftwareSurfaces::kCount; ++id) {
        const Surface& sheet = g.surfaces.Get(id);
        if (!sheet.Exists()) continue;
        bytes.sheets += sheet.pixels.capacity() * sizeof(uint32_t) +
                        sheet.rowRuns.capacity() * sizeof(uint32_t) +
                        sheet.runs.capacity() * sizeof(PixelRun);
        ++bytes.sheetCount;
    }
    int w = 0, h = 0;
    if (g.screen && SDL_QueryTexture(g.screen, nullptr, nullptr, &w, &h) == 0)
        bytes.texture = static_cast<size_t>(w) * h * sizeof(uint32_t);
    if (g.software && SDL_GetRendererOutputSize(g.renderer, &w, &h) == 0)
        bytes.windowSurface = static_cast<size_t>(w) * h * sizeof(uint32_t);
    return bytes;
}

// The window's hooks (kvsdl::PictureHooks), handed over by DTInit.
bool RepresentPicture() {
    Display& g = G();
    if (!g.pictureShown || !g.renderer) return false;
    return ShowPicture(g, false);
}

void ReleaseScreenTexture() {
    Display& g = G();
    BackBufferHome(g); // before the window and its surface go
    if (g.screen) SDL_DestroyTexture(g.screen);
    if (g.back) SDL_FreeSurface(g.back);
    g.screen = nullptr;
    g.screenHoldsPicture = false;
    g.back = nullptr;
    g.shownOn = nullptr;
    g.renderer = nullptr;
    g.pictureShown = false;
}

void ServeLateScreenshot();

} // namespace

// Set while the replay theatre re-plays frames no one is to see: the window keeps the last
// picture shown.
bool PicturesUnseen = false;

void DTInit(int32_t mode, int32_t) {
    Display& g = G();
    if (!kvsdl::EnsureVideo()) FailInit("no display");
    SDL_Window* window = kvsdl::MainWindow();
    SDL_Renderer* r = kvsdl::MainRenderer();
    if (!window || !r) FailInit("cannot open the window");
    kvsdl::SetPictureHooks(
        {RepresentPicture, ReleaseScreenTexture, ServeLateScreenshot, SurfaceChanging});
    ReleaseScreenTexture();
    g.renderer = r;
    kvsdl::PlayerSettings(); // display.ini's drawing choices, before the first picture
    SDL_RendererInfo info{};
    g.software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // The software renderer needs the texture only for the smooth fill.
    if (!g.software && !MakeScreenTexture(g)) FailInit("cannot create the screen picture");
    // 17 and 273 differ only in the bit of 256: set means in the window.
    const bool fullScreen = (mode & 256) == 0;
    if (!kvsdl::SetFullScreen(fullScreen))
        FailInit(fullScreen ? "cannot switch to full screen" : "cannot leave full screen");
    g.surfaces.Open();
    g.drawing.Reset();
    kvsdl::ShowAndFocusMainWindow();
    if (fullScreen) kvsdl::FitFullScreenWindow(window);
}

void DTSetMemoryMode(int32_t mode) {
    G().memoryMode = mode;
} // one kind of memory here

void DTCreateSprite(SurfaceId id, const Bitmap* bitmap, int32_t width, int32_t height) {
    G().drawing.DrawHeld(); // the held copies read the sheets as they are now
    G().surfaces.CreateSprite(id, bitmap, width, height);
}

void DTCreateSprite(SurfaceId id, Bitmap&& bitmap, int32_t width, int32_t height) {
    G().drawing.DrawHeld();
    G().surfaces.CreateSprite(id, std::move(bitmap), width, height);
}

void DTSetColorKey(SurfaceId id, int32_t colour) {
    G().drawing.DrawHeld();
    G().surfaces.SetColorKey(id, colour);
}

void DTClear(int32_t, int32_t, int32_t) {
    if (PicturesUnseen) return;
    G().drawing.Clear();
    G().pictureDrawn = true;
}

void DTBitBlt(SurfaceId dest, int32_t x, int32_t y, int32_t width, int32_t height, SurfaceId src,
              int32_t srcX, int32_t srcY, int32_t flags) {
    Display& g = G();
    const int32_t opacity = flags & kBlitOpacity;
    if (dest == 0 && g.surfaces.IsOpen()) {
        g.drawing.BitBlt(x, y, width, height, src, srcX, srcY, opacity);
        g.pictureDrawn = true;
        return;
    }
    g.drawing.DrawHeld();
    kvsdl::PhaseTimer timer(kvsdl::FramePhase::kDraw);
    g.surfaces.BitBlt(dest, x, y, width, height, src, srcX, srcY, opacity);
}

void DTStretchBlt(SurfaceId dest, int32_t x, int32_t y, int32_t width, int32_t height,
                  SurfaceId src, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                  int32_t flags) {
    G().drawing.DrawHeld();
    kvsdl::PhaseTimer timer(kvsdl::FramePhase::kDraw);
    G().surfaces.StretchBlt(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight,
                            flags & kBlitOpacity);
    if (dest == 0) G().pictureDrawn = true;
}

int32_t DTGetDC(SurfaceId surface) {
    return surface == 0 && G().surfaces.IsOpen() ? kBackBufferDC : 0;
}

void DTReleaseDC(SurfaceId, int32_t) {}

void DCRectangle(int32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 int32_t penWidth, int32_t colour) {
    const uint32_t rgb = ColourRefToRgb(colour);
    if (dc == kBackBufferDC) {
        G().drawing.DrawHeld();
        kvsdl::PhaseTimer timer(kvsdl::FramePhase::kDraw);
        G().surfaces.OutlineBack(left, top, right, bottom, penWidth, rgb);
        G().pictureDrawn = true;
    } else if (dc == kDebugWindowDC) {
        kvsdl::OutlineOnMirror(left, top, right, bottom, penWidth, rgb);
    }
}

void DTUpdate(int32_t) {
    Display& g = G();
    if (PicturesUnseen || !g.renderer || !g.surfaces.IsOpen()) {
        // Drawn for whoever reads the back buffer; nobody sees it, and the window keeps the last
        // picture shown.
        BackBufferHome(g);
        g.drawing.DrawHeld();
        return;
    }
    kvsdl::SwitchIfAsked();
    bool inPart = false;
    {
        kvsdl::PhaseTimer timer(kvsdl::FramePhase::kDraw);
        inPart = g.drawing.Finish();
    }
    if (inPart) kvsdl::NoteFrameInPart();
    const Surface& back = g.surfaces.BackBuffer();
    // A picture the window already shows is not copied again.
    if (g.pictureDrawn || !g.pictureShown)
        ShowPicture(g, true, inPart && g.pictureShown ? &g.drawing.Changed() : nullptr);
    g.pictureDrawn = false;
    kvsdl::TakeScreenshotIfAsked(g.surfaces.BackPixels(), back.width, back.height);
    if (!g.pictureShown) {
        // Start-up is over: its progress text is gone for good, and the decoded pictures and
        // file buffers it freed go back to the system instead of staying in the heap.
        kvsdl::CloseProgressFont();
        malloc_trim(0);
    }
    g.pictureShown = true;
    if (kvsdl::FrameCostOn()) kvsdl::EndFrameCost(PictureMemory(g));
}

namespace {

void ServeLateScreenshot() {
    Display& g = G();
    // Only once a picture was shown: before, the back buffer holds no picture of the game.
    if (!g.renderer || !g.surfaces.IsOpen() || !g.pictureShown) return;
    const Surface& back = g.surfaces.BackBuffer();
    kvsdl::TakeScreenshotIfLate(g.surfaces.BackPixels(), back.width, back.height);
}

} // namespace

void DTEnd() {
    kvsdl::FinishScreenshots();
    G().drawing.Reset();
    G().surfaces.Close();
    kvsdl::CloseWindows();
}
