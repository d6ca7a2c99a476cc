/*
 * Loads and saves the three settings as a 6-byte record of little-endian 16-bit values,
 * Difficulty, SoundEffectsOn and MusicOn at offsets 0, 2 and 4. A missing file yields the
 * defaults, a failed load shows a message and aborts loading, and a failed save only shows one.
 */
#include "config.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/shell_flags.h"
#include "base/system.h"
#include "persist/binary_file.h"

int16_t Difficulty = 1;
int16_t SoundEffectsOn = -1;
int16_t MusicOn = -1;

namespace {
const std::string kCr = kCrLf;
std::string ConfigPath() {
    return ProgramFolder + "config.dat";
}

// Every error that reaches here ends the load: the throw replaces the caught error, so callers see
// only LoadingAborted.
[[noreturn]] void ReportLoadFailure(const KvError& e) {
    if (e.Number() == kErrFileNotFound)
        ShowErrorBox("KV", "コンフィグ設定保存ファイルが見つかりません。次に示すファイルがその"
                           "場所にあるか確認して下さい。" +
                               kCr + kCr + e.Description() + kCr);
    else
        ShowErrorBox("KV", "コンフィグ設定保存ファイル読み込み中にエラーが発生しました。" + kCr +
                               kCr + "エラー内容 : " + e.Description() + kCr +
                               "エラー番号 : " + std::to_string(e.Number()));
    throw LoadingAborted{};
}

void ReportSaveFailure(const KvError& e) {
    const std::string detail = kCr + kCr + "エラー内容 : " + e.Description() + kCr +
                               "エラー番号 : " + std::to_string(e.Number());
    // Only the access error gets the hint that config.dat may be read-only, which WriteRecord also
    // reports for an existing file with no write bits.
    if (e.Number() == kErrPathFileAccess)
        ShowErrorBox(
            "KV", "コンフィグ設定を保存中にエラーが発生しました。" + kCr +
                      "設定ファイル config.dat が読み取り専用属性になっている可能性があります。" +
                      detail);
    else
        ShowErrorBox("KV", "コンフィグ設定を保存中にエラーが発生しました。" + detail);
}
} // namespace

void ConfigLoad() {
    try {
        PrintProgress("Config Loading ...");
        if (!DirectoryLookup(ConfigPath())) {
            Difficulty = 1;
            SoundEffectsOn = -1;
            MusicOn = -1;
        } else {
            // A file shorter than 6 bytes throws input past its end, which aborts loading rather
            // than falling back to the defaults.
            const auto bytes = ReadRecord(ConfigPath(), 6);
            Difficulty = GetInt16(bytes, 0);
            SoundEffectsOn = GetInt16(bytes, 2);
            MusicOn = GetInt16(bytes, 4);
            // The difficulty indexes the high-score table: an unknown level plays as NORMAL.
            if (Difficulty < 0 || Difficulty > 2) Difficulty = 1;
        }
        PrintProgress("OK");
    } catch (const KvError& e) {
        ReportLoadFailure(e);
    } catch (const std::exception& e) {
        // Any other std::exception is converted by AsKvError so it is reported through the same
        // messages.
        ReportLoadFailure(AsKvError(e));
    }
}

void ConfigSave() {
    try {
        std::vector<uint8_t> bytes;
        // Written in the order ConfigLoad reads them; MusicOn -1 becomes the bytes FF FF.
        PutInt16(bytes, Difficulty);
        PutInt16(bytes, SoundEffectsOn);
        PutInt16(bytes, MusicOn);
        WriteRecord(ConfigPath(), bytes);
    } catch (const KvError& e) {
        ReportSaveFailure(e);
    } catch (const std::exception& e) {
        ReportSaveFailure(AsKvError(e));
    }
}
