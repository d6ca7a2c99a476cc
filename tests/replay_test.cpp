/*
 * Checks the replay record: its byte layout on disk, which files count as usable, how a save
 * replaces the file, and how recording, playback and per-stage seeding behave in play. The fixture
 * opens a display with assets before each test and releases the flight keys after it. Tests either
 * fill ReplayData after PrepareReplay, call SaveReplay and read the bytes back, or fly a scripted
 * flight while recording and again in playback to compare the per-frame values. Globals such as
 * Difficulty, FullScreen, ReplayMode, Stage and FrameCounter must be set before the call that
 * reads them.
 */
#include "fixture.h"
#include "replay_check/scripted_flight.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "player/ship.h"
#include "records/input.h"
#include "records/input_state.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "screens/play_frame.h"
#include "screens/play_screen.h"

#include <filesystem>

class ReplayTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        OpenDisplayWithAssets();
    }
    void TearDown() override {
        ReleaseFlightKeys();
        GameTest::TearDown();
    }
    // Reads a little-endian int32 and needs at + 3 < b.size(). The top byte is widened to uint32
    // before the shift by 24, so a high bit cannot overflow a signed int.
    static int32_t Int32At(const std::vector<uint8_t>& b, size_t at) {
        return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                    static_cast<uint32_t>(b[at + 3]) << 24);
    }
};

TEST_F(ReplayTest, FileLayoutIsByteForByte) {
    Difficulty = 2;
    PrepareReplay(kReplayRecording);
    // Inputs are indexed slot * 65536 + frame, while ReplayInputByte takes (frame, slot). The byte
    // here is 1 | 16 = 17.
    ReplayData.Inputs[2 * 65536 + 7] = 1 | 16;
    ReplayData.Inputs[5 * 65536 + 65535] = 32;
    ReplayData.Seeds[3] = 9998;
    SaveReplay();
    const auto bytes = ReadBytes(dir_ / "replay_w.kvr");
    // 18 header bytes + 6 slots * 65536 input bytes + 6 int32 seeds + one trailing int32 give 18 +
    // 393216 + 24 + 4 = 393262.
    ASSERT_EQ(bytes.size(), 393262u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 2);
    EXPECT_EQ(Int32At(bytes, 2), 65536);
    EXPECT_EQ(Int32At(bytes, 6), 0);
    EXPECT_EQ(Int32At(bytes, 10), 6);
    EXPECT_EQ(Int32At(bytes, 14), 0);
    EXPECT_EQ(bytes[18 + 2 * 65536 + 7], 17);
    EXPECT_EQ(bytes[18 + 5 * 65536 + 65535], 32);
    // The seeds follow the inputs at 18 + 393216 = 393234, so Seeds[3] sits 3 * 4 = 12 bytes
    // further on.
    EXPECT_EQ(Int32At(bytes, 393234 + 12), 9998);
    EXPECT_EQ(Int32At(bytes, 393258), 2);

    // Full screen has its own file; playback reads the record back whole.
    FullScreen = -1;
    // With FullScreen set, the replay is looked for in a different file from the one just saved,
    // so none is found.
    EXPECT_FALSE(ReplayFileExists());
    FullScreen = 0;
    ReplayData = {};
    Difficulty = 0;
    PrepareReplay(kReplayPlayback);
    EXPECT_EQ(ReplayInputByte(7, 2), 17);
    EXPECT_EQ(ReplayInputByte(65535, 5), 32);
    EXPECT_EQ(ReplayData.Seeds[3], 9998);
    EXPECT_EQ(ReplayData.Level, 2);
    EXPECT_EQ(Difficulty, 0); // the recorded level is not applied
}

TEST_F(ReplayTest, OnlyAWholeRecordIsUsable) {
    PrepareReplay(kReplayRecording);
    SaveReplay();
    const auto good = ReadBytes(dir_ / "replay_w.kvr");
    // Each case either truncates the file or changes one header byte. For example, "frame count"
    // zeroes byte 4, the third byte of 65536 = 0x00010000, so the count reads 0; "short" leaves
    // 393261 bytes, one fewer than a record.
    struct Case {
        const char* what;
        size_t at; // byte to change, or the new size when `resize`
        uint8_t value;
        bool resize;
    } cases[] = {
        {"short", 393261, 0, true},   {"empty", 0, 0, true},       {"dimensions", 0, 3, false},
        {"frame count", 4, 0, false}, {"frame base", 6, 1, false}, {"slot count", 10, 7, false},
        {"slot base", 14, 1, false},
    };
    EXPECT_TRUE(ReplayFileUsable());
    for (const Case& c : cases) {
        auto bytes = good;
        if (c.resize)
            bytes.resize(c.at, 0);
        else
            bytes[c.at] = c.value;
        WriteBytes(dir_ / "replay_w.kvr", bytes);
        // Existence and usability are separate checks: a damaged file still exists but must not be
        // usable.
        EXPECT_TRUE(ReplayFileExists()) << c.what;
        EXPECT_FALSE(ReplayFileUsable()) << c.what;
    }
    std::filesystem::remove(dir_ / "replay_w.kvr");
    EXPECT_FALSE(ReplayFileUsable());
    // A record damaged after the launch pad accepted it is a run-time error, not a crash.
    WriteBytes(dir_ / "replay_w.kvr", std::vector<uint8_t>(100, 0));
    EXPECT_THROW(PrepareReplay(kReplayPlayback), KvError);
}

// A file longer than a record (copied over, or damaged) plays back from its start, as playback
// reads it, and the next recording leaves exactly the record; a save that fails half-way leaves
// the last good replay whole, never new moves with old seeds.
TEST_F(ReplayTest, ALongerFilePlaysFromItsStartAndASaveLeavesExactlyTheRecord) {
    PrepareReplay(kReplayRecording);
    ReplayData.Inputs[65536 + 3] = 8;
    ReplayData.Seeds[1] = 4321;
    SaveReplay();
    auto longer = ReadBytes(dir_ / "replay_w.kvr");
    // The 0xAB bytes past the record must be ignored, both by the usability check and by playback.
    longer.resize(400000, 0xAB);
    WriteBytes(dir_ / "replay_w.kvr", longer);
    EXPECT_TRUE(ReplayFileUsable());
    ReplayData = {};
    PrepareReplay(kReplayPlayback);
    EXPECT_EQ(ReplayInputByte(3, 1), 8);
    EXPECT_EQ(ReplayData.Seeds[1], 4321);

    PrepareReplay(kReplayRecording);
    ReplayData.Seeds[1] = 77;
    SaveReplay();
    const auto saved = ReadBytes(dir_ / "replay_w.kvr");
    EXPECT_EQ(saved.size(), 393262u);
    // Seeds[1] is at 393234 + 4; the new save overwrote the longer file down to exactly one
    // record.
    EXPECT_EQ(Int32At(saved, 393234 + 4), 77);

    ReplayData.Inputs[65536 + 3] = 1;
    ReplayData.Seeds[1] = 78;
    // Each injected failure is cleared before the file is compared, so it cannot leak into the
    // next step or test. After either step fails, the file must still equal the last good save.
    for (const auto step : {fileio::SaveStep::Write, fileio::SaveStep::Rename}) {
        fileio::SaveFailureForTests = {true, step, ENOSPC};
        EXPECT_THROW(SaveReplay(), KvError);
        fileio::SaveFailureForTests = {};
        EXPECT_EQ(ReadBytes(dir_ / "replay_w.kvr"), saved);
    }
}

TEST_F(ReplayTest, PastTheLastFrameNothingIsRecordedOrPlayedBack) {
    PreparePlay();
    ReplayMode = kReplayRecording;
    PrepareReplay(kReplayRecording);
    Stage = 4;
    InputState.Up = InputState.ShotWide = -1;
    // 65535 is the last frame a slot holds; 65536 and 70000 lie past it and must be ignored.
    for (int32_t f : {65535, 65536, 70000}) {
        FrameCounter = f;
        RecordFrame();
    }
    // Stage 4 records into slot 3, and Up with ShotWide encodes as 17.
    EXPECT_EQ(ReplayInputByte(65535, 3), 17);
    EXPECT_EQ(ReplayData.Inputs.size(), 393216u);
    EXPECT_EQ(ReplayInputByte(0, 4), 0); // the next slot's first frame is untouched

    ReplayMode = kReplayPlayback;
    // The byte planted at slot 4 frame 0 would show up as pressed keys if playback at frame 65536
    // spilled over into the next slot.
    ReplayData.Inputs[4 * 65536] = 0x3F;
    FrameCounter = 65536;
    ReadInput();
    EXPECT_EQ(InputState.Up, 0);
    EXPECT_EQ(InputState.ShotWide, 0);
}

TEST_F(ReplayTest, EachStageIsReseededFromItsSlotEvenWithSeedZero) {
    PrepareReplay(kReplayRecording);
    ReplayMode = kReplayRecording;
    Stage = 2;
    SeedStage();
    const int32_t seed = ReplayData.Seeds[2];
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 9998);
    const uint64_t afterRecording = RandomStateForTest();
    SeedRandom(seed);
    EXPECT_EQ(RandomStateForTest(), afterRecording);

    ReplayMode = kReplayPlayback;
    ReplayData.Seeds[3] = 0;
    Stage = 3;
    // Drawing a number first disturbs the state, so the equality below proves that SeedStage
    // reseeded from Seeds[3] even though that seed is 0.
    RandomNext();
    SeedStage();
    const uint64_t afterPlayback = RandomStateForTest();
    SeedRandom(0);
    EXPECT_EQ(RandomStateForTest(), afterPlayback);

    // Not while the replay is off.
    ReplayMode = kReplayOff;
    SeedStage();
    EXPECT_EQ(RandomStateForTest(), afterPlayback);
}

TEST_F(ReplayTest, APracticeRecordsOnlyItsOwnSlot) {
    ReplayMode = kReplayRecording;
    PracticeMode = -1;
    StartStage = 3;
    FlightOptions options;
    options.maxFrames = 40;
    FlyScriptedFlight(options);
    const auto bytes = ReadBytes(dir_ / "replay_w.kvr");
    ASSERT_EQ(bytes.size(), 393262u);
    // Inputs go to slot Stage - 1, so practice stage 3 writes only slot 2. Seeds are indexed by
    // the stage number itself (compare Seeds[2] for Stage 2 above), so index 3 is the only seed
    // that may be nonzero.
    for (int32_t slot = 0; slot < 6; ++slot) {
        bool any = false;
        for (size_t f = 0; f < 65536; ++f)
            any |= bytes[18 + static_cast<size_t>(slot) * 65536 + f] != 0;
        EXPECT_EQ(any, slot == 2) << slot;
        if (slot != 3) {
            EXPECT_EQ(Int32At(bytes, 393234 + 4 * static_cast<size_t>(slot)), 0) << slot;
        }
    }
}

TEST_F(ReplayTest, PlaybackRepeatsTheRecordedFlightFrameByFrame) {
    ReplayMode = kReplayRecording;
    FlightOptions options;
    options.maxFrames = 1500;
    const std::vector<uint64_t> recorded = FlyScriptedFlight(options);
    ASSERT_GT(recorded.size(), 100u);
    EXPECT_GT(Score, 0); // the flight met enemies and shot some down
    ASSERT_TRUE(std::filesystem::exists(dir_ / "replay_w.kvr"));

    // Another clock seed and other keys held: only the replay steers.
    headless::Advance(4321);
    ReplayMode = kReplayPlayback;
    // Playback is capped at the recorded length and the script is off, so any match comes from the
    // replay's inputs alone.
    options.maxFrames = static_cast<int32_t>(recorded.size());
    options.script = false;
    const std::vector<uint64_t> played = FlyScriptedFlight(options);
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(played[i], recorded[i]) << "frame " << i;
}

TEST_F(ReplayTest, PlaybackFliesAtTheRecordedDifficultyAndGivesTheSettingBack) {
    Difficulty = 2;
    ReplayMode = kReplayRecording;
    FlightOptions options;
    options.maxFrames = 1200;
    const std::vector<uint64_t> recorded = FlyScriptedFlight(options);
    ASSERT_GT(recorded.size(), 100u);

    Difficulty = 0; // the player has since chosen EASY
    ReplayMode = kReplayPlayback;
    options.maxFrames = static_cast<int32_t>(recorded.size());
    options.script = false;
    int32_t difficultyInFlight = -1;
    // The hook samples Difficulty on each update during playback. It is cleared after the flight
    // so later tests run without it.
    headless::OnUpdate([&](int64_t) { difficultyInFlight = Difficulty; });
    const std::vector<uint64_t> played = FlyScriptedFlight(options);
    headless::OnUpdate(nullptr);
    EXPECT_EQ(difficultyInFlight, 2);
    EXPECT_EQ(Difficulty, 0);
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(played[i], recorded[i]) << "frame " << i;
}

TEST_F(ReplayTest, TheNextStageIsPlayedBackFromItsOwnSeed) {
    // Both runs clear stage 1 at the same frame (music off, so the advance comes 501 frames
    // later) and fly on into stage 2.
    MusicOn = 0;
    // Forces stage 1 to clear at frame 199 in both runs, so recording and playback reach stage 2
    // on the same frame.
    headless::OnUpdate([](int64_t) {
        if (Stage == 1 && FrameCounter == 199 && !StageCleared) {
            StageCleared = -1;
            StageClearFrame = FrameCounter + 1;
        }
    });
    ReplayMode = kReplayRecording;
    FlightOptions options;
    options.maxFrames = 1000;
    const std::vector<uint64_t> recorded = FlyScriptedFlight(options);
    ASSERT_EQ(recorded.size(), 1000u);
    EXPECT_EQ(Stage, 2);
    const auto bytes = ReadBytes(dir_ / "replay_w.kvr");
    ASSERT_EQ(bytes.size(), 393262u);
    // Slot 1 is stage 2; frame 10 of it must hold recorded input.
    EXPECT_NE(bytes[18 + 65536 + 10], 0); // stage 2 has inputs of its own

    // Moves the clock on by 999 before playback, so the playback's result cannot rest on the
    // clock.
    headless::Advance(999);
    ReplayMode = kReplayPlayback;
    options.script = false;
    const std::vector<uint64_t> played = FlyScriptedFlight(options);
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(played[i], recorded[i]) << "frame " << i;
}

TEST_F(ReplayTest, PlaybackStillAnswersTheTitleKey) {
    ReplayMode = kReplayRecording;
    FlightOptions options;
    options.maxFrames = 30;
    FlyScriptedFlight(options);
    ReplayMode = kReplayPlayback;
    const uint32_t t = headless::Now();
    // With frames 25 ms apart, F6 is held over the tenth-to-eleventh frame interval, so the screen
    // returns 1 with FrameCounter at 9.
    headless::HoldKey(VK_F6, t + 25 * 10, t + 25 * 11);
    EXPECT_EQ(PlayScreen(), 1);
    EXPECT_EQ(FrameCounter, 9);
}
