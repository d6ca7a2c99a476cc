/*
 * Checks that the music and sound-effect files exist and loads every sprite sheet, turning any
 * failure into a message box followed by LoadingAborted. The two file checks share one template
 * that fills the whole path table first, then looks each path up and remembers the first missing
 * one for the message. The graphics load reads the sheets in kSheetFiles order and stores each
 * image under its sheet id, as a plain image when the debug mirror is on and a packed one
 * otherwise.
 */
#include "assets.h"

#include "audio/sound_service.h"

#include "base/bitmap.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/shell_flags.h"
#include "base/system.h"
#include "render/sheets.h"

namespace {

const std::string kCr = kCrLf;

[[noreturn]] void ReportCheckFailure(const KvError& e, const std::string& missing,
                                     const std::string& notFound, const std::string& otherError) {
    // A missing file adds the missing path to the detail; any other error shows only its
    // description.
    if (e.Number() == kErrFileNotFound)
        ShowErrorBox("KV", notFound + kCr + kCr +
                               ErrorDetail(e.Description() + ": " + missing, e.Number()));
    else
        ShowErrorBox("KV", otherError + kCr + kCr + ErrorDetail(e.Description(), e.Number()));
    // The box is shown before the throw, so the player sees the reason before loading stops.
    throw LoadingAborted{};
}

[[noreturn]] void ReportGraphicsFailure(const KvError& e) {
    if (e.Number() == kErrFileNotFound)
        ShowErrorBox(
            "KV",
            "画像ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。" +
                kCr + kCr + e.Description() + kCr);
    else
        ShowErrorBox("KV", "画像ファイル読み込み中にエラーが発生しました。" + kCr + kCr +
                               ErrorDetail(e.Description(), e.Number()));
    throw LoadingAborted{};
}

// Shared shape of the music and sound-effect checks.
template <size_t N>
void CheckFiles(const char* progress, const std::array<const char*, N>& files,
                std::array<std::string, N>& paths, const std::string& notFound,
                const std::string& otherError) {
    std::string missing;
    try {
        PrintProgress(progress);
        // Every path is filled before any is checked, so the table is complete even when a later
        // file is missing.
        for (size_t i = 0; i < N; ++i)
            paths[i] = AssetPath(files[i]);
        for (size_t i = 0; i < N; ++i) {
            if (!DirectoryLookup(paths[i])) {
                // Set before the throw so the report can name the file.
                missing = paths[i];
                throw MakeError(kErrFileNotFound);
            }
        }
        PrintProgress("OK");
    } catch (const KvError& e) {
        ReportCheckFailure(e, missing, notFound, otherError);
    } catch (const std::exception& e) {
        // Any other exception is turned into a KvError and reported the same way.
        ReportCheckFailure(AsKvError(e), missing, notFound, otherError);
    }
}

} // namespace

void MusicCheck() {
    CheckFiles("BGM Checking ...", kMusicFiles, MusicPaths,
               "BGMファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。",
               "BGMファイル読み込み中にエラーが発生しました。");
}

void SoundEffectCheck() {
    // A build without sound effects skips the check and leaves SoundEffectPaths as they were.
    if (!SoundEffectsBuild) return;
    CheckFiles("SE Checking ...", kSoundEffectFiles, SoundEffectPaths,
               "効果音ファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。",
               "効果音ファイル読み込み中にエラーが発生しました。");
}

void GraphicsLoad() {
    try {
        PrintProgress("Graphic Loading ...");
        // Each picture is packed around black (the sheets' colour key) as it is read, so the
        // plain pixels of only one picture exist at a time. The debug mirror draws from the
        // plain pictures, and keeps them.
        PackedPictureReader reader;
        // The first file that fails ends the loop, and it is the one reported; sheets stored
        // before it stay set.
        for (const SheetFile& f : kSheetFiles) {
            const std::string path = AssetPath(f.path);
            // The load itself reports a missing file as 53, a damaged one as 481.
            SetSheetImage(f.id, DebugMirror ? LoadBitmapFile(path) : reader.Load(path, 0));
        }
        PrintProgress("OK");
    } catch (const KvError& e) {
        ReportGraphicsFailure(e);
    } catch (const std::exception& e) {
        ReportGraphicsFailure(AsKvError(e));
    }
}
