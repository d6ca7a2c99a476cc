#pragma once
// Whole-file reads and saves that neither block nor lose data. A read opens only a regular file:
// a FIFO or a device would hold the game forever, and a folder is no file. A save writes a new
// file beside the old one, flushes it to the disk and renames it over the old one, so a crash or a
// full disk in the middle of a save leaves the last good file whole.
// Plain POSIX with errno codes, so that the settings dialog shares it without the game's errors.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fileio {

// errno of a path that names something other than a regular file (a FIFO, a device, a socket);
// a folder gives EISDIR.
inline constexpr int kNotARegularFile = ENODEV;

// Opens a regular file for reading without ever blocking on it; -1 with errno set otherwise.
int OpenRegularFile(const std::string& path);

// Reads at most `limit` bytes from the start of a regular file into `out` (fewer when the file is
// shorter). Returns 0 or an errno code.
int ReadFileStart(const std::string& path, size_t limit, std::vector<uint8_t>& out);

// Makes the file hold exactly these bytes, replacing it only once they are all on the disk. The
// file keeps its permissions (a new one gets 0666 less the umask); a symbolic link keeps pointing
// at the file it names. Where the folder cannot take a new file but the old file is writable, the
// old file is rewritten in place and cut to size. Returns 0 or an errno code; on failure the old
// file is as it was and no temporary file is left.
int ReplaceFile(const std::string& path, const uint8_t* data, size_t size);

// For tests: each step of a save where a failure can strike.
enum class SaveStep { Create, Write, Flush, Rename };
// When set, the save fails at `step` with errno `error` as if the system had refused it.
struct InjectedSaveFailure {
    bool armed = false;
    SaveStep step = SaveStep::Create;
    int error = 0;
};
extern InjectedSaveFailure SaveFailureForTests;

} // namespace fileio
