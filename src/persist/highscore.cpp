/*
 * Keeps the high-score table in memory and moves it to and from highscore.dat as fifteen 32-bit
 * values, difficulty by difficulty. Loading and saving run inside the shared settings-file
 * wrappers, which add the progress lines and the error boxes built from kMessages.
 */
#include "highscore.h"

#include "base/shell_flags.h"
#include "persist/binary_file.h"
#include "persist/files.h"
#include "persist/settings_file.h"

std::array<std::array<int32_t, 5>, 3> HighScores;

namespace {
std::string HighScorePath() {
    return ProgramFolder + "highscore.dat";
}

constexpr SettingsFileMessages kMessages = {
    "ハイスコア保存ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。",
    "ハイスコア保存ファイル読み込み中にエラーが発生しました。",
    "ハイスコアを保存中にエラーが発生しました。",
    "ハイスコアファイル highscore.dat が読み取り専用属性になっている可能性があります。",
};
} // namespace

void SetDefaultHighScores() {
    // Every difficulty gets the same descending list, best first.
    for (auto& column : HighScores)
        column = {25000, 20000, 15000, 10000, 5000};
}

void HighScoreLoad() {
    LoadSettingsFile("HighScore Loading ...", kMessages, [] {
        SetDefaultHighScores();
        // A missing file keeps the defaults just set and is no error.
        if (!DirectoryLookup(HighScorePath())) return;
        // A short file gives the scores it holds whole and the defaults for the rest; the next
        // save writes it whole.
        const auto bytes = ReadRecordStart(HighScorePath(), 60);
        // Score p of difficulty d sits at byte 4*(p+5d). For example, d=1, p=2 is at offset 28 and
        // is read only when at least 32 bytes came back.
        for (size_t d = 0; d < 3; ++d)
            for (size_t p = 0; p < 5; ++p)
                if (4 * (p + 5 * d) + 4 <= bytes.size())
                    HighScores[d][p] = GetInt32(bytes, 4 * (p + 5 * d));
    });
}

void HighScoreSave() {
    SaveSettingsFile(kMessages, [] {
        std::vector<uint8_t> bytes;
        for (const auto& column : HighScores)
            for (int32_t score : column)
                PutInt32(bytes, score);
        WriteRecord(HighScorePath(), bytes);
    });
}
