#pragma once
// A fresh program folder with stand-in asset files, a fresh headless machine and fresh game state.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint32_t rgb);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
// A golden replay's trail: the low 32 bits of the state hash after every frame, four bytes each,
// least significant first.
std::vector<uint32_t> ReadTrail(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The one random-draw counter: values drawn from the generator between two of its states.
uint64_t DrawsBetween(uint64_t before, uint64_t after);
// Random draws made since the generator was seeded with `seed`, up to 100,000; the generator ends
// where it was.
int32_t DrawsSinceSeed(int32_t seed);

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Writes every picture (small solid sheets), music piece and wave file the game checks.
    void WriteAssets();
    // The sheet images the drawing code needs, as the graphics load and display set-up make them.
    void OpenDisplayWithAssets();
    std::filesystem::path dir_;
};

// A screen run frame by frame on the virtual clock: the display with its sheets, an empty sound
// log, and the clock's start, from which Hold counts 25 ms frames.
class ScreenTest : public GameTest {
  protected:
    void SetUp() override;
    // Restarts the frame count of Hold for the next screen to run.
    void StartClock();
    // Holds `key` during frames [from, to) of the screen about to run.
    void Hold(int32_t key, int from, int to) const;
    // Closes the window on update `frames`, so that a screen that never returns cannot hang the
    // suite; `each` first sees every update.
    static void CloseAfter(int64_t frames, std::function<void(int64_t)> each = {});
    uint32_t start_ = 0;
};
