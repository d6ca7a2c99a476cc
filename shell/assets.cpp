#include "assets.h"

#include "shell/bitmap.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/system.h"

const std::array<const char*, 12> kMusicFiles = {
    "mid/01jdrive.mid", "mid/dayandda.mid", "mid/cheerful.mid", "mid/deepdyed.mid",
    "mid/dregsofs.mid", "mid/potentia.mid", "mid/Battle.mid",   "mid/Edge.mid",
    "mid/2300.mid",     "mid/tk_f01.mid",   "mid/mission.mid",  "mid/lone.mid",
};
const std::array<const char*, 6> kSoundEffectFiles = {"wav/00.wav", "wav/01.wav", "wav/02.wav",
                                                      "wav/03.wav", "wav/04.wav", "wav/05.wav"};
std::array<std::string, 12> MusicPaths;
std::array<std::string, 6> SoundEffectPaths;

namespace {

const std::string kCr = kCrLf;

// Shared shape of the music and sound-effect checks.
template <size_t N>
void CheckFiles(const char* progress, const std::array<const char*, N>& files,
                std::array<std::string, N>& paths, const std::string& notFound,
                const std::string& otherError) {
    std::string missing;
    try {
        PrintProgress(progress);
        for (size_t i = 0; i < N; ++i)
            paths[i] = ProgramFolder + files[i];
        for (size_t i = 0; i < N; ++i) {
            if (!DirectoryLookup(paths[i])) {
                missing = paths[i];
                throw MakeError(kErrFileNotFound);
            }
        }
        PrintProgress("OK");
    } catch (const KvError& e) {
        const std::string number = std::to_string(e.Number());
        if (e.Number() == kErrFileNotFound)
            ShowErrorBox("KV", notFound + kCr + kCr + "エラー内容 : " + e.Description() + ": " +
                                   missing + kCr + "エラー番号 : " + number);
        else
            ShowErrorBox("KV", otherError + kCr + kCr + "エラー内容 : " + e.Description() + kCr +
                                   "エラー番号 : " + number);
        throw LoadingAborted{};
    }
}

} // namespace

void MusicCheck() {
    CheckFiles("BGM Checking ...", kMusicFiles, MusicPaths,
               "BGMファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。",
               "BGMファイル読み込み中にエラーが発生しました。");
}

void SoundEffectCheck() {
    if (!SoundEffectsBuild) return;
    CheckFiles("SE Checking ...", kSoundEffectFiles, SoundEffectPaths,
               "効果音ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。",
               "効果音ファイル読み込み中にエラーが発生しました。");
}

void GraphicsLoad() {
    try {
        PrintProgress("Graphic Loading ...");
        for (const SheetFile& f : kSheetFiles) {
            const std::string path = ProgramFolder + f.path;
            // The load itself reports a missing file as 53, a damaged one as 481.
            SetSheetImage(f.id, LoadBitmapFile(path));
        }
        PrintProgress("OK");
    } catch (const KvError& e) {
        if (e.Number() == kErrFileNotFound)
            ShowErrorBox(
                "KV",
                "画像ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。" +
                    kCr + kCr + e.Description() + kCr);
        else
            ShowErrorBox("KV", "画像ファイル読み込み中にエラーが発生しました。" + kCr + kCr +
                                   "エラー内容 : " + e.Description() + kCr +
                                   "エラー番号 : " + std::to_string(e.Number()));
        throw LoadingAborted{};
    }
}
