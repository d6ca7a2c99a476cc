// Key mapping and replays: the game records what it saw, so a flight flown under the player's
// controls is the same replay as the one flown with the default keys. The real mapping of the SDL
// platform answers the game's key polls here (through the headless keyboard), the real input read
// and recorder make the replay, and the real playback flies it.
#include "controls_file.h"
#include "sdl_mapping.h"

#include "kv_replay/replay_run.h"
#include "platform/headless/headless.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(KV_SOURCE_DIR) / "tests" / "replays" / "normal_run.kvr";
constexpr int32_t kFrames = 2000;
constexpr int32_t kPolled[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_Z, VK_X, VK_HOME, VK_PRIOR};
// Replay bits and the entries that set them.
constexpr std::pair<uint8_t, kvsdl::Action> kBits[] = {
    {1, kvsdl::kUp},    {2, kvsdl::kDown},  {4, kvsdl::kLeft},
    {8, kvsdl::kRight}, {16, kvsdl::kWide}, {32, kvsdl::kStraight},
};

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Holds `physical` on the keyboard as the SDL platform would report it to the game.
void HoldPhysicalKeys(const kvsdl::Controls& controls, const std::vector<SDL_Scancode>& physical) {
    for (int32_t vk : kPolled) {
        const kvsdl::KeyBinding b = kvsdl::MappedBinding(controls, vk);
        bool down = false;
        for (SDL_Scancode key : physical)
            down =
                down || std::find(b.scancodes.begin(), b.scancodes.end(), key) != b.scancodes.end();
        headless::SetKey(vk, down);
    }
}

// Stage 1's first kFrames input bytes as the game records them while the player presses, for
// each frame, `keysOf(golden byte)` under `controls`.
template <class KeysOf>
std::vector<uint8_t> RecordUnder(const kvsdl::Controls& controls,
                                 const std::vector<uint8_t>& golden, KeysOf keysOf) {
    PrepareReplayMachine(false, 1);
    Stage = 1;
    ReplayMode = kReplayRecording;
    PrepareReplay(kReplayRecording);
    for (int32_t f = 0; f < kFrames; ++f) {
        FrameCounter = f;
        HoldPhysicalKeys(controls, keysOf(golden[static_cast<size_t>(f)]));
        ReadInput();
        RecordFrame();
    }
    ReplayMode = kReplayOff;
    return {ReplayData.Inputs.begin(), ReplayData.Inputs.begin() + kFrames};
}

TEST(ControlsReplayTest, AFlightUnderSwappedKeysRecordsAndPlaysBackAsTheGoldenOne) {
    const std::vector<uint8_t> file = ReadBytes(kGolden);
    ASSERT_EQ(file.size(), kReplayFileSize);
    ASSERT_TRUE(DecodeReplay(file));
    const ReplayDataRecord golden = ReplayData;
    const std::vector<uint8_t> goldenBytes(golden.Inputs.begin(), golden.Inputs.begin() + kFrames);
    ASSERT_GT(
        std::count_if(goldenBytes.begin(), goldenBytes.end(), [](uint8_t b) { return b & 16; }),
        100);

    const kvsdl::ControlsRead swapped = kvsdl::ParseControls("wide = X\nstraight = Z\nup = W\n");
    ASSERT_TRUE(swapped.problems.empty());
    // The player presses the keys the swapped controls name for what the golden flight did.
    const auto swappedKeys = [&](uint8_t bits) {
        std::vector<SDL_Scancode> keys;
        for (const auto& [bit, action] : kBits)
            if (bits & bit) keys.push_back(swapped.controls.keys[action].front());
        return keys;
    };
    const std::vector<uint8_t> recorded = RecordUnder(swapped.controls, goldenBytes, swappedKeys);
    EXPECT_EQ(recorded, goldenBytes);

    // The default keys under the swapped controls fly another flight: the mapping is in force.
    const kvsdl::Controls defaults = kvsdl::DefaultControls();
    const auto defaultKeys = [&](uint8_t bits) {
        std::vector<SDL_Scancode> keys;
        for (const auto& [bit, action] : kBits)
            if (bits & bit) keys.push_back(defaults.keys[action].front());
        return keys;
    };
    EXPECT_NE(RecordUnder(swapped.controls, goldenBytes, defaultKeys), goldenBytes);

    // The replay made of the recorded frames plays back state for state as the golden one.
    ReplayData = golden;
    std::copy(recorded.begin(), recorded.end(), ReplayData.Inputs.begin());
    const fs::path copy = fs::temp_directory_path() / "kv_controls_replay_w.kvr";
    {
        const std::vector<uint8_t> bytes = EncodeReplay();
        std::ofstream(copy, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    RunOptions options;
    options.trail = true;
    options.frameLimit = kFrames;
    const ReplayOutcome goldenPlay = PlayReplayFile(kGolden.string(), options);
    const ReplayOutcome copyPlay = PlayReplayFile(copy.string(), options);
    fs::remove(copy);
    ASSERT_GE(goldenPlay.trail.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(copyPlay.trail.size(), goldenPlay.trail.size());
    EXPECT_EQ(copyPlay.trail, goldenPlay.trail);
}

} // namespace
