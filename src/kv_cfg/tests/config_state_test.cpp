/*
 * Exercises ConfigState against a real config.dat in a fresh temporary folder per test. The file
 * is three little-endian 16-bit values: level, sound effects and music. The fixture writes raw
 * bytes with Put, reads them back with Get, and loads a state with Loaded, after which each test
 * presses OK or Cancel and checks the exact bytes on disk. Failures of the whole-file save are
 * injected through fileio::SaveFailureForTests.
 */
#include "config_state.h"

#include "base/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvcfg {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Little-endian bytes of three 16-bit values, as config.dat holds them.
Bytes FileBytes(int16_t level, int16_t se, int16_t music) {
    // Each value is split low byte first. For example, FileBytes(1, -1, -1) gives 01 00 FF FF FF
    // FF.
    Bytes out;
    for (int16_t v : {level, se, music}) {
        const auto u = static_cast<uint16_t>(v);
        out.push_back(static_cast<unsigned char>(u & 0xff));
        out.push_back(static_cast<unsigned char>(u >> 8));
    }
    return out;
}

class ConfigStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and different tests out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("kv_cfg_test_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run that stopped midway are cleared before the folder is made
        // again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "config.dat";
    }
    void TearDown() override {
        // One test makes config.dat read-only, so owner rights are given back before the folder is
        // removed.
        if (fs::exists(file_)) fs::permissions(file_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }

    void Put(const Bytes& bytes) {
        std::ofstream out(file_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::optional<Bytes> Get() const {
        std::ifstream in(file_, std::ios::binary);
        // A missing file gives nullopt, which never equals any byte vector, so the EXPECT_EQ
        // checks fail when no file was written.
        if (!in) return std::nullopt;
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    ConfigState Loaded() {
        ConfigState state(file_);
        const FileResult result = state.Load();
        // A failed load is recorded as a test failure, but the state is still returned so the test
        // can go on.
        EXPECT_TRUE(result.ok) << result.message;
        return state;
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(ConfigStateTest, NoFileThenOkWritesTheDefaults) {
    ConfigState state = Loaded();
    EXPECT_EQ(state.SelectedOption(), 1);
    EXPECT_TRUE(state.SoundEffectsChecked());
    EXPECT_TRUE(state.MusicChecked());

    const FileResult result =
        state.Press(Command::Ok, state.SoundEffectsChecked(), state.MusicChecked());
    ASSERT_TRUE(result.ok) << result.message;
    // The defaults are level 1 and both boxes checked, each stored as -1.
    EXPECT_EQ(Get(), FileBytes(1, -1, -1));
}

TEST_F(ConfigStateTest, LoadShowsTheFileAndOkWritesItBackInFileOrder) {
    Put(FileBytes(2, 0, -1));
    ConfigState state = Loaded();
    EXPECT_EQ(state.SelectedOption(), 2);
    EXPECT_FALSE(state.SoundEffectsChecked());
    EXPECT_TRUE(state.MusicChecked());

    ASSERT_TRUE(state.Press(Command::Ok, false, true).ok);
    EXPECT_EQ(Get(), FileBytes(2, 0, -1));
}

TEST_F(ConfigStateTest, AnyNonZeroSoundValueShowsAsChecked) {
    // Values 1 and 0x7fff both count as checked. Only 0 shows as unchecked.
    Put(FileBytes(0, 1, 0x7fff));
    ConfigState state = Loaded();
    EXPECT_TRUE(state.SoundEffectsChecked());
    EXPECT_TRUE(state.MusicChecked());
}

TEST_F(ConfigStateTest, CheckBoxesAreStoredAsMinusOneOrZero) {
    struct Case {
        bool se, bgm;
        int16_t wantSe, wantMusic;
    };
    for (const Case& c : {Case{true, true, -1, -1}, Case{true, false, -1, 0},
                          Case{false, true, 0, -1}, Case{false, false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "se=" << c.se << " bgm=" << c.bgm);
        // The stored 5s must not survive. Each box is written back only as -1 or 0.
        Put(FileBytes(0, 5, 5));
        ConfigState state = Loaded();
        ASSERT_TRUE(state.Press(Command::Ok, c.se, c.bgm).ok);
        EXPECT_EQ(Get(), FileBytes(0, c.wantSe, c.wantMusic));
    }
}

TEST_F(ConfigStateTest, OkStoresTheLastClickedLevel) {
    Put(FileBytes(0, -1, -1));
    ConfigState state = Loaded();
    // Only the last click counts, so level 1 is saved rather than 2.
    state.ClickLevel(2);
    state.ClickLevel(1);
    ASSERT_TRUE(state.Press(Command::Ok, true, true).ok);
    EXPECT_EQ(Get(), FileBytes(1, -1, -1));
}

TEST_F(ConfigStateTest, CancelNeverWrites) {
    {
        ConfigState state = Loaded();
        state.ClickLevel(2);
        EXPECT_TRUE(state.Press(Command::Cancel, false, false).ok);
        // With no file at the start, Cancel must not create one.
        EXPECT_FALSE(fs::exists(file_)) << "Cancel created config.dat";
    }
    {
        Put(FileBytes(0, 0, -1));
        ConfigState state = Loaded();
        state.ClickLevel(2);
        EXPECT_TRUE(state.Press(Command::Cancel, true, false).ok);
        EXPECT_EQ(Get(), FileBytes(0, 0, -1));
    }
}

TEST_F(ConfigStateTest, LevelWithoutAnOptionButtonIsKeptUnlessAnotherIsClicked) {
    // These levels match no option button (SelectedOption is -1), and OK without a click writes
    // them back unchanged.
    for (int16_t level : {int16_t{3}, int16_t{-1}, int16_t{0x7fff}}) {
        SCOPED_TRACE(level);
        Put(FileBytes(level, -1, 0));
        ConfigState state = Loaded();
        EXPECT_EQ(state.SelectedOption(), -1);
        ASSERT_TRUE(state.Press(Command::Ok, true, false).ok);
        EXPECT_EQ(Get(), FileBytes(level, -1, 0));

        ConfigState clicked = Loaded();
        clicked.ClickLevel(0);
        ASSERT_TRUE(clicked.Press(Command::Ok, true, false).ok);
        EXPECT_EQ(Get(), FileBytes(0, -1, 0));
    }
}

TEST_F(ConfigStateTest, ShortFileKeepsWhatItHoldsAndDefaultsTheRest) {
    struct Case {
        Bytes content;
        Settings want;
    };
    const Bytes full = FileBytes(2, 0, 0);
    const Case cases[] = {
        {{}, {1, -1, -1}},
        {{full.begin(), full.begin() + 3}, {2, -1, -1}},
        {{full.begin(), full.begin() + 5}, {2, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content.size() << " bytes");
        Put(c.content);
        ConfigState state(file_);
        const FileResult result = state.Load();
        EXPECT_TRUE(result.ok);
        EXPECT_NE(result.message.find("config.dat"), std::string::npos) << result.message;
        EXPECT_EQ(state.Values().level, c.want.level);
        EXPECT_EQ(state.Values().soundEffects, c.want.soundEffects);
        EXPECT_EQ(state.Values().music, c.want.music);

        ASSERT_TRUE(state.Press(Command::Ok, state.SoundEffectsChecked(), state.MusicChecked()).ok);
        // Whatever was short, OK writes a full six-byte file.
        EXPECT_EQ(Get(), FileBytes(c.want.level, c.want.soundEffects, c.want.music));
    }
}

TEST_F(ConfigStateTest, ReadOnlyFileIsReportedAndLeftUnchanged) {
    Put(FileBytes(0, 0, 0));
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ConfigState state = Loaded();
    state.ClickLevel(2);

    const FileResult result = state.Press(Command::Ok, true, true);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(file_.string()), std::string::npos) << result.message;
    // The failure message must both name the file and say it is read-only.
    EXPECT_NE(result.message.find("read-only"), std::string::npos) << result.message;
    EXPECT_EQ(Get(), FileBytes(0, 0, 0));
}

// OK replaces the file only once the new one is whole: a full disk or a failure before the
// rename leaves the old settings and no stray file, and a longer file becomes exactly six bytes.
TEST_F(ConfigStateTest, ASaveThatFailsLeavesTheOldFileWholeAndOneThatWorksLeavesSixBytes) {
    Put(FileBytes(0, 0, 0));
    for (const auto step : {fileio::SaveStep::Create, fileio::SaveStep::Write,
                            fileio::SaveStep::Flush, fileio::SaveStep::Rename}) {
        ConfigState state = Loaded();
        state.ClickLevel(2);
        // ENOSPC is injected at one save step per pass and cleared right after the press, so it
        // cannot reach later saves.
        fileio::SaveFailureForTests = {true, step, ENOSPC};
        const FileResult result = state.Press(Command::Ok, true, true);
        fileio::SaveFailureForTests = {};
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.message.find("No space left on device"), std::string::npos)
            << result.message;
        EXPECT_EQ(Get(), FileBytes(0, 0, 0));
        // Only config.dat remains in the folder, so no temporary file is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    }
    Bytes longer = FileBytes(0, 0, 0);
    // The file is padded to 20 bytes of 9. A successful OK must shrink it to exactly six bytes.
    longer.resize(20, 9);
    Put(longer);
    ConfigState state = Loaded();
    EXPECT_TRUE(state.Press(Command::Ok, true, false).ok);
    EXPECT_EQ(Get(), FileBytes(0, -1, 0));
}

TEST_F(ConfigStateTest, FileThatCannotBeCreatedIsReported) {
    // A missing folder is made (the player's folder on first need), but not inside a file.
    std::ofstream(dir_ / "missing") << "a file";
    file_ = dir_ / "missing" / "config.dat";
    ConfigState state = Loaded();
    const FileResult result = state.Press(Command::Ok, true, true);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(file_.string()), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ConfigStateTest, OkMakesTheMissingPlayersFolderPrivateToThePlayer) {
    file_ = dir_ / "data" / "korvanth" / "config.dat";
    ConfigState state = Loaded();
    EXPECT_TRUE(state.Press(Command::Ok, true, false).ok);
    EXPECT_EQ(Get(), FileBytes(1, -1, 0));
    // The folder made for the file must carry owner rights only.
    EXPECT_EQ(fs::status(file_.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ConfigStateTest, UnreadableConfigIsAnErrorNamingTheFile) {
    // A folder at config.dat's path makes reading it fail.
    fs::create_directory(file_);
    ConfigState state(file_);
    const FileResult result = state.Load();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(file_.string()), std::string::npos) << result.message;
}

TEST_F(ConfigStateTest, RelativeNameIsReportedWithItsFullPath) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    ConfigState state("config.dat");
    // The working folder is restored before File() is checked, so the full path must have been
    // resolved at construction.
    fs::current_path(previous);
    EXPECT_EQ(state.File(), file_);
}

} // namespace
} // namespace kvcfg
