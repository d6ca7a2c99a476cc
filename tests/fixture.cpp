/*
 * Provides the test fixtures and file helpers. GameTest::SetUp makes a fresh temporary folder,
 * points the headless program directory at it, and resets the headless machine and the game's
 * globals. WriteAssets and OpenDisplayWithAssets then need that folder to already exist.
 * ScreenTest::SetUp starts the clock last, so that Hold counts frames from after the assets load.
 * TearDown removes the folder and releases the sheets, so no state carries into the next test.
 */
#include "fixture.h"

#include "audio/sound_service.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "records/input.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "render/sheets.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"

#include <fstream>
#include <iterator>
#include <random>
#include <vector>

std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint32_t rgb) {
    // Each BMP row is padded to a multiple of four bytes. A width of 8 gives 24 bytes, and a width
    // of 5 gives 15, padded to 16.
    const int32_t stride = (width * 3 + 3) / 4 * 4;
    // The 54 bytes are the 14-byte file header plus the 40-byte info header, with the pixels right
    // after them.
    const uint32_t size = 54 + static_cast<uint32_t>(stride * height);
    std::vector<uint8_t> b(size, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    // One plane at 24 bits per pixel. Every other header field stays zero, which means
    // uncompressed.
    b[26] = 1;
    b[28] = 24;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t p = 54 + static_cast<size_t>(y * stride + x * 3);
            // BMP stores each pixel in blue, green, red order.
            b[p] = rgb & 0xFF;
            b[p + 1] = (rgb >> 8) & 0xFF;
            b[p + 2] = (rgb >> 16) & 0xFF;
        }
    return b;
}

std::vector<uint32_t> ReadTrail(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint32_t> trail;
    unsigned char b[4];
    // Reads whole four-byte groups only, so a partial group at the end is dropped. b[3] is widened
    // before the shift to keep bit 31 out of a signed int.
    while (in.read(reinterpret_cast<char*>(b), 4))
        trail.push_back(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    return trail;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // Parent folders are created first so that nested asset paths can be written into an empty
    // test folder.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

namespace {
// The modes a test may set, the development toggles, which outlive a play, and the asset paths the
// start-up notes: no test inherits another's.
void ResetModeFlags() {
    ReplayMode = kReplayOff;
    PracticeMode = 0;
    StartStage = 0;
    HitBoxOverlay = MatchLess = Power10X = CounterOverlay = 0;
    // The start-up's checks note asset paths in the test's folder, which goes with the test.
    MusicPaths.fill({});
    SoundEffectPaths.fill({});
}
} // namespace

void GameTest::SetUp() {
    // The static generator is seeded once, and each test takes the next number for its folder
    // name.
    static std::mt19937 names(std::random_device{}());
    dir_ = std::filesystem::temp_directory_path() / ("kvtest-" + std::to_string(names()));
    std::filesystem::create_directories(dir_);
    headless::SetProgramDirectory(dir_.string() + "/");
    headless::Reset();
    ReleaseMode = -1;
    DevelopmentMode = 0;
    FullScreen = 0;
    DebugMirror = 0;
    JoystickPresent = 0;
    SoundEffectsBuild = true;
    Difficulty = 1;
    SoundEffectsOn = -1;
    MusicOn = -1;
    SetDefaultHighScores();
    LastAcceptedKeyTime = 0;
    PreviousButtonWord = 0;
    JoystickState = {};
    ResetModeFlags();
    ResetGameState();
    SetWindowCloseHandler([] { QuitRequested = -1; });
}

void GameTest::TearDown() {
    std::error_code ec;
    // Read-only test files are made writable again so that the folder can go.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ec))
        if (!entry.is_symlink())
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
    ReleaseSheetImages();
    DeferLaterSheets({});
    headless::OnUpdate(nullptr);
    ResetModeFlags();
}

void GameTest::WriteAssets() {
    // Every sheet becomes an 8 by 8 solid grey image. Music and wave files get only their
    // four-byte tags.
    for (const SheetFile& f : kSheetFiles)
        WriteBytes(dir_ / f.path, MakeBmp(8, 8, 0x404040));
    for (const char* m : kMusicFiles)
        WriteBytes(dir_ / m, {'M', 'T', 'h', 'd'});
    for (const char* w : kSoundEffectFiles)
        WriteBytes(dir_ / w, {'R', 'I', 'F', 'F'});
}

void GameTest::OpenDisplayWithAssets() {
    WriteAssets();
    GraphicsLoad();
    DisplaySetup();
}

void ScreenTest::SetUp() {
    GameTest::SetUp();
    OpenDisplayWithAssets();
    headless::ClearSoundLog();
    StartClock();
}

void ScreenTest::StartClock() {
    start_ = headless::Now();
}

void ScreenTest::Hold(int32_t key, int from, int to) const {
    // Frame n begins at start_ + 25n ms. For example, frames 2 to 5 hold the key from start_ + 50
    // to start_ + 125.
    headless::HoldKey(key, start_ + 25u * static_cast<uint32_t>(from),
                      start_ + 25u * static_cast<uint32_t>(to));
}

void ScreenTest::CloseAfter(int64_t frames, std::function<void(int64_t)> each) {
    headless::OnUpdate([frames, each = std::move(each)](int64_t n) {
        // `each` runs before the close check, so it also sees update `frames` itself.
        if (each) each(n);
        if (n == frames) headless::RequestWindowClose();
    });
}

uint64_t DrawsBetween(uint64_t before, uint64_t after) {
    // The state advances by a fixed odd step a draw: divide by it through its inverse mod 2^64.
    constexpr uint64_t kStep = 0x9E3779B97F4A7C15ull;
    // An odd number is its own inverse modulo 8, so the guess starts with 3 correct bits. Each
    // round doubles them, giving 6, 12, 24, 48, then past 64.
    uint64_t inverse = kStep; // Newton's iteration
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - kStep * inverse;
    // Because the state grows by kStep per draw, multiplying the difference by the inverse of
    // kStep modulo 2^64 gives the number of draws.
    return (after - before) * inverse;
}

int32_t DrawsSinceSeed(int32_t seed) {
    const uint64_t now = RandomStateForTest();
    SeedRandom(seed);
    const uint64_t drawn = DrawsBetween(RandomStateForTest(), now);
    const int32_t n = drawn < 100000 ? static_cast<int32_t>(drawn) : 100000;
    // Reseeding moved the state, so drawing n values again brings it back to where the count was
    // taken.
    for (int32_t i = 0; i < n; ++i)
        RandomNext();
    return n;
}
