/*
 * Holds the settings dialog's view of a six-byte settings file made of three little-endian 16-bit
 * fields, and reads and writes that file. Load resets to the defaults, reads at most six bytes and
 * decodes only the fields that arrived whole. ClickLevel records a level choice. Press copies that
 * choice and the two check boxes into a new Settings, which WriteSettings stores. values_ changes
 * only after a successful write, so it keeps matching the disk. Failures come back as FileResult
 * messages that name the file by the absolute path resolved in the constructor.
 */
#include "config_state.h"

#include "base/file_io.h"
#include "base/game_folders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kvcfg {
namespace fs = std::filesystem;

namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string&&.
std::string Quoted(const fs::path& file) {
    std::string quoted(1, '"');
    quoted += file.string();
    quoted += '"';
    return quoted;
}

FileResult LoadError(const fs::path& file, const std::string& what) {
    return {false, "The settings file " + Quoted(file) + " " + what +
                       ".\nNothing was changed; fix or remove the file and start kv_cfg again."};
}

// A save replaces the file only once the new one is whole, so a failed one leaves it as it was.
FileResult SaveError(const fs::path& file, const std::string& why) {
    return {false, "The settings could not be saved: " + Quoted(file) + " " + why +
                       ".\nThe file was left unchanged."};
}

} // namespace

ConfigState::ConfigState(fs::path file) : file_(std::move(file)) {
    // Messages name the file with its full path, so resolve it now while the directory is known.
    std::error_code ec;
    fs::path absolute = fs::absolute(file_, ec);
    if (!ec) file_ = std::move(absolute);
    // Until Load runs, the level an OK would store is the default one, 1.
    lastClickedLevel_ = values_.level;
}

FileResult ConfigState::Load() {
    // Resetting first means a missing file, or a short one, leaves every field it lacks at its
    // default.
    values_ = Settings{};
    lastClickedLevel_ = values_.level;

    std::error_code ec;
    const fs::file_status status = fs::status(file_, ec);
    // No file at all is not an error: the defaults stand and the result is ok with no message.
    if (status.type() == fs::file_type::not_found) return {};
    if (ec) return LoadError(file_, "could not be looked up (" + ec.message() + ")");
    if (!fs::is_regular_file(status)) return LoadError(file_, "is not a regular file");

    const int fd = fileio::OpenRegularFile(file_.string());
    if (fd < 0)
        return LoadError(file_, std::string("could not be opened (") + std::strerror(errno) + ")");
    unsigned char bytes[kConfigFileSize] = {};
    std::size_t got = 0;
    // read may return fewer bytes than asked. EINTR retries, and 0 (end of file) stops early, so
    // got ends between 0 and 6.
    while (got < kConfigFileSize) {
        const ssize_t n = read(fd, bytes + got, kConfigFileSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            return LoadError(file_, std::string("could not be read (") + std::strerror(err) + ")");
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);

    int16_t* fields[] = {&values_.level, &values_.soundEffects, &values_.music};
    // Only whole fields are decoded, low byte first. With got = 5, level and soundEffects come
    // from bytes 0 to 3 and music keeps its default. Bytes 0x01 0x00 give 1, and 0xFF 0xFF give
    // -1.
    for (std::size_t i = 0; i < 3 && 2 * i + 2 <= got; ++i)
        *fields[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // The level to save follows the file's level, even one outside 0..2 that has no button.
    lastClickedLevel_ = values_.level;

    // A short file is only a note (ok stays true), so the dialog still opens with what was read.
    if (got < kConfigFileSize)
        return {true, "The settings file " + Quoted(file_) + " holds only " + std::to_string(got) +
                          " of its 6 bytes; the settings missing from it start at their defaults."};
    return {};
}

int ConfigState::SelectedOption() const {
    // A stored level such as 5 selects no button, so all three stay off.
    return values_.level >= 0 && values_.level < kLevelCount ? values_.level : -1;
}

void ConfigState::ClickLevel(int index) {
    if (index >= 0 && index < kLevelCount) lastClickedLevel_ = static_cast<int16_t>(index);
}

FileResult ConfigState::Press(Command command, bool soundEffectsChecked, bool musicChecked) {
    if (command != Command::Ok) return {};
    Settings chosen;
    // The level comes from the last click, not from the buttons; with no click it is the loaded
    // level.
    chosen.level = lastClickedLevel_;
    chosen.soundEffects = soundEffectsChecked ? -1 : 0;
    chosen.music = musicChecked ? -1 : 0;
    FileResult result = WriteSettings(file_, chosen);
    // A failed write leaves values_ as loaded.
    if (result.ok) values_ = chosen;
    return result;
}

FileResult WriteSettings(const fs::path& file, const Settings& values) {
    struct stat info {};
    // This is checked before anything is made or written. A regular file with no write bit for
    // anyone is refused even when the process could write it. A missing file passes, because stat
    // fails.
    if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0)
        return SaveError(file, "is read-only");

    // Negative values keep their two's-complement bits: -1 becomes 0xFFFF and is stored as 0xFF
    // 0xFF.
    const uint16_t fields[] = {static_cast<uint16_t>(values.level),
                               static_cast<uint16_t>(values.soundEffects),
                               static_cast<uint16_t>(values.music)};
    unsigned char bytes[kConfigFileSize];
    for (std::size_t i = 0; i < 3; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(fields[i] & 0xff);
        bytes[2 * i + 1] = static_cast<unsigned char>(fields[i] >> 8);
    }

    // The player's own folder is made on first need, as the game makes it.
    if (!kvfolders::MakeFolder(file.parent_path().string()))
        return SaveError(file, "could not be written (its folder could not be made)");

    // The old file stays whole until the new one is complete on the disk, as the game saves it.
    if (const int e = fileio::ReplaceFile(file.string(), bytes, sizeof bytes))
        return SaveError(file, std::string("could not be written (") + std::strerror(e) + ")");
    return {};
}

} // namespace kvcfg
