#pragma once
// The load and save steps the settings files (config.dat, highscore.dat) share: the progress
// lines, and the failure boxes with each file's own texts.
#include <functional>

// The texts of a settings file's failure boxes, each shown as it stands.
struct SettingsFileMessages {
    const char* missing;    // loading found no file
    const char* readFailed; // loading failed otherwise
    const char* saveFailed; // saving failed
    const char* readOnly;   // the line added when saving failed on a read-only file
};

// Runs `load` between the progress lines `progress` and "OK". A failure is reported in a box and
// ends the program (throws LoadingAborted).
void LoadSettingsFile(const char* progress, const SettingsFileMessages& messages,
                      const std::function<void()>& load);
// Runs `save`. A failure is reported in a box and the shutdown goes on.
void SaveSettingsFile(const SettingsFileMessages& messages, const std::function<void()>& save);
