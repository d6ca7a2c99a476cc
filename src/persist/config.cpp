#include "config.h"

#include "base/shell_flags.h"
#include "persist/binary_file.h"
#include "persist/files.h"
#include "persist/settings_file.h"

int16_t Difficulty = kNormal;
int16_t SoundEffectsOn = -1;
int16_t MusicOn = -1;

namespace {
std::string ConfigPath() {
    return ProgramFolder + "config.dat";
}

constexpr SettingsFileMessages kMessages = {
    "コンフィグ設定保存ファイルが見つかりません。次に示すファイルがその"
    "場所にあるか確認して下さい。",
    "コンフィグ設定保存ファイル読み込み中にエラーが発生しました。",
    "コンフィグ設定を保存中にエラーが発生しました。",
    "設定ファイル config.dat が読み取り専用属性になっている可能性があります。",
};
} // namespace

void ConfigLoad() {
    LoadSettingsFile("Config Loading ...", kMessages, [] {
        Difficulty = kNormal;
        SoundEffectsOn = -1;
        MusicOn = -1;
        if (!DirectoryLookup(ConfigPath())) return;
        // A short file (cut by a crash or a full disk) gives the values it holds and the
        // defaults for the rest, as the settings dialog reads it; the next save writes it whole.
        const auto bytes = ReadRecordStart(ConfigPath(), 6);
        int16_t* const fields[] = {&Difficulty, &SoundEffectsOn, &MusicOn};
        for (size_t i = 0; i < 3 && 2 * i + 2 <= bytes.size(); ++i)
            *fields[i] = GetInt16(bytes, 2 * i);
        // The difficulty indexes the high-score table: an unknown level plays as NORMAL.
        if (!KnownDifficulty(Difficulty)) Difficulty = kNormal;
    });
}

void ConfigSave() {
    SaveSettingsFile(kMessages, [] {
        std::vector<uint8_t> bytes;
        PutInt16(bytes, Difficulty);
        PutInt16(bytes, SoundEffectsOn);
        PutInt16(bytes, MusicOn);
        WriteRecord(ConfigPath(), bytes);
    });
}
