// What the screenshot key costs: on the game's thread only the copy of the picture and the start
// of its writer (the frame waits for nothing else), and on the writer's thread the PNG itself.
// The picture is the title sheet, a whole 640 x 480 picture of the game.
#include "base/bitmap.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/screenshot_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint32_t> TitlePicture() {
    const Bitmap title = LoadBitmapFile(std::string(KV_BIN_DIR) + "/image/title.bmp");
    return title.pixels;
}

fs::path Folder() {
    const fs::path folder =
        fs::temp_directory_path() / ("kv_screenshot_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

void BM_ScreenshotOnGameThread(benchmark::State& state) {
    const std::vector<uint32_t> picture = TitlePicture();
    const fs::path folder = Folder();
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    for (auto _ : state) {
        kvsdl::AskScreenshot();
        kvsdl::TakeScreenshotIfAsked(picture.data(), 640, 480);
        state.PauseTiming();
        kvsdl::FinishScreenshots(); // one picture at a time, and the next name is new
        usleep(1000);
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ScreenshotOnGameThread)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_ScreenshotPngWrite(benchmark::State& state) {
    const std::vector<uint32_t> picture = TitlePicture();
    const fs::path file = Folder() / "shot.png";
    for (auto _ : state) {
        std::string error;
        if (!kvsdl::WritePng(file.string(), picture.data(), 640, 480, &error))
            state.SkipWithError(error.c_str());
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
    }
    fs::remove_all(file.parent_path());
}
BENCHMARK(BM_ScreenshotPngWrite)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
