// Where the game's files live: the program's own folder as always, the player's folder for an
// installed game, the shared data folder for its pictures, music and sounds; and the display mode
// chosen on the command line.
#include "fixture.h"

#include "audio/sound_service.h"
#include "base/game_folders.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/files.h"
#include "platform/graphics.h"
#include "records/replay.h"
#include "render/sheets.h"
#include "shell/main_program.h"
#include "stages/reset_state.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

class FoldersTest : public GameTest {
  protected:
    // An installed layout: the program in games/, its data in share/games/korvanth/, and the
    // player's data home apart from both.
    void SetUp() override {
        GameTest::SetUp();
        games_ = dir_ / "games";
        data_ = dir_ / "share/games/korvanth";
        fs::create_directories(games_);
        for (const SheetFile& f : kSheetFiles)
            WriteBytes(data_ / f.path, MakeBmp(8, 8, 0x404040));
        for (const char* m : kMusicFiles)
            WriteBytes(data_ / m, {'M', 'T', 'h', 'd'});
        for (const char* w : kSoundEffectFiles)
            WriteBytes(data_ / w, {'R', 'I', 'F', 'F'});
        dataHome_.emplace("XDG_DATA_HOME", (dir_ / "home-data").string());
        headless::SetProgramDirectory(games_.string() + "/");
        ResetGameState();
    }
    int RunQuitting(StartMode mode = StartMode::Keys) {
        headless::HoldKey(VK_F12, 0, 0xFFFFFFFF);
        return Main(false, mode);
    }
    fs::path games_, data_;
    std::optional<ScopedEnv> dataHome_;
};

TEST_F(FoldersTest, InstalledGameReadsSharedDataAndKeepsPlayerFilesInThePlayersFolder) {
    const fs::path mine = dir_ / "home-data/korvanth";
    EXPECT_EQ(ProgramFolder, mine.string() + "/");
    EXPECT_EQ(ExecutableFolder, games_.string() + "/");
    EXPECT_EQ(fs::path(InstalledDataFolder).lexically_normal(), data_ / "");
    // A file beside the program comes first; the rest is found in the shared data folder.
    WriteBytes(games_ / "image/title.bmp", MakeBmp(8, 8, 0));
    EXPECT_EQ(AssetPath("image/title.bmp"), games_.string() + "/image/title.bmp");
    EXPECT_EQ(fs::path(AssetPath("mid/Edge.mid")).lexically_normal(), data_ / "mid/Edge.mid");
    EXPECT_EQ(AssetPath("mid/none.mid"), games_.string() + "/mid/none.mid");

    EXPECT_FALSE(fs::exists(mine)); // not before it is needed
    EXPECT_EQ(RunQuitting(), 0);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_EQ(ReadBytes(mine / "config.dat"), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ReadBytes(mine / "highscore.dat").size(), 60u);
    struct stat st {};
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(games_ / "config.dat"));
    EXPECT_FALSE(fs::exists(games_ / "highscore.dat"));

    // The next start reads them from there.
    WriteBytes(mine / "config.dat", {2, 0, 0, 0, 0, 0});
    headless::Reset();
    EXPECT_EQ(RunQuitting(), 0);
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(MusicOn, 0);
    EXPECT_EQ(ReadBytes(mine / "config.dat"), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0}));
}

TEST_F(FoldersTest, PlayersFolderFollowsXdgDataHomeThenHome) {
    const std::string home = (dir_ / "home").string();
    ScopedEnv h("HOME", home);
    struct Case {
        std::optional<std::string> dataHome;
        std::string want;
    } cases[] = {
        {(dir_ / "xdg").string(), (dir_ / "xdg/korvanth/").string()},
        {std::nullopt, home + "/.local/share/korvanth/"},
        {"", home + "/.local/share/korvanth/"},
        {"relative/data", home + "/.local/share/korvanth/"}, // only an absolute path counts
    };
    for (const Case& c : cases) {
        ScopedEnv d("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(kvfolders::PlayerFolder(games_.string()), c.want) << c.dataHome.value_or("unset");
    }
    // A program folder of its own (no shared data folder beside it), writable: as always.
    EXPECT_EQ(kvfolders::PlayerFolder(dir_.string()), dir_.string() + "/");
}

TEST_F(FoldersTest, PlayersFolderThatCannotBeMadeIsReportedAndLosesNothing) {
    // The data home is a file, so no folder can be made inside it.
    WriteBytes(dir_ / "blocked", {'k', 'e', 'e', 'p'});
    ScopedEnv d("XDG_DATA_HOME", (dir_ / "blocked").string());
    ResetGameState();
    const std::string folder = (dir_ / "blocked/korvanth/").string();
    ASSERT_EQ(ProgramFolder, folder);

    EXPECT_EQ(RunQuitting(), 0); // the shutdown goes on after each report
    ASSERT_EQ(headless::MessageBoxes().size(), 2u);
    const std::string detail =
        "\r\n\r\nエラー内容 : Path not found: " + folder + "\r\nエラー番号 : 76";
    EXPECT_EQ(headless::MessageBoxes()[0].text,
              "ハイスコアを保存中にエラーが発生しました。" + detail);
    EXPECT_EQ(headless::MessageBoxes()[1].text,
              "コンフィグ設定を保存中にエラーが発生しました。" + detail);
    EXPECT_EQ(ReadBytes(dir_ / "blocked"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(games_ / "config.dat"));
    EXPECT_FALSE(fs::exists(data_ / "config.dat"));
}

TEST_F(FoldersTest, CommandLineModeWinsOverShiftAndPicksTheReplayFileAsShiftDoes) {
    struct Case {
        StartMode mode;
        bool shift;
        int16_t fullScreen;
        const char* replay;
    } cases[] = {
        {StartMode::Keys, false, -1, "replay_f.kvr"},
        {StartMode::Keys, true, 0, "replay_w.kvr"},
        {StartMode::Window, false, 0, "replay_w.kvr"},
        {StartMode::Window, true, 0, "replay_w.kvr"},
        {StartMode::FullScreen, true, -1, "replay_f.kvr"},
    };
    for (const Case& c : cases) {
        headless::Reset();
        headless::SetKey(VK_SHIFT, c.shift);
        EXPECT_EQ(RunQuitting(c.mode), 0);
        EXPECT_EQ(FullScreen, c.fullScreen) << static_cast<int>(c.mode) << c.shift;
        EXPECT_EQ(headless::DisplayMode(), c.fullScreen ? kDisplayFullScreen : kDisplayWindowed);
        EXPECT_EQ(ReplayFilePath(), ProgramFolder + c.replay);
    }
}
