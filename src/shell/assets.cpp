/*
 * Checks that the music and sound-effect files exist, loads the sheet pictures into the sheet
 * store, and can hold back the sheets outside the front end until a flight needs them.
 * PictureReadAhead starts worker threads that read pictures in parallel; GraphicsLoad joins them,
 * rethrows the first failure in sheet order and hands each picture over, or reads them itself when
 * no worker started. DeferLaterSheets has to run before the read-ahead and the graphics load,
 * since both choose their sheets through SheetReadNow. Every failure ends in a message box and
 * LoadingAborted.
 */
#include "assets.h"

#include "audio/sound_service.h"

#include "base/bitmap.h"
#include "base/errors.h"
#include "base/shell_flags.h"
#include "persist/files.h"
#include "platform/system.h"
#include "render/sheets.h"
#include "shell/sprite_sheets.h"

#include <system_error>
#include <utility>

namespace {

const std::string kCr = kCrLf;

[[noreturn]] void ReportCheckFailure(const KvError& e, const std::string& missing,
                                     const std::string& notFound, const std::string& otherError) {
    // Only a missing file names the path that was looked for; any other error shows just its
    // description.
    if (e.Number() == kErrFileNotFound)
        ShowErrorBox("KV", notFound + kCr + kCr +
                               ErrorDetail(e.Description() + ": " + missing, e.Number()));
    else
        ShowErrorBox("KV", otherError + kCr + kCr + ErrorDetail(e.Description(), e.Number()));
    // The caller then ends with the exception's exit code instead of reporting the failure again.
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
        // Every path is built before any is looked up, so all of them are filled even when an
        // early file is missing.
        for (size_t i = 0; i < N; ++i)
            paths[i] = AssetPath(files[i]);
        for (size_t i = 0; i < N; ++i) {
            // The first missing file in list order is the one reported, and the check stops there.
            if (!DirectoryLookup(paths[i])) {
                missing = paths[i];
                throw MakeError(kErrFileNotFound);
            }
        }
        PrintProgress("OK");
    } catch (const KvError& e) {
        ReportCheckFailure(e, missing, notFound, otherError);
    } catch (const std::exception& e) {
        // Errors of any other kind are turned into a KvError so they are reported in the same way.
        ReportCheckFailure(AsKvError(e), missing, notFound, otherError);
    }
}

// Set by DeferLaterSheets; LaterSheetsDue from a graphics load that left them until the first
// LoadLaterSheets after it.
std::function<void()> AwaitLaterFiles;
bool LaterSheetsDue = false;
// Whether the wait now running may be given up, and whether it was.
bool WaitMayEnd = false, WaitGivenUp = false;

// All sheets when no wait was set, otherwise the front end's only.
std::vector<SheetFile> SheetsReadNow() {
    std::vector<SheetFile> sheets;
    for (const SheetFile& f : kSheetFiles)
        if (SheetReadNow(f.id)) sheets.push_back(f);
    return sheets;
}

} // namespace

void DeferLaterSheets(std::function<void()> awaitFiles) {
    AwaitLaterFiles = std::move(awaitFiles);
    LaterSheetsDue = false; // until a graphics load leaves some
}

bool SheetReadNow(int32_t id) {
    return !AwaitLaterFiles || IsFrontEndSheet(id);
}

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

// sheets_ is filled before paths_, pictures_ and failures_ are sized from it, so an index i given
// to a worker addresses the same sheet in all four vectors.
PictureReadAhead::PictureReadAhead(bool plain) : sheets_(SheetsReadNow()), plain_(plain) {
    // The paths are made here: the folders are the main thread's.
    for (const SheetFile& f : sheets_)
        paths_.push_back(AssetPath(f.path));
    pictures_.resize(paths_.size());
    failures_.resize(paths_.size());
    // hardware_concurrency returns 0 when it cannot tell, which gives one worker here.
    const unsigned count = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    try {
        for (unsigned i = 0; i < count; ++i)
            workers_.emplace_back([this] { Read(); });
    } catch (const std::system_error&) {
        // Fewer threads, or none: GraphicsLoad then reads the pictures itself.
    }
}

PictureReadAhead::~PictureReadAhead() {
    Finish();
}

void PictureReadAhead::Finish() {
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
}

void PictureReadAhead::Read() {
    PackedPictureReader reader;
    // next_ is shared by the workers: each atomic increment hands out one index, so no picture is
    // read twice, and a worker stops once its index passes the last path.
    for (size_t i = next_++; i < paths_.size(); i = next_++) {
        try {
            // Each picture is packed around black (the sheets' colour key) as it is read, so
            // the plain pixels of only one picture a worker exist at a time. The debug mirror
            // draws from the plain pictures, and keeps them.
            pictures_[i] = plain_ ? LoadBitmapFile(paths_[i]) : reader.Load(paths_[i], 0);
        } catch (...) {
            // The exception is kept rather than thrown, so the worker goes on to the other
            // pictures and no exception escapes the thread, which would call std::terminate.
            failures_[i] = std::current_exception();
        }
    }
}

namespace {

void ReadSheets(const std::vector<SheetFile>& sheets) {
    PackedPictureReader reader;
    for (const SheetFile& f : sheets) {
        const std::string path = AssetPath(f.path);
        // Reads one by one on this thread, taking plain pictures when DebugMirror is set and
        // packed ones otherwise.
        SetSheetImage(f.id, DebugMirror ? LoadBitmapFile(path) : reader.Load(path, 0));
    }
}

} // namespace

void GraphicsLoad(PictureReadAhead* ahead) {
    try {
        PrintProgress("Graphic Loading ...");
        // The workers' pictures are used only when at least one thread started; with none, the
        // sheets are read here as if no read-ahead had been given.
        if (ahead && !ahead->workers_.empty()) {
            // Joining first makes every picture and failure final before they are looked at.
            ahead->Finish();
            for (size_t i = 0; i < ahead->sheets_.size(); ++i) {
                // The load itself reports a missing file as 53, a damaged one as 481.
                if (ahead->failures_[i]) std::rethrow_exception(ahead->failures_[i]);
                // Pictures after a failed one are never handed over, since the rethrow leaves the
                // loop.
                SetSheetImage(ahead->sheets_[i].id, std::move(ahead->pictures_[i]));
            }
            // The moved-from bitmaps are dropped; only the paths and sheet list remain.
            ahead->pictures_.clear();
        } else {
            ReadSheets(SheetsReadNow());
        }
        // Later sheets are due only when fewer than all were read now; with no wait set every
        // sheet is read and LoadLaterSheets has nothing to do.
        LaterSheetsDue = SheetsReadNow().size() < kSheetFiles.size();
        PrintProgress("OK");
    } catch (const KvError& e) {
        ReportGraphicsFailure(e);
    } catch (const std::exception& e) {
        ReportGraphicsFailure(AsKvError(e));
    }
}

void LoadLaterSheets() {
    if (!LaterSheetsDue) return;
    // A wait that is given up returns before reading and leaves LaterSheetsDue set, so the next
    // call waits again.
    if (AwaitLaterFiles) {
        WaitGivenUp = false;
        AwaitLaterFiles();
        if (WaitGivenUp) return;
    }
    try {
        std::vector<SheetFile> later;
        // The complement of what SheetReadNow picked while a wait was set: every sheet that is not
        // the front end's.
        for (const SheetFile& f : kSheetFiles)
            if (!IsFrontEndSheet(f.id)) later.push_back(f);
        ReadSheets(later);
        CreateSheets(later);
    } catch (const KvError& e) {
        ReportGraphicsFailure(e);
    } catch (const std::exception& e) {
        ReportGraphicsFailure(AsKvError(e));
    }
    // Cleared only after a full read and sheet creation; a failure leaves by the report's throw
    // and never gets here.
    LaterSheetsDue = false;
}

bool LoadLaterSheetsForFlight() {
    // WaitMayEnd is set only around this call, so GiveUpLaterSheets during any other wait returns
    // false and changes nothing.
    WaitMayEnd = true;
    LoadLaterSheets();
    WaitMayEnd = false;
    const bool given = WaitGivenUp;
    // Reset so that a give-up does not carry over into the next load.
    WaitGivenUp = false;
    return !given;
}

bool GiveUpLaterSheets() {
    if (!WaitMayEnd) return false;
    WaitGivenUp = true;
    return true;
}
