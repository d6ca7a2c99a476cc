#pragma once
// The graphics library: one 640 x 480 back buffer (surface 0) and numbered sprite sheets.
// Routine names and argument orders are those the game was written against; every argument is a
// 32-bit integer. Implemented by platform/sdl (a real window) and platform/headless (tests).
#include <cstdint>

struct Bitmap;

using SurfaceId = int32_t;

constexpr int32_t kDisplayFullScreen = 17;
constexpr int32_t kDisplayWindowed = 273;
constexpr int32_t kBackBufferWidth = 640;
constexpr int32_t kBackBufferHeight = 480;
constexpr int32_t kMaxSurfaceId = 44;

// Opens the display: 17 full screen, 273 in the main window. Throws KvError on failure.
void DTInit(int32_t mode, int32_t windowHandle);
void DTSetMemoryMode(int32_t mode);
// Creates sheet `id` from the bitmap's pixels; the bitmap may be released afterwards.
void DTCreateSprite(SurfaceId id, const Bitmap* bitmap, int32_t width, int32_t height);
// The same, taking the bitmap's pixels instead of copying them; the bitmap is left empty.
void DTCreateSprite(SurfaceId id, Bitmap&& bitmap, int32_t width, int32_t height);
void DTSetColorKey(SurfaceId id, int32_t colour);
void DTClear(int32_t a, int32_t b, int32_t c);
// The flags of DTBitBlt and DTStretchBlt: 0 copies the sheet's pixels as they are. A value of
// 1..255 in kBlitOpacity's bits draws the picture see-through, that many 256ths of each pixel
// over what lies below; the copy covers the same pixels either way.
constexpr int32_t kBlitOpacity = 0xFF;
void DTBitBlt(SurfaceId dest, int32_t x, int32_t y, int32_t width, int32_t height, SurfaceId src,
              int32_t srcX, int32_t srcY, int32_t flags);
void DTStretchBlt(SurfaceId dest, int32_t x, int32_t y, int32_t width, int32_t height,
                  SurfaceId src, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                  int32_t flags);
void DTUpdate(int32_t surface);
// A device context for outline drawing into the back buffer; give it back with DTReleaseDC before
// the next blit. 0 means none could be had.
int32_t DTGetDC(SurfaceId surface);
void DTReleaseDC(SurfaceId surface, int32_t dc);
// Draws the outline of a rectangle through a device context (the back buffer's or the debug
// window's) as the window system's Rectangle does with a hollow brush: the pen runs along the
// inside of [left, right) x [top, bottom). `colour` is a Windows colour value (0x00BBGGRR).
void DCRectangle(int32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 int32_t penWidth, int32_t colour);
void DTEnd();
// True while nothing drawn can be seen (the headless platform's quiet mode, which the replay check
// runs in): the drawing layer then skips its blits. A blit never changes the play.
extern bool PicturesUnseen;
