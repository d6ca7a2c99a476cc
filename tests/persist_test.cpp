#include "fixture.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "shell/assets.h"

#include <filesystem>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

class PersistTest : public GameTest {
  protected:
    void MakeReadOnly(const fs::path& p) {
        fs::permissions(p,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    std::string LastBox() {
        const auto& boxes = headless::MessageBoxes();
        return boxes.empty() ? std::string() : boxes.back().text;
    }
};

TEST_F(PersistTest, FilesAreWrittenByteForByte) {
    Difficulty = 2;
    SoundEffectsOn = 0;
    MusicOn = -1;
    ConfigSave();
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{2, 0, 0, 0, 0xFF, 0xFF}));

    HighScores[0][0] = 1;          // EASY, first place: offset 0
    HighScores[1][4] = 0x01020304; // NORMAL, fifth place: offset 4 * (4 + 5)
    HighScores[2][1] = -2;         // HARD, second place: offset 4 * (1 + 10)
    HighScoreSave();
    const auto bytes = ReadBytes(dir_ / "highscore.dat");
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 36, bytes.begin() + 40)),
              (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 48)),
              (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8)),
              (std::vector<uint8_t>{0x20, 0x4E, 0, 0})); // EASY second place, 20000
}

TEST_F(PersistTest, LoadsWhatWasSavedAndDefaultsWithoutFiles) {
    Difficulty = 0;
    ConfigLoad();
    EXPECT_EQ(Difficulty, 1);
    EXPECT_EQ(SoundEffectsOn, -1);
    EXPECT_EQ(MusicOn, -1);
    HighScores[1][2] = 99;
    HighScoreLoad();
    for (const auto& column : HighScores)
        EXPECT_EQ(column, (std::array<int32_t, 5>{25000, 20000, 15000, 10000, 5000}));

    WriteBytes(dir_ / "config.dat", {0, 0, 0, 0, 0xFF, 0xFF});
    ConfigLoad();
    EXPECT_EQ(Difficulty, 0);
    EXPECT_EQ(SoundEffectsOn, 0);
    EXPECT_EQ(MusicOn, -1);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    const auto& lines = headless::MainWindowLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"Config Loading ...", "OK"}));
}

TEST_F(PersistTest, UnknownDifficultyPlaysAsNormal) {
    WriteBytes(dir_ / "config.dat", {7, 0, 0, 0, 0, 0});
    ConfigLoad();
    EXPECT_EQ(Difficulty, 1);
}

// A file cut short (by a crash or a full disk, or an older tool) never blocks the start: it gives
// the values it holds whole and the defaults for the rest, as the settings dialog reads it, and
// the next save writes it whole again.
TEST_F(PersistTest, ShortFilesGiveWhatTheyHoldAndDefaultsForTheRest) {
    struct Case {
        std::vector<uint8_t> bytes;
        int16_t difficulty, effects, music;
    };
    const Case cases[] = {
        {{}, 1, -1, -1},          {{2}, 1, -1, -1},
        {{2, 0, 0}, 2, -1, -1},   {{0, 0, 0, 0, 0}, 0, 0, -1},
        {{9, 0, 0, 0}, 1, 0, -1}, // an unknown level still plays as NORMAL
    };
    for (const Case& c : cases) {
        WriteBytes(dir_ / "config.dat", c.bytes);
        ConfigLoad();
        EXPECT_EQ(Difficulty, c.difficulty) << c.bytes.size() << " bytes";
        EXPECT_EQ(SoundEffectsOn, c.effects) << c.bytes.size() << " bytes";
        EXPECT_EQ(MusicOn, c.music) << c.bytes.size() << " bytes";
    }

    std::vector<uint8_t> scores(4 * 6 + 3, 0); // EASY whole, NORMAL's first place, and a stub
    scores[4 * 5] = 7;
    WriteBytes(dir_ / "highscore.dat", scores);
    HighScoreLoad();
    EXPECT_EQ(HighScores[0], (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(HighScores[1], (std::array<int32_t, 5>{7, 20000, 15000, 10000, 5000}));
    EXPECT_EQ(HighScores[2], (std::array<int32_t, 5>{25000, 20000, 15000, 10000, 5000}));
    EXPECT_TRUE(headless::MessageBoxes().empty());

    HighScoreSave();
    ConfigSave();
    EXPECT_EQ(ReadBytes(dir_ / "highscore.dat").size(), 60u);
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{1, 0, 0, 0, 0xFF, 0xFF}));
}

// What is not a file (a FIFO nobody writes to, a folder) is not the settings file: the start
// goes on with the defaults instead of hanging, and a save reports it and leaves it alone.
TEST_F(PersistTest, AFifoOrAFolderInPlaceOfAFileGivesTheDefaultsAndIsNotReplaced) {
    ASSERT_EQ(mkfifo((dir_ / "config.dat").c_str(), 0644), 0);
    fs::create_directory(dir_ / "highscore.dat");
    Difficulty = 2;
    HighScores[0][0] = 1;
    ConfigLoad();
    HighScoreLoad();
    EXPECT_EQ(Difficulty, 1);
    EXPECT_EQ(HighScores[0][0], 25000);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    ConfigSave();
    HighScoreSave();
    EXPECT_EQ(headless::MessageBoxes().size(), 2u);
    EXPECT_TRUE(fs::is_fifo(dir_ / "config.dat"));
    EXPECT_TRUE(fs::is_directory(dir_ / "highscore.dat"));
}

// Every save writes a new file and renames it over the old one: a failure at any step (a full
// disk, a crash before the rename) leaves the last good file whole and no stray file behind, and
// is reported with its own number.
TEST_F(PersistTest, ASaveThatFailsAtAnyStepLeavesTheOldFileWhole) {
    using fileio::SaveStep;
    struct Case {
        SaveStep step;
        int error;
        std::string description;
        int number;
    };
    const Case cases[] = {
        {SaveStep::Create, ENOSPC, "Disk full", 61},
        {SaveStep::Write, ENOSPC, "Disk full", 61},
        {SaveStep::Flush, EIO, ErrorDescription(57), 57},
        {SaveStep::Rename, EIO, ErrorDescription(57), 57},
    };
    const std::vector<uint8_t> oldConfig{0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> oldScores(60, 3);
    for (const Case& c : cases) {
        WriteBytes(dir_ / "config.dat", oldConfig);
        WriteBytes(dir_ / "highscore.dat", oldScores);
        const size_t before = headless::MessageBoxes().size();
        Difficulty = 2;
        HighScores[1][0] = 999;
        fileio::SaveFailureForTests = {true, c.step, c.error};
        HighScoreSave();
        ConfigSave();
        fileio::SaveFailureForTests = {};
        const std::string detail = "\r\n\r\nエラー内容 : " + c.description +
                                   "\r\nエラー番号 : " + std::to_string(c.number);
        const auto& boxes = headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), before + 2);
        EXPECT_EQ(boxes[before].text, "ハイスコアを保存中にエラーが発生しました。" + detail);
        EXPECT_EQ(boxes[before + 1].text,
                  "コンフィグ設定を保存中にエラーが発生しました。" + detail);
        EXPECT_EQ(ReadBytes(dir_ / "config.dat"), oldConfig);
        EXPECT_EQ(ReadBytes(dir_ / "highscore.dat"), oldScores);
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
    }
}

// A folder that takes no new file (one the player may not write to) still lets the player's own
// writable file be saved, in place and cut to the record.
TEST_F(PersistTest, AFileInAFolderThatTakesNoNewFileIsRewrittenInPlace) {
    WriteBytes(dir_ / "config.dat", {0, 0, 0, 0, 0, 0, 5, 5});
    fileio::SaveFailureForTests = {true, fileio::SaveStep::Create, EACCES};
    ConfigSave();
    fileio::SaveFailureForTests = {};
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// A save leaves exactly the record, whatever length the file had; a link to the file stays a
// link, its target takes the record, and the file keeps its permissions.
TEST_F(PersistTest, SavingLeavesExactlyTheRecordThroughALinkWithItsPermissions) {
    WriteBytes(dir_ / "config.dat", {9, 9, 9, 9, 9, 9, 7, 7});
    fs::permissions(dir_ / "config.dat", fs::perms::owner_read | fs::perms::owner_write);
    ConfigSave();
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(fs::status(dir_ / "config.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_directory(dir_ / "elsewhere");
    WriteBytes(dir_ / "elsewhere" / "scores", std::vector<uint8_t>(80, 1));
    fs::create_symlink(dir_ / "elsewhere" / "scores", dir_ / "highscore.dat");
    HighScoreSave();
    EXPECT_TRUE(fs::is_symlink(dir_ / "highscore.dat"));
    EXPECT_EQ(ReadBytes(dir_ / "elsewhere" / "scores").size(), 60u);
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// A file is read whole up to the limit, into room for what it holds: reading a sound effect under
// a limit of megabytes must not take megabytes, and a file whose size says nothing (the kernel's
// own files say 0) is still read to its end.
TEST_F(PersistTest, FilesAreReadUpToTheLimitIntoRoomForWhatTheyHold) {
    const struct {
        size_t size, limit;
    } cases[] = {{0, 4 << 20}, {10, 4 << 20}, {5000, 4 << 20}, {70000, 100}, {70000, 70000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        std::vector<uint8_t> written(c.size);
        for (size_t i = 0; i < c.size; ++i)
            written[i] = static_cast<uint8_t>(i * 7 + 3);
        const fs::path path = dir_ / "read_me.bin";
        ASSERT_EQ(fileio::ReplaceFile(path.string(), written.data(), written.size()), 0);
        std::vector<uint8_t> read;
        ASSERT_EQ(fileio::ReadFileStart(path.string(), c.limit, read), 0);
        written.resize(std::min(c.size, c.limit));
        EXPECT_EQ(read, written);
        EXPECT_LE(read.capacity(), std::max<size_t>(2 * (c.size + 1), 4096));
    }
    std::vector<uint8_t> status;
    ASSERT_EQ(fileio::ReadFileStart("/proc/self/status", 1 << 20, status), 0);
    const std::string text(status.begin(), status.end());
    EXPECT_NE(text.find("VmRSS:"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}
