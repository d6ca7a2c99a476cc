/*
 * Keeps the 3 by 5 table of high scores and moves it to and from a 60-byte record of little-endian
 * 32-bit values, difficulty by difficulty. A missing file yields the defaults, a load failure
 * aborts loading, and a save failure only shows a message.
 */
#include "highscore.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/shell_flags.h"
#include "base/system.h"
#include "persist/binary_file.h"

std::array<std::array<int32_t, 5>, 3> HighScores;

namespace {
const std::string kCr = kCrLf;
std::string HighScorePath() {
    return ProgramFolder + "highscore.dat";
}

[[noreturn]] void ReportLoadFailure(const KvError& e) {
    if (e.Number() == kErrFileNotFound)
        ShowErrorBox("KV", "ハイスコア保存ファイルが見つかりません。次に示すファイルがその場所"
                           "にあるか確認して下さい。" +
                               kCr + kCr + e.Description() + kCr);
    else
        ShowErrorBox("KV", "ハイスコア保存ファイル読み込み中にエラーが発生しました。" + kCr + kCr +
                               "エラー内容 : " + e.Description() + kCr +
                               "エラー番号 : " + std::to_string(e.Number()));
    throw LoadingAborted{};
}

void ReportSaveFailure(const KvError& e) {
    const std::string detail = kCr + kCr + "エラー内容 : " + e.Description() + kCr +
                               "エラー番号 : " + std::to_string(e.Number());
    // Only the access error adds the hint that highscore.dat may be read-only.
    if (e.Number() == kErrPathFileAccess)
        ShowErrorBox("KV", "ハイスコアを保存中にエラーが発生しました。" + kCr +
                               "ハイスコアファイル highscore.dat "
                               "が読み取り専用属性になっている可能性があります。" +
                               detail);
    else
        ShowErrorBox("KV", "ハイスコアを保存中にエラーが発生しました。" + detail);
}
} // namespace

// Each of the three difficulties gets the same five descending scores.
void SetDefaultHighScores() {
    for (auto& column : HighScores)
        column = {25000, 20000, 15000, 10000, 5000};
}

void HighScoreLoad() {
    try {
        PrintProgress("HighScore Loading ...");
        if (!DirectoryLookup(HighScorePath())) {
            SetDefaultHighScores();
        } else {
            // A file shorter than 60 bytes throws input past its end and aborts loading; the
            // stored scores are taken as they are, unchecked.
            const auto bytes = ReadRecord(HighScorePath(), 60);
            for (size_t d = 0; d < 3; ++d)
                for (size_t p = 0; p < 5; ++p)
                    HighScores[d][p] = GetInt32(bytes, 4 * (p + 5 * d));
        }
        PrintProgress("OK");
    } catch (const KvError& e) {
        ReportLoadFailure(e);
    } catch (const std::exception& e) {
        ReportLoadFailure(AsKvError(e));
    }
}

void HighScoreSave() {
    try {
        std::vector<uint8_t> bytes;
        // The outer loop runs over difficulties and the inner one over places, the same order the
        // load's offsets expect.
        for (const auto& column : HighScores)
            for (int32_t score : column)
                PutInt32(bytes, score);
        WriteRecord(HighScorePath(), bytes);
    } catch (const KvError& e) {
        ReportSaveFailure(e);
    } catch (const std::exception& e) {
        ReportSaveFailure(AsKvError(e));
    }
}
