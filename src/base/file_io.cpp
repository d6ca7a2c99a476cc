#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

InjectedSaveFailure SaveFailureForTests;

namespace {

bool Fails(SaveStep step) {
    const InjectedSaveFailure& f = SaveFailureForTests;
    if (!f.armed || f.step != step) return false;
    errno = f.error;
    return true;
}

bool TearsWrite() {
    const InjectedSaveFailure& f = SaveFailureForTests;
    return f.armed && (f.step == SaveStep::Write || f.tearWrite);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    if (TearsWrite()) {
        // The first half reaches the file, then the failure strikes.
        const int e = SaveFailureForTests.error;
        if (size > 1 && ::write(fd, data, size / 2) < 0) return false;
        errno = e;
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Closes `fd` keeping the errno of the failure that came before.
void CloseKeepingErrno(int fd) {
    const int e = errno;
    ::close(fd);
    errno = e;
}

// The file a save really replaces: the target of a symbolic link, so the link stays.
std::string SaveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Only a record short enough to go in one write is rewritten in place: a kill between two writes
// would leave a mix of the old and the new file.
int RewriteInPlace(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    }
    ssize_t n = -1;
    if (TearsWrite()) {
        errno = SaveFailureForTests.error; // one write fails whole
    } else {
        do
            n = ::pwrite(fd, data, size, 0);
        while (n < 0 && errno == EINTR);
        if (n >= 0 && static_cast<size_t>(n) != size) errno = ENOSPC;
    }
    if (n < 0 || static_cast<size_t>(n) != size || ::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        Fails(SaveStep::Flush) || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t cut = path.find_last_of('/');
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

// Writes the bytes to a new hidden file beside `folder` + `name`, flushed to the disk. Returns 0
// with `temp` named, or an errno code with nothing left behind.
int WriteTemporary(const std::string& folder, const std::string& name, mode_t mode,
                   const uint8_t* data, size_t size, std::string& temp) {
    // A hidden name in the same folder, so the rename stays on one file system and the game's
    // directory look-ups never take a left-over for a file of its own.
    temp = folder + "." + name + ".XXXXXX";
    const int fd = Fails(SaveStep::Create) ? -1 : ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, data, size) &&
                         !Fails(SaveStep::Flush) && ::fsync(fd) == 0;
    if (!written) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return e;
    }
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return e;
    }
    return 0;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The rename itself reaches the disk with the folder.
void FlushFolder(const std::string& folder) {
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Gives `temp` the name `path` unless a file already holds it (EEXIST).
int RenameNoReplace(const std::string& temp, const std::string& path) {
#ifdef __EMSCRIPTEN__
    // The browser's file system has neither the exclusive rename nor hard links, and one thread
    // writes it: a look first is as good.
    if (::access(path.c_str(), F_OK) == 0) return EEXIST;
    return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
#else
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the exclusive rename: a hard link is exclusive too.
    if (::link(temp.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
#endif
}

} // namespace

int OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
        return -1;
    }
    // Reads of a regular file never block; the flag only kept the open from waiting on a FIFO.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int ReadFileStart(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
    out.clear();
    const int fd = OpenRegularFile(path);
    if (fd < 0) return errno;
    // Room for what the file holds (a byte more sees its end at once), not for the limit: a few
    // bytes read under a limit of megabytes must not take megabytes. A file that grows meanwhile
    // is read on into more room, up to the limit.
    struct stat st {};
    size_t room = 64 * 1024;
    if (::fstat(fd, &st) == 0 && st.st_size >= 0) room = static_cast<size_t>(st.st_size) + 1;
    out.resize(std::min(limit, room));
    size_t got = 0;
    while (got < limit) {
        if (got == out.size()) out.resize(std::min(limit, std::max<size_t>(2 * got, 4096)));
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            out.clear();
            return e;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return 0;
}

int ReplaceFile(const std::string& path, const uint8_t* data, size_t size) {
    const std::string target = SaveTarget(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return EISDIR;
    if (exists && !S_ISREG(old.st_mode)) return kNotARegularFile;

    std::string folder, name;
    SplitPath(target, folder, name);
    RemoveStaleTemporaries(folder, [&name](const std::string& n) { return n == name; });
    std::string temp;
    if (const int e = WriteTemporary(folder, name, exists ? old.st_mode & 07777 : NewFileMode(),
                                     data, size, temp)) {
        // A folder that takes no new file may still hold a file the player may write.
        if (exists && (e == EACCES || e == EPERM) && size <= kWholeInPlace)
            return RewriteInPlace(target, data, size);
        return e;
    }
    if (Fails(SaveStep::Rename) || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return e;
    }
    FlushFolder(folder);
    return 0;
}

int WriteNewFile(const std::function<std::string(int)>& nameFor, int attempts, const uint8_t* data,
                 size_t size, std::string& chosen) {
    chosen.clear();
    std::string folder, name;
    SplitPath(nameFor(0), folder, name);
    std::string temp;
    if (const int e = WriteTemporary(folder, name, NewFileMode(), data, size, temp)) return e;
    int e = EEXIST;
    for (int n = 0; n < attempts && e == EEXIST; ++n) {
        const std::string path = nameFor(n);
        e = Fails(SaveStep::Rename) ? errno : RenameNoReplace(temp, path);
        if (e == 0) chosen = path;
    }
    if (e != 0) {
        ::unlink(temp.c_str());
        return e;
    }
    FlushFolder(folder);
    return 0;
}

std::string TemporaryOf(const std::string& fileName) {
    constexpr size_t kSuffix = 7; // ".XXXXXX"
    if (fileName.size() < 1 + 1 + kSuffix || fileName[0] != '.') return {};
    const size_t dot = fileName.size() - kSuffix;
    if (fileName[dot] != '.') return {};
    for (size_t i = dot + 1; i < fileName.size(); ++i) {
        const char c = fileName[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
    }
    return fileName.substr(1, dot - 1);
}

int RemoveStaleTemporaries(const std::string& folder,
                           const std::function<bool(const std::string&)>& belongs,
                           std::time_t age) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string of = TemporaryOf(name);
        if (of.empty() || !belongs(of)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || now - st.st_mtime < age)
            continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::string ForLine(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20 || u == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace fileio
