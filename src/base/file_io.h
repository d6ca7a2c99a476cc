#pragma once
// Whole-file reads and saves that neither block nor lose data. A read opens only a regular file:
// a FIFO or a device would hold the game forever, and a folder is no file. A save writes a new
// file beside the old one, flushes it to the disk and renames it over the old one, so a crash or a
// full disk in the middle of a save leaves the last good file whole.
// Plain POSIX with errno codes, so that the settings dialog shares it without the game's errors.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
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
// at the file it names. Where the folder cannot take a new file but the old file is writable, a
// record of at most kWholeInPlace bytes is rewritten in place in one write and cut to size; a
// longer one is not saved (a kill mid-way would leave a mix of two versions). Returns 0 or an
// errno code; on failure the old file is as it was and no temporary file is left.
inline constexpr size_t kWholeInPlace = 512;
int ReplaceFile(const std::string& path, const uint8_t* data, size_t size);

// Writes these bytes as a new file under the first name `nameFor`(0), (1), ... that no file holds
// yet, taken exclusively so that two writers never replace each other's file; the file is whole on
// the disk before it gets its name. `chosen` takes the name. Returns 0 or an errno code (no file
// and no temporary left on failure); gives up with EEXIST after `attempts` names.
int WriteNewFile(const std::function<std::string(int)>& nameFor, int attempts, const uint8_t* data,
                 size_t size, std::string& chosen);

// The hidden temporary of a save of `name`: "." + name + "." + six letters or digits, as mkstemp
// makes them. Gives the name it stands for, or "" for any other name.
std::string TemporaryOf(const std::string& fileName);
// Removes the hidden temporaries in `folder` left by saves that were killed mid-way: those whose
// file name `belongs` accepts and that have not changed for `age` seconds (a live save keeps its
// temporary fresh). Returns how many were removed.
inline constexpr std::time_t kStaleTemporaryAge = 10 * 60;
int RemoveStaleTemporaries(const std::string& folder,
                           const std::function<bool(const std::string&)>& belongs,
                           std::time_t age = kStaleTemporaryAge);

// A file name as it goes into a one-line message: control characters (a newline, ESC) as \n, \t,
// \r or \xHH, so that the line stays one line and nothing reaches the terminal raw.
std::string ForLine(const std::string& name);

// For tests: each step of a save where a failure can strike.
enum class SaveStep { Create, Write, Flush, Rename };
// When set, the save fails at `step` with errno `error` as if the system had refused it; a write
// that fails has written its first half (as a full disk or a kill strikes between two writes).
// With `tearWrite`, a write after the failure at `step` fails that way too.
struct InjectedSaveFailure {
    bool armed = false;
    SaveStep step = SaveStep::Create;
    int error = 0;
    bool tearWrite = false;
};
extern InjectedSaveFailure SaveFailureForTests;

} // namespace fileio
