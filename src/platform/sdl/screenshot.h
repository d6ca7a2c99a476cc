#pragma once
// The screenshot key (screenshot.cpp).
#include <cstdint>

namespace kvsdl {

// Asks for a screenshot of the next picture presented (from the key watch).
void AskScreenshot();
// On presenting `pixels` (640 x 480, 0x00RRGGBB), writes it when one was asked for; the file is
// written on a thread of its own.
void TakeScreenshotIfAsked(const uint32_t* pixels, int width, int height);
// The same for a loop that presents no more pictures (the pause presents once and waits): once a
// screenshot has waited kLateScreenshotMs, `pixels` is taken as it stands.
constexpr uint32_t kLateScreenshotMs = 60;
void TakeScreenshotIfLate(const uint32_t* pixels, int width, int height);
// Waits for the screenshots still being written (at the display's end).
void FinishScreenshots();

} // namespace kvsdl
