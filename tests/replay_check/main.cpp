// Records the scripted flight, or plays a recorded one back and checks it against the hashes
// noted while recording. Two builds of this program (optimised and -O0) check each other.
//   replay_check record <folder> <frames>
//   replay_check play <folder>
#include "scripted_flight.h"

#include "base/shell_flags.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both modes call this with the same fixed settings, so a playback starts from the settings the
// recording had; the options are set before ResetGameState and the loads that follow.
void SetUpMachine(const fs::path& folder) {
    fs::create_directories(folder);
    // The asset folders are linked from the binary directory only when missing, since a second run
    // in the same folder would find them already there.
    for (const char* sub : {"image", "mid", "wav"})
        if (!fs::exists(folder / sub))
            fs::create_directory_symlink(fs::path(KV_BIN_DIR) / sub, folder / sub);
    headless::SetProgramDirectory(folder.string() + "/");
    headless::Reset();
    SetWindowCloseHandler([] { QuitRequested = -1; });
    ReleaseMode = -1;
    FullScreen = 0;
    Difficulty = 1;
    MusicOn = -1;
    SoundEffectsOn = -1;
    ResetGameState();
    MusicCheck();
    SoundEffectCheck();
    GraphicsLoad();
    DisplaySetup();
}

fs::path HashFile(const fs::path& folder) {
    return folder / "hashes.bin";
}

} // namespace

int main(int argc, char** argv) {
    // Fewer than three arguments print the usage and exit with 2; an unknown mode also ends with
    // 2.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s record <folder> <frames> | play <folder>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path folder = argv[2];
    SetUpMachine(folder);
    if (mode == "record") {
        FlightOptions options;
        // Without a frame count the flight runs 2000 frames; atoi turns a non-number into 0, so no
        // frames are flown.
        options.maxFrames = argc > 3 ? std::atoi(argv[3]) : 2000;
        ReplayMode = kReplayRecording;
        const std::vector<uint64_t> hashes = FlyScriptedFlight(options);
        // The hashes are written raw, 8 bytes each in host byte order, replacing any earlier file.
        std::ofstream out(HashFile(folder), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(hashes.data()),
                  static_cast<std::streamsize>(hashes.size() * sizeof(uint64_t)));
        std::printf("recorded %zu frames\n", hashes.size());
        // Success depends only on the replay file having exactly kReplayFileSize bytes, not on the
        // hash count.
        return fs::file_size(ReplayFilePath()) == kReplayFileSize ? 0 : 1;
    }
    if (mode == "play") {
        std::ifstream in(HashFile(folder), std::ios::binary);
        // The frame count comes from the file size: 16000 bytes give 2000 hashes, and trailing
        // bytes short of 8 are dropped.
        std::vector<uint64_t> expected(fs::file_size(HashFile(folder)) / sizeof(uint64_t));
        in.read(reinterpret_cast<char*>(expected.data()),
                static_cast<std::streamsize>(expected.size() * sizeof(uint64_t)));
        // Another clock: only the replay's stage seed may decide the random draws.
        headless::Advance(777);
        FlightOptions options;
        options.maxFrames = static_cast<int32_t>(expected.size());
        // The contrary keys are held, so a frame that follows the keys rather than the replay
        // shows up as a different hash.
        options.script = false;
        ReplayMode = kReplayPlayback;
        const std::vector<uint64_t> got = FlyScriptedFlight(options);
        for (size_t i = 0; i < expected.size(); ++i) {
            // A playback that stops early counts as differing at its first missing frame.
            if (i >= got.size() || got[i] != expected[i]) {
                std::fprintf(stderr, "playback differs from the recording at frame %zu of %zu\n", i,
                             expected.size());
                return 1;
            }
        }
        std::printf("played back %zu frames, every state as recorded\n", got.size());
        return 0;
    }
    return 2;
}
