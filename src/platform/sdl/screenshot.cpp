// The screenshot key: the picture of the next present, copied on the game's thread (a fraction
// of a millisecond) and encoded and written on a thread of its own, so no frame waits for it.
#include "screenshot.h"
#include "base/shell_flags.h"
#include "platform/system.h"
#include "screenshot_file.h"
#include "ticks.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

namespace kvsdl {

namespace {

struct Shots {
    std::atomic<bool> asked{false};
    std::atomic<uint32_t> askedAt{0}; // SDL's ticks
    std::vector<std::future<void>> writing;
};

Shots& S() {
    static Shots shots;
    return shots;
}

void Write(std::vector<uint32_t> pixels, int width, int height, std::string playerFolder,
           std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds);
    const std::string name =
        ScreenshotName(static_cast<std::time_t>(seconds.count()), static_cast<int>(ms.count()));
    const std::string folder = ScreenshotFolder(PicturesFolder().c_str(), playerFolder);
    std::string error;
    if (WritePng(folder + name, pixels.data(), width, height, &error)) return;
    // The pictures folder took the folder but not the file: the player's folder then.
    const std::string fallback = ScreenshotFolder(nullptr, playerFolder);
    if (fallback != folder && WritePng(fallback + name, pixels.data(), width, height, &error))
        return;
    std::fprintf(stderr, "KORVANTH: screenshot not saved: %s\n", error.c_str());
}

} // namespace

void AskScreenshot() {
    S().askedAt = kvsdl::Ticks();
    S().asked = true;
}

void TakeScreenshotIfLate(const uint32_t* pixels, int width, int height) {
    Shots& s = S();
    if (s.asked && kvsdl::Ticks() - s.askedAt >= kLateScreenshotMs)
        TakeScreenshotIfAsked(pixels, width, height);
}

void TakeScreenshotIfAsked(const uint32_t* pixels, int width, int height) {
    Shots& s = S();
    if (!s.asked.exchange(false)) return;
    std::erase_if(s.writing, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    std::vector<uint32_t> copy(pixels, pixels + static_cast<size_t>(width) * height);
    const std::string playerFolder = ProgramFolder.empty() ? ProgramDirectory() : ProgramFolder;
    s.writing.push_back(std::async(std::launch::async, Write, std::move(copy), width, height,
                                   playerFolder, std::chrono::system_clock::now()));
}

void FinishScreenshots() {
    for (std::future<void>& f : S().writing)
        f.wait();
    S().writing.clear();
}

} // namespace kvsdl
