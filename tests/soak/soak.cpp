// A long headless soak: flight after flight on the real play loop with random input, until a
// million frames have run, printing the memory every 100,000 frames. Some flights hit hard and
// cannot be hit, so that all four stages and their bosses come round; the others lose the ship,
// answer the continue prompt both ways and reach the game over. Pauses, returns to the title,
// recordings and playbacks come up along the way. It fails when the heap held after the warm-up
// grows, or a message box appears.
//
//   kv_soak ASSET_FOLDER [FRAMES]   (ASSET_FOLDER holds the generated image, mid and wav folders)
#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "screens/play_frame.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "stages/reset_state.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// The sanitizers' allocator reports the heap in use; other builds have no such figure.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace fs = std::filesystem;

namespace {

std::mt19937 Dice(20261213); // the pilot's own generator; the game's draws stay the game's

int Roll(int n) {
    return static_cast<int>(Dice() % static_cast<uint32_t>(n));
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentRssKiB() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * 4;
}

long HeapKiB() {
    if (!__sanitizer_get_current_allocated_bytes) return -1;
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
}

std::string MakeProgramFolder(const fs::path& assets) {
    const fs::path dir = fs::temp_directory_path() / ("kv_soak-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* sub : {"image", "mid", "wav"})
        fs::create_directory_symlink(fs::absolute(assets) / sub, dir / sub);
    return dir.string() + "/";
}

struct Tally {
    int64_t frames = 0;
    int64_t flights = 0;
    std::array<int64_t, 6> stageFrames{}; // frames flown in stages 1..4 (5: after the last)
    int64_t pauses = 0;
    int64_t continuesYes = 0;
    int64_t continuesNo = 0;
    int64_t gameOvers = 0;
    int64_t recordings = 0;
    int64_t playbacks = 0;
    int64_t titleReturns = 0;
};

Tally T;

// The continue prompt and the pause hold the frame in loops of their own that present once and
// then only wait: the answer is scheduled in virtual time when they present.
void OnPresent(int64_t) {
    const uint32_t now = headless::Now();
    if (Paused) {
        headless::SetKey(VK_ESCAPE, false);
        const uint32_t at = now + 100 + static_cast<uint32_t>(Roll(800));
        headless::HoldKey(VK_ESCAPE, at, at + 30);
        ++T.pauses;
    } else if (ReplayMode != kReplayPlayback && !GameOver && PlayerShip.State == kShipDestroyed &&
               FrameCounter - PlayerShip.DestroyedSince == 50) {
        const bool yes = Roll(2) == 0;
        const uint32_t at = now + 20 + static_cast<uint32_t>(Roll(400));
        headless::HoldKey(yes ? VK_Y : VK_N, at, at + 30);
        ++(yes ? T.continuesYes : T.continuesNo);
    }
}

void ReleaseAll() {
    for (int32_t key :
         {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_Z, VK_X, VK_ESCAPE, VK_RETURN, VK_Y, VK_N, VK_F6})
        headless::SetKey(key, false);
}

// One flight from PreparePlay to EndPlay.
void Fly(int64_t frameBudget) {
    const bool invincible = Roll(2) == 0;
    Difficulty = static_cast<int16_t>(Roll(3));
    StartStage = Roll(3) == 0 ? 1 + Roll(4) : 0;
    PracticeMode = StartStage != 0 ? -1 : 0;
    const int mode = Roll(4);
    ReplayMode = mode == 0                         ? kReplayRecording
                 : mode == 1 && ReplayFileUsable() ? kReplayPlayback
                                                   : kReplayOff;
    T.recordings += ReplayMode == kReplayRecording;
    T.playbacks += ReplayMode == kReplayPlayback;
    MusicOn = static_cast<int16_t>(Roll(2) == 0 ? -1 : 0);
    PreparePlay();
    MatchLess = invincible ? -1 : 0;
    Power10X = invincible ? -1 : 0;
    ++T.flights;

    int hold = 0;
    for (int64_t n = 0; n < frameBudget; ++n) {
        if (hold-- <= 0) { // a new stick position and trigger now and then
            hold = 5 + Roll(40);
            const int dx = Roll(3), dy = Roll(3);
            headless::SetKey(VK_LEFT, dx == 0);
            headless::SetKey(VK_RIGHT, dx == 1);
            headless::SetKey(VK_UP, dy == 0);
            headless::SetKey(VK_DOWN, dy == 1);
            const int fire = Roll(10);
            headless::SetKey(VK_Z, fire < 5);
            headless::SetKey(VK_X, fire >= 5 && fire < 8);
        }
        headless::SetKey(VK_ESCAPE, Roll(2500) == 0);
        headless::SetKey(VK_RETURN, GameOver && Roll(100) == 0);
        headless::SetKey(VK_F6, Roll(400000) == 0);
        const bool goOn = StepPlayFrame();
        headless::Advance(25); // the frame's wait, so that key repeats and pieces run their time
        ++T.frames;
        ++T.stageFrames[static_cast<size_t>(std::clamp(Stage, 0, 5))];
        // The machine's logs are the harness's, not the game's memory.
        headless::ClearDrawLog();
        headless::ClearSoundLog();
        headless::ClearOutlineLog();
        headless::ForgetPastKeySpans();
        if (!headless::MessageBoxes().empty()) {
            std::fprintf(stderr, "soak: a message box appeared: %s\n",
                         headless::MessageBoxes().back().text.c_str());
            std::exit(1);
        }
        if (!goOn) break;
    }
    if (std::getenv("KV_SOAK_VERBOSE"))
        std::printf("flight %lld: start %d, %s, stage %d, frame %d, game over %d\n",
                    static_cast<long long>(T.flights), StartStage, invincible ? "cheats" : "plain",
                    Stage, FrameCounter, GameOver);
    T.gameOvers += GameOver != 0;
    T.titleReturns += GameOver == 0 && ReturnToTitle != 0;
    EndPlay();
    ReleaseAll();
    QuitRequested = 0;
    ReturnToTitle = 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kv_soak ASSET_FOLDER [FRAMES]\n");
        return 2;
    }
    const int64_t total = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const std::string folder = MakeProgramFolder(argv[1]);
    headless::Reset();
    headless::SetProgramDirectory(folder);
    SetWindowCloseHandler([] { QuitRequested = -1; });
    headless::SetPieceLength(4000);
    ResetGameState();
    MusicCheck();
    ConfigLoad();
    HighScoreLoad();
    GraphicsLoad();
    DisplaySetup();
    headless::OnUpdate(OnPresent);

    const int64_t every = 100000;
    long warmHeap = -1, warmPeak = -1;
    bool grew = false;
    int64_t next = every;
    std::printf("%10s %8s %12s %12s %12s\n", "frames", "flights", "peak RSS KiB", "RSS KiB",
                "heap KiB");
    while (T.frames < total) {
        Fly(total - T.frames);
        while (T.frames >= next) {
            const long heap = HeapKiB(), peak = PeakRssKiB();
            std::printf("%10lld %8lld %12ld %12ld %12ld\n", static_cast<long long>(next),
                        static_cast<long long>(T.flights), peak, CurrentRssKiB(), heap);
            std::fflush(stdout);
            if (next == every) {
                warmHeap = heap;
                warmPeak = peak;
            } else if (heap >= 0 ? heap > warmHeap + 1024 : peak > warmPeak + warmPeak / 10) {
                // Under the sanitizers the allocator's own count decides: their resident memory
                // climbs while the quarantine of freed blocks fills, which is no leak. Elsewhere
                // the peak resident size does.
                grew = true;
            }
            next += every;
        }
    }
    std::printf("frames by stage 1..4: %lld %lld %lld %lld (after the last clear: %lld)\n",
                static_cast<long long>(T.stageFrames[1]), static_cast<long long>(T.stageFrames[2]),
                static_cast<long long>(T.stageFrames[3]), static_cast<long long>(T.stageFrames[4]),
                static_cast<long long>(T.stageFrames[5]));
    std::printf("pauses %lld, continue prompts answered yes %lld and no %lld, game overs %lld, "
                "returns to the title %lld, recordings %lld, playbacks %lld\n",
                static_cast<long long>(T.pauses), static_cast<long long>(T.continuesYes),
                static_cast<long long>(T.continuesNo), static_cast<long long>(T.gameOvers),
                static_cast<long long>(T.titleReturns), static_cast<long long>(T.recordings),
                static_cast<long long>(T.playbacks));
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (grew) {
        std::printf("soak: memory grew after the warm-up\n");
        return 1;
    }
    std::printf("soak: memory held steady after the warm-up\n");
    return 0;
}
