#include "fixture.h"
#include "records/frame_wait.h"

#include "base/errors.h"
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "persist/binary_file.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/graphics.h"
#include "platform/sound.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "render/sheets.h"
#include "screens/replay_library.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/main_program.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

class StartUpTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        WriteAssets();
    }
    // Holds F12 from the start so that the title quits on its first frame.
    int RunQuitting(bool development = false) {
        headless::HoldKey(VK_F12, 0, 0xFFFFFFFF);
        return Main(development);
    }
    std::vector<std::string> SoundRoutines() {
        std::vector<std::string> r;
        for (const auto& c : headless::SoundLog())
            r.push_back(c.routine);
        return r;
    }
};

TEST_F(StartUpTest, RunsFromStartUpThroughTheTitleToF12AndSaves) {
    EXPECT_EQ(RunQuitting(), 0);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_EQ(headless::MainWindowLines(),
              (std::vector<std::string>{
                  "MemoryMode Checking ...", "VRAM AND SYSTEM", "BGM Checking ...", "OK",
                  "SE Checking ...", "OK", "Config Loading ...", "OK", "HighScore Loading ...",
                  "OK", "Graphic Loading ...", "OK", "DirectX Initializeing ...", "OK"}));
    EXPECT_EQ(headless::DisplayMode(), kDisplayFullScreen);
    EXPECT_FALSE(headless::DisplayOpen()); // DTEnd at shutdown
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    const auto scores = ReadBytes(dir_ / "highscore.dat");
    ASSERT_EQ(scores.size(), 60u);
    EXPECT_EQ(scores[40], 0xA8); // HARD first place, 25000 = 0x61A8
    EXPECT_EQ(scores[41], 0x61);
    EXPECT_EQ(SoundRoutines().back(), "MTStop");
    // Full screen hides the cursor while running and shows it again at the end.
    EXPECT_TRUE(headless::CursorShown());
}

TEST_F(StartUpTest, StartUpKeysChooseDisplayMirrorAndMemory) {
    struct Case {
        std::vector<int32_t> keys;
        int16_t fullScreen, mirror;
        int32_t memory;
        const char* line;
    } cases[] = {
        {{}, -1, 0, 0, "VRAM AND SYSTEM"},
        {{VK_SHIFT, VK_CONTROL}, 0, -1, 0, "VRAM AND SYSTEM"},
        {{VK_CONTROL}, -1, 0, 0, "VRAM AND SYSTEM"},
        {{VK_SHIFT, VK_Z}, 0, 0, 1, "VRAM ONLY"},
        {{VK_Z, VK_X}, -1, 0, 2, "SYSTEM ONLY"},
    };
    for (const Case& c : cases) {
        headless::Reset();
        for (int32_t key : c.keys)
            headless::SetKey(key, true);
        RunQuitting();
        EXPECT_EQ(FullScreen, c.fullScreen);
        EXPECT_EQ(DebugMirror, c.mirror);
        EXPECT_EQ(MemoryMode, c.memory);
        EXPECT_EQ(headless::MemoryMode(), c.memory);
        EXPECT_EQ(headless::MainWindowLines().at(1), c.line);
        EXPECT_EQ(headless::DebugWindowShown(), c.mirror != 0);
        EXPECT_EQ(headless::DisplayMode(), c.fullScreen ? kDisplayFullScreen : kDisplayWindowed);
    }
}

TEST_F(StartUpTest, DevelopmentModeIgnoresStartUpKeysAndRunsWindowed) {
    headless::SetKey(VK_Z, true);
    RunQuitting(true);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(MemoryMode, 0);
    EXPECT_EQ(DebugMirror, 0);
    EXPECT_FALSE(headless::DebugWindowShown());
    EXPECT_EQ(headless::DisplayMode(), kDisplayWindowed);

    // Only Ctrl is heard: it opens the mirror beside the window.
    headless::Reset();
    headless::SetKey(VK_CONTROL, true);
    headless::SetKey(VK_SHIFT, true);
    RunQuitting(true);
    EXPECT_EQ(DebugMirror, -1);
    EXPECT_TRUE(headless::DebugWindowShown());
    EXPECT_EQ(headless::DisplayMode(), kDisplayWindowed);
}

TEST_F(StartUpTest, JoystickSwitchesTheScreenSaverOffUntilTheEnd) {
    headless::SetScreenSaverActiveState(false);
    RunQuitting();
    EXPECT_FALSE(headless::ScreenSaverActive()); // untouched without a joystick

    headless::Reset();
    headless::SetJoystick(true);
    bool offWhileRunning = false;
    headless::OnUpdate([&](int64_t) { offWhileRunning = !headless::ScreenSaverActive(); });
    RunQuitting();
    EXPECT_TRUE(offWhileRunning);
    EXPECT_TRUE(headless::ScreenSaverActive());
}

TEST_F(StartUpTest, MissingMusicIsNamedAndNothingIsSaved) {
    fs::remove(dir_ / "mid/Edge.mid");
    fs::remove(dir_ / "mid/lone.mid");
    EXPECT_NE(RunQuitting(), 0);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].title, "KV");
    EXPECT_EQ(headless::MessageBoxes()[0].text,
              "BGMファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。"
              "\r\n\r\nエラー内容 : File not found: " +
                  (dir_ / "mid/Edge.mid").string() + "\r\nエラー番号 : 53");
    EXPECT_FALSE(fs::exists(dir_ / "config.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "highscore.dat"));
    EXPECT_FALSE(headless::DisplayOpen());
}

TEST_F(StartUpTest, MissingSoundEffectIsNamed) {
    fs::rename(dir_ / "wav/03.wav", dir_ / "wav/.03.wav"); // hidden files are not seen
    RunQuitting();
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text,
              "効果音ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。"
              "\r\n\r\nエラー内容 : File not found: " +
                  (dir_ / "wav/03.wav").string() + "\r\nエラー番号 : 53");
}

TEST_F(StartUpTest, PicturesMissingOrDamagedGetTheirOwnMessages) {
    fs::remove(dir_ / "image/w07.bmp");
    RunQuitting();
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text,
              "画像ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。"
              "\r\n\r\nFile not found\r\n");

    headless::Reset();
    WriteAssets();
    WriteBytes(dir_ / "image/font.bmp", {'B', 'M', 1, 2, 3});
    RunQuitting();
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text,
              "画像ファイル読み込み中にエラーが発生しました。\r\n\r\nエラー内容 : Invalid "
              "picture\r\nエラー番号 : 481");
    EXPECT_FALSE(fs::exists(dir_ / "config.dat"));
}

TEST_F(StartUpTest, OfSeveralBadPicturesTheFirstInLoadOrderIsReported) {
    // The pictures are read on worker threads, which may meet the later fault first.
    const std::string missing =
        "画像ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。"
        "\r\n\r\nFile not found\r\n";
    const std::string damaged =
        "画像ファイル読み込み中にエラーが発生しました。\r\n\r\nエラー内容 : Invalid "
        "picture\r\nエラー番号 : 481";
    const struct {
        const char* removed;
        const char* spoiled;
        const std::string& message;
    } cases[] = {{"image/w14.bmp", "image/boss1.bmp", damaged},
                 {"image/boss1.bmp", "image/w14.bmp", missing}};
    for (const auto& c : cases) {
        headless::Reset();
        WriteAssets();
        fs::remove(dir_ / c.removed);
        WriteBytes(dir_ / c.spoiled, {'B', 'M', 1, 2, 3});
        RunQuitting();
        ASSERT_EQ(headless::MessageBoxes().size(), 1u) << c.removed;
        EXPECT_EQ(headless::MessageBoxes()[0].text, c.message) << c.removed;
    }
}

TEST_F(StartUpTest, BuildWithoutSoundEffectsNeedsNoWaves) {
    SoundEffectsBuild = false;
    fs::remove_all(dir_ / "wav");
    EXPECT_EQ(RunQuitting(), 0);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    const auto& lines = headless::MainWindowLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SE Checking ..."), 0);
    EXPECT_EQ(lines.back(), "DirectX Initializeing ...");
    for (const auto& routine : SoundRoutines())
        EXPECT_FALSE(routine.starts_with("ST")) << routine;
}

TEST_F(StartUpTest, DisplaySetUpKeysSheetsAndLoadsTheSixSlots) {
    GraphicsLoad();
    DisplaySetup();
    const auto& surfaces = headless::Surfaces();
    for (const SheetFile& f : kSheetFiles) {
        EXPECT_TRUE(surfaces.Get(f.id).Exists()) << f.path;
        EXPECT_EQ(surfaces.Get(f.id).keyed, f.id <= 42) << f.path;
    }
    EXPECT_FALSE(surfaces.Get(11).Exists());
    EXPECT_TRUE(SheetImage(1).Empty()); // released without the mirror
    std::vector<int32_t> volumes;
    for (const auto& c : headless::SoundLog()) {
        if (c.routine == "STReadFile") {
            EXPECT_EQ(c.path, (dir_ / ("wav/0" + std::to_string(c.a - 1) + ".wav")).string());
            EXPECT_EQ(c.b, 2);
        }
        if (c.routine == "STSetVolume") volumes.push_back(c.b);
    }
    EXPECT_EQ(volumes, std::vector<int32_t>(6, 92));

    DebugMirror = -1;
    GraphicsLoad();
    DisplaySetup();
    EXPECT_FALSE(SheetImage(1).Empty());
}

TEST_F(StartUpTest, OpaqueWallsCoverWhatLiesBehind) {
    WriteBytes(dir_ / "image/w13.bmp", MakeBmp(4, 4, 0));
    WriteBytes(dir_ / "image/w12.bmp", MakeBmp(4, 4, 0));
    WriteBytes(dir_ / "image/title.bmp", MakeBmp(4, 4, 0xFFFFFF));
    GraphicsLoad();
    DisplaySetup();
    const auto pixel = [] { return headless::Surfaces().BackBuffer().pixels[0]; };
    DTBitBlt(0, 0, 0, 4, 4, 1, 0, 0, 0);
    DTBitBlt(0, 0, 0, 4, 4, WallSheet(11), 0, 0, 0); // keyed black: white stays
    EXPECT_EQ(pixel(), 0xFFFFFFu);
    DTBitBlt(0, 0, 0, 4, 4, WallSheet(12), 0, 0, 0); // opaque black
    EXPECT_EQ(pixel(), 0u);
}

TEST_F(StartUpTest, SoundFailureIsReportedAsADisplayFailure) {
    GraphicsLoad();
    headless::FailWaveInit(kErrDeviceUnavailable);
    EXPECT_THROW(DisplaySetup(), LoadingAborted);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(
        headless::MessageBoxes()[0].text,
        "DirectXの初期化に失敗しました。\r\nエラー番号 : 68\r\nエラー内容 : Device unavailable");
}

TEST_F(StartUpTest, RunTimeErrorsReachTheFatalReportWhichStillSavesTheSettingsAndScores) {
    // Once the title runs, its piece vanishes and stops; the next title visit must load it again.
    headless::OnUpdate([&](int64_t n) {
        if (n == 1) {
            fs::remove(dir_ / "mid/01jdrive.mid");
            MTStop();
        }
    });
    const uint32_t t = headless::Now();
    headless::HoldKey(VK_DOWN, t + 25, t + 50); // to "ranking"
    headless::HoldKey(VK_Z, t + 150, t + 175);  // open it
    headless::HoldKey(VK_X, t + 300, t + 325);  // back to the title
    headless::HoldKey(VK_F12, t + 2000, t + 3000);
    EXPECT_EQ(Main(false), 1);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text,
              "システムメインループ実行中にエラーが発生しました。\r\n\r\nエラー内容 : File not "
              "found\r\nエラー番号 : 53");
    // The settings and scores held in memory are saved after the report, before the end.
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ReadBytes(dir_ / "highscore.dat").size(), 60u);
    EXPECT_FALSE(headless::DisplayOpen());
}

// A failure while a replay flown at another difficulty plays back: the fatal report saves the
// player's own difficulty, not the replay's.
TEST_F(StartUpTest, TheFatalReportDuringPlaybackSavesThePlayersOwnDifficulty) {
    WriteBytes(dir_ / "config.dat", {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}); // EASY
    ReplayData = {};
    ReplayData.Level = 2; // flown on HARD
    WriteBytes(dir_ / "replay_w.kvr", EncodeReplay());
    // Shift: windowed. The title's "start", the launch pad's play-back mode, the take-off.
    const uint32_t t = headless::Now();
    headless::HoldKey(VK_SHIFT, t, t + 10);
    headless::HoldKey(VK_Z, t + 25, t + 50);
    headless::HoldKey(VK_RIGHT, t + 500, t + 525);
    headless::HoldKey(VK_RIGHT, t + 700, t + 725);
    headless::HoldKey(VK_RETURN, t + 1000, t + 1025);
    bool failed = false;
    headless::OnUpdate([&](int64_t n) {
        if (!failed && GameScreen == kScreenPlay && Stage == 1 && FrameCounter == 40) {
            failed = true;
            EXPECT_EQ(ReplayMode, kReplayPlayback);
            EXPECT_EQ(Difficulty, 2);
            throw MakeError(kErrFileNotFound); // as a piece of music gone missing would
        }
        if (n == 4000) headless::RequestWindowClose(); // never hang the suite
    });
    EXPECT_EQ(Main(false), 1);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// A recorded flight whose replay cannot be written (a folder stands where replay_w.kvr goes)
// ends in the fatal report; the session's settings and scores are saved all the same, each save
// with its own message when it fails.
class UnwritableReplayTest : public StartUpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnwritableReplayTest, LosesNeitherScoresNorSettings) {
    const bool scoresReadOnly = GetParam();
    fs::create_directories(dir_ / "replay_w.kvr");
    if (scoresReadOnly) {
        WriteBytes(dir_ / "highscore.dat", std::vector<uint8_t>(60, 0));
        fs::permissions(dir_ / "highscore.dat", fs::perms::owner_read);
    }
    // Shift: windowed. The title's "start", the launch pad's record mode, the take-off, and F12
    // a second into the flight, after a score and a difficulty changed in memory.
    const uint32_t t = headless::Now();
    headless::HoldKey(VK_SHIFT, t, t + 10);
    headless::HoldKey(VK_Z, t + 25, t + 50);
    headless::HoldKey(VK_RIGHT, t + 500, t + 525);
    headless::HoldKey(VK_RETURN, t + 1000, t + 1025);
    bool flown = false;
    headless::OnUpdate([&](int64_t n) {
        if (!flown && GameScreen == kScreenPlay && Stage == 1 && FrameCounter == 40) {
            flown = true;
            EXPECT_EQ(ReplayMode, kReplayRecording);
            HighScores[2][0] = 123450;
            Difficulty = 2;
            headless::HoldKey(VK_F12, headless::Now(), headless::Now() + 100);
        }
        if (n == 4000) headless::RequestWindowClose(); // never hang the suite
    });
    EXPECT_EQ(Main(false), 1);
    EXPECT_TRUE(flown);
    const auto& boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), scoresReadOnly ? 2u : 1u);
    EXPECT_EQ(boxes[0].text, "システムメインループ実行中にエラーが発生しました。\r\n\r\n"
                             "エラー内容 : Path/File access error\r\nエラー番号 : 75");
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{2, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    const auto scores = ReadBytes(dir_ / "highscore.dat");
    ASSERT_EQ(scores.size(), 60u);
    if (scoresReadOnly) {
        EXPECT_EQ(boxes[1].text.rfind("ハイスコアを保存中にエラーが発生しました。\r\n"
                                      "ハイスコアファイル highscore.dat が読み取り専用",
                                      0),
                  0u);
        EXPECT_EQ(scores, std::vector<uint8_t>(60, 0));
        fs::permissions(dir_ / "highscore.dat", fs::perms::owner_all);
    } else {
        EXPECT_EQ(GetInt32(scores, 40), 123450); // HARD, first place
    }
    EXPECT_FALSE(headless::DisplayOpen());
}

INSTANTIATE_TEST_SUITE_P(BothFilesWritableOrHighScoresReadOnly, UnwritableReplayTest,
                         ::testing::Bool());

TEST_F(StartUpTest, ClosingTheWindowQuitsAndSaves) {
    headless::OnUpdate([](int64_t n) {
        if (n == 3) headless::RequestWindowClose();
    });
    EXPECT_EQ(Main(false), 0);
    EXPECT_TRUE(fs::exists(dir_ / "config.dat"));
    EXPECT_LE(headless::UpdateCount(), 5);
}

TEST_F(StartUpTest, F12OnTheLaunchPadQuitsOnTimeAndSaves) {
    // "start" leads to the launch pad, whose frames keep the 25 ms pace until F12.
    const uint32_t t = headless::Now();
    headless::HoldKey(VK_Z, t, t + 25);
    headless::HoldKey(VK_F12, t + 1000, t + 1100);
    EXPECT_EQ(Main(false), 0);
    EXPECT_GE(headless::Now() - t, 1000u);
    EXPECT_LE(headless::Now() - t, 1200u);
    EXPECT_TRUE(fs::exists(dir_ / "config.dat"));
}

TEST_F(StartUpTest, FrameWaitKeepsThePeriodAndNeverMakesUpASlowFrame) {
    const uint32_t t0 = headless::Now();
    headless::Advance(10);
    WaitFrameEnd(t0, 25);
    EXPECT_EQ(headless::Now(), t0 + 25);

    const uint32_t slow = headless::Now();
    headless::Advance(40); // a frame whose work took 40 ms
    WaitFrameEnd(slow, 25);
    EXPECT_EQ(headless::Now(), slow + 40);
}

TEST_F(StartUpTest, AFolderWhereAPictureShouldBeCountsAsMissing) {
    fs::remove(dir_ / "image/title.bmp");
    fs::create_directory(dir_ / "image/title.bmp");
    RunQuitting();
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_TRUE(headless::MessageBoxes()[0].text.starts_with("画像ファイルが見つかりません。"));
}

// A program whose files arrive while it runs leaves the flights' sheets out of the start-up: the
// start-up reads only the front end's (its read-ahead too), the first LoadLaterSheets waits for
// the files and makes the rest, and later calls do nothing.
TEST_F(StartUpTest, DeferredSheetsAreReadAtTheFirstFlightOnly) {
    int awaited = 0;
    DeferLaterSheets([&] { ++awaited; });
    fs::remove(dir_ / "image/boss1.bmp"); // not there yet: the start-up must not look for it
    {
        PictureReadAhead ahead(false);
        GraphicsLoad(&ahead);
    }
    DisplaySetup();
    ASSERT_TRUE(headless::MessageBoxes().empty());
    for (const SheetFile& f : kSheetFiles)
        EXPECT_EQ(headless::Surfaces().Get(f.id).Exists(), IsFrontEndSheet(f.id)) << f.path;
    EXPECT_EQ(awaited, 0);

    WriteAssets();
    LoadLaterSheets();
    EXPECT_EQ(awaited, 1);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    for (const SheetFile& f : kSheetFiles) {
        const auto& sheet = headless::Surfaces().Get(f.id);
        EXPECT_TRUE(sheet.Exists()) << f.path;
        EXPECT_EQ(sheet.keyed, f.keyed) << f.path;
    }
    fs::remove(dir_ / "image/w07.bmp");
    LoadLaterSheets();
    EXPECT_EQ(awaited, 1);
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// From the title to a take-off with the flights' sheets deferred: the flight waits for them
// once; a missing or damaged one gets the start-up's own message there, and the game ends as on
// a quit, its settings and scores saved (in the development build too, which reports nothing
// else).
struct DeferredSheetCase {
    const char* removed;
    const char* spoiled;
    bool development;
    const char* message; // none: the flight runs
};

class DeferredSheetsTest : public StartUpTest,
                           public ::testing::WithParamInterface<DeferredSheetCase> {};

TEST_P(DeferredSheetsTest, TheTakeOffWaitsForThemOrEndsTheGameWithTheirMessage) {
    const DeferredSheetCase& c = GetParam();
    int awaited = 0;
    bool flown = false;
    DeferLaterSheets([&] {
        ++awaited;
        EXPECT_EQ(GameScreen, kScreenPlay);
        if (c.removed) fs::remove(dir_ / c.removed);
        if (c.spoiled) WriteBytes(dir_ / c.spoiled, {'B', 'M', 1, 2, 3});
    });
    // Shift: windowed. The title's "start", the take-off; F12 a second into the flight.
    const uint32_t t = headless::Now();
    headless::HoldKey(VK_SHIFT, t, t + 10);
    headless::HoldKey(VK_Z, t + 25, t + 50);
    headless::HoldKey(VK_RETURN, t + 1000, t + 1025);
    headless::OnUpdate([&](int64_t n) {
        if (!flown && GameScreen == kScreenPlay && Stage == 1 && FrameCounter == 40) {
            flown = true;
            headless::HoldKey(VK_F12, headless::Now(), headless::Now() + 100);
        }
        if (n == 4000) headless::RequestWindowClose(); // never hang the suite
    });
    EXPECT_EQ(Main(c.development), c.message ? 1 : 0);
    EXPECT_EQ(awaited, 1);
    EXPECT_EQ(flown, c.message == nullptr);
    if (c.message) {
        ASSERT_EQ(headless::MessageBoxes().size(), 1u);
        EXPECT_EQ(headless::MessageBoxes()[0].text, c.message);
    } else {
        EXPECT_TRUE(headless::MessageBoxes().empty());
    }
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ReadBytes(dir_ / "highscore.dat").size(), 60u);
    EXPECT_FALSE(headless::DisplayOpen());
}

// A take-off's wait for the deferred sheets that the player gives up goes back to the launch pad,
// reading nothing; the next take-off waits again and flies.
TEST_F(StartUpTest, ATakeOffsWaitGivenUpGoesBackToTheLaunchPad) {
    int awaited = 0;
    bool back = false, flown = false;
    DeferLaterSheets([&] {
        EXPECT_EQ(GameScreen, kScreenPlay);
        if (++awaited == 1) {
            EXPECT_TRUE(GiveUpLaterSheets());
        }
    });
    // Shift: windowed. The title's "start", the take-off; given up, the launch pad again and a
    // second take-off; F12 a second into the flight.
    const uint32_t t = headless::Now();
    headless::HoldKey(VK_SHIFT, t, t + 10);
    headless::HoldKey(VK_Z, t + 25, t + 50);
    headless::HoldKey(VK_RETURN, t + 1000, t + 1025);
    headless::OnUpdate([&](int64_t n) {
        if (awaited == 1 && !back && GameScreen == kScreenLaunchPad) {
            back = true;
            EXPECT_FALSE(headless::Surfaces().Get(kSheetBoss1).Exists());
            headless::HoldKey(VK_RETURN, headless::Now() + 1000, headless::Now() + 1025);
        }
        if (!flown && GameScreen == kScreenPlay && Stage == 1 && FrameCounter == 40) {
            flown = true;
            EXPECT_TRUE(headless::Surfaces().Get(kSheetBoss1).Exists());
            headless::HoldKey(VK_F12, headless::Now(), headless::Now() + 100);
        }
        if (n == 6000) headless::RequestWindowClose(); // never hang the suite
    });
    EXPECT_EQ(Main(false), 0);
    EXPECT_TRUE(back);
    EXPECT_TRUE(flown);
    EXPECT_EQ(awaited, 2);
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// A replay chosen in the launch pad's list starts its flight from the list itself: the deferred
// sheets are read there too, before it plays (a wait that cannot be given up).
TEST_F(StartUpTest, AReplayChosenInTheListWaitsForTheDeferredSheetsToo) {
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests" / "replays" / "x11_window_stage1.kvr",
                  dir_ / "replay_w.kvr");
    int awaited = 0;
    DeferLaterSheets([&] {
        ++awaited;
        EXPECT_EQ(GameScreen, kScreenLaunchPad); // the list's own start, not the screen loop's
        EXPECT_FALSE(headless::Surfaces().Get(kSheetBoss1).Exists());
        EXPECT_FALSE(GiveUpLaterSheets());
    });
    // Shift: windowed. The title's "start", play back chosen on the launch pad, its list, Enter
    // on the newest (the only) replay; F12 a second into its flight.
    const uint32_t t = headless::Now();
    headless::HoldKey(VK_SHIFT, t, t + 10);
    headless::HoldKey(VK_Z, t + 25, t + 50);
    headless::HoldKey(VK_RIGHT, t + 500, t + 525);
    headless::HoldKey(VK_RIGHT, t + 700, t + 725);
    headless::HoldKey(kLibraryKey, t + 900, t + 925);
    headless::HoldKey(VK_RETURN, t + 1200, t + 1225);
    bool played = false;
    headless::OnUpdate([&](int64_t n) {
        if (!played && ReplayMode == kReplayPlayback && Stage == 1 && FrameCounter == 40) {
            played = true;
            EXPECT_TRUE(headless::Surfaces().Get(kSheetBoss1).Exists());
            headless::HoldKey(VK_F12, headless::Now(), headless::Now() + 100);
        }
        if (n == 4000) headless::RequestWindowClose(); // never hang the suite
    });
    EXPECT_EQ(Main(false), 0);
    EXPECT_TRUE(played);
    EXPECT_EQ(awaited, 1);
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

constexpr const char* kPictureMissing =
    "画像ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。"
    "\r\n\r\nFile not found\r\n";
constexpr const char* kPictureDamaged =
    "画像ファイル読み込み中にエラーが発生しました。\r\n\r\nエラー内容 : Invalid "
    "picture\r\nエラー番号 : 481";

INSTANTIATE_TEST_SUITE_P(
    AllThereMissingDamagedOrMissingInTheDevelopmentBuild, DeferredSheetsTest,
    ::testing::Values(DeferredSheetCase{nullptr, nullptr, false, nullptr},
                      DeferredSheetCase{"image/w07.bmp", nullptr, false, kPictureMissing},
                      DeferredSheetCase{nullptr, "image/boss1.bmp", false, kPictureDamaged},
                      DeferredSheetCase{"image/enemye.bmp", nullptr, true, kPictureMissing}));
