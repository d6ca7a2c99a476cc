/*
 * Wraps a settings file's load and save so that any failure ends in one message box built from
 * that file's texts. Failures are either KvError or another std::exception turned into one by
 * AsKvError. A load failure is fatal: after the box, LoadingAborted is thrown out of
 * LoadSettingsFile. A save failure only shows the box and returns.
 */
#include "settings_file.h"

#include "base/errors.h"
#include "persist/files.h"
#include "platform/system.h"

#include <exception>
#include <string>

namespace {
const std::string kCr = kCrLf;

[[noreturn]] void ReportLoadFailure(const SettingsFileMessages& messages, const KvError& e) {
    // A missing file shows the missing text with the error's description. Every other error shows
    // the read-failed text with ErrorDetail.
    if (e.Number() == kErrFileNotFound)
        ShowErrorBox("KV", messages.missing + kCr + kCr + e.Description() + kCr);
    else
        ShowErrorBox("KV",
                     messages.readFailed + kCr + kCr + ErrorDetail(e.Description(), e.Number()));
    throw LoadingAborted{};
}

void ReportSaveFailure(const SettingsFileMessages& messages, const KvError& e) {
    const std::string detail = kCr + kCr + ErrorDetail(e.Description(), e.Number());
    // An access error puts the read-only line between the save-failed text and the detail.
    if (e.Number() == kErrPathFileAccess)
        ShowErrorBox("KV", messages.saveFailed + kCr + messages.readOnly + detail);
    else
        ShowErrorBox("KV", messages.saveFailed + detail);
}
} // namespace

void LoadSettingsFile(const char* progress, const SettingsFileMessages& messages,
                      const std::function<void()>& load) {
    try {
        PrintProgress(progress);
        load();
        // Printed only when load returns; a throw skips it and goes straight to the box.
        PrintProgress("OK");
    } catch (const KvError& e) {
        ReportLoadFailure(messages, e);
    } catch (const std::exception& e) {
        // Other standard exceptions reach the same boxes through AsKvError.
        ReportLoadFailure(messages, AsKvError(e));
    }
}

void SaveSettingsFile(const SettingsFileMessages& messages, const std::function<void()>& save) {
    try {
        save();
    } catch (const KvError& e) {
        ReportSaveFailure(messages, e);
    } catch (const std::exception& e) {
        ReportSaveFailure(messages, AsKvError(e));
    }
}
