#include "fixture.h"

#include "persist/config.h"
#include "persist/highscore.h"
#include "shell/assets.h"

#include <filesystem>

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

TEST_F(PersistTest, ShortFilesAreReportedAsReadErrors) {
    WriteBytes(dir_ / "config.dat", {1, 0, 0});
    EXPECT_THROW(ConfigLoad(), LoadingAborted);
    EXPECT_EQ(LastBox(), "コンフィグ設定保存ファイル読み込み中にエラーが発生しました。\r\n\r\n"
                         "エラー内容 : Input past end of file\r\nエラー番号 : 62");

    WriteBytes(dir_ / "highscore.dat", std::vector<uint8_t>(59, 0));
    EXPECT_THROW(HighScoreLoad(), LoadingAborted);
    EXPECT_EQ(LastBox(), "ハイスコア保存ファイル読み込み中にエラーが発生しました。\r\n\r\n"
                         "エラー内容 : Input past end of file\r\nエラー番号 : 62");
}

TEST_F(PersistTest, ReadOnlyFilesLoadButReportOnSaveInOrder) {
    WriteBytes(dir_ / "config.dat", {2, 0, 0xFF, 0xFF, 0, 0});
    WriteBytes(dir_ / "highscore.dat", std::vector<uint8_t>(60, 0));
    MakeReadOnly(dir_ / "config.dat");
    MakeReadOnly(dir_ / "highscore.dat");
    ConfigLoad();
    HighScoreLoad();
    EXPECT_EQ(Difficulty, 2);
    Difficulty = 0;
    HighScoreSave();
    ConfigSave();
    const auto& boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "KV");
    EXPECT_EQ(boxes[0].text,
              "ハイスコアを保存中にエラーが発生しました。\r\nハイスコアファイル highscore.dat "
              "が読み取り専用属性になっている可能性があります。\r\n\r\nエラー内容 : Path/File "
              "access error\r\nエラー番号 : 75");
    EXPECT_EQ(boxes[1].text,
              "コンフィグ設定を保存中にエラーが発生しました。\r\n設定ファイル config.dat "
              "が読み取り専用属性になっている可能性があります。\r\n\r\nエラー内容 : Path/File "
              "access error\r\nエラー番号 : 75");
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"), (std::vector<uint8_t>{2, 0, 0xFF, 0xFF, 0, 0}));
}

TEST_F(PersistTest, OtherSaveErrorsUseTheGeneralMessage) {
    fs::create_symlink("/dev/full", dir_ / "config.dat"); // every write fails: disk full
    ConfigSave();
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(LastBox(), "コンフィグ設定を保存中にエラーが発生しました。\r\n\r\n"
                         "エラー内容 : Disk full\r\nエラー番号 : 61");
}

TEST_F(PersistTest, SavingOverwritesInPlace) {
    WriteBytes(dir_ / "config.dat", {9, 9, 9, 9, 9, 9, 7, 7});
    ConfigSave();
    EXPECT_EQ(ReadBytes(dir_ / "config.dat"),
              (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 7}));
}
