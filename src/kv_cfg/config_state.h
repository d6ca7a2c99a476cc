// The settings dialog's state and its handling of config.dat, kept apart from the widgets so
// that it can be exercised without a display.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kvcfg {

// The three 16-bit values of config.dat, in file order.
struct Settings {
    int16_t level = 1;         // 0 EASY, 1 NORMAL, 2 HARD
    int16_t soundEffects = -1; // -1 on, 0 off
    int16_t music = -1;        // -1 on, 0 off
};

inline constexpr int kLevelCount = 3;
inline constexpr std::size_t kConfigFileSize = 6;

// Outcome of reading or writing the file. `message` is empty when there is nothing to tell; a
// note (ok = true) is something the player may want to know, an error (ok = false) is not
// recoverable for this run of the tool.
struct FileResult {
    bool ok = true;
    std::string message;
};

// The two buttons at the bottom of the dialog, numbered as laid out.
enum class Command { Ok = 0, Cancel = 1 };

class ConfigState {
  public:
    explicit ConfigState(std::filesystem::path file);

    const std::filesystem::path& File() const { return file_; }

    // Reads the file, or takes the defaults when there is none. Fields a short file does not
    // hold keep their defaults (and the result carries a note).
    FileResult Load();

    const Settings& Values() const { return values_; }
    int16_t LastClickedLevel() const { return lastClickedLevel_; }

    // The option button to select, or -1 when the file's level has no button.
    int SelectedOption() const;
    bool SoundEffectsChecked() const { return values_.soundEffects != 0; }
    bool MusicChecked() const { return values_.music != 0; }

    void ClickLevel(int index);

    // OK stores the last clicked level and the two check boxes and writes the file; Cancel
    // writes nothing. Either way the dialog ends afterwards.
    FileResult Press(Command command, bool soundEffectsChecked, bool musicChecked);

  private:
    std::filesystem::path file_;
    Settings values_;
    int16_t lastClickedLevel_ = 1;
};

// Writes all six bytes in place from offset 0. A file without any write permission is treated
// as read-only even for root, like a read-only attribute, and is left untouched.
FileResult WriteSettings(const std::filesystem::path& file, const Settings& values);

} // namespace kvcfg
