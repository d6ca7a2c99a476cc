#include "file_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    if (Fails(SaveStep::Write)) return false;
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

int RewriteInPlace(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    }
    if (!WriteAll(fd, data, size) || ::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        Fails(SaveStep::Flush) || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    return ::close(fd) == 0 ? 0 : errno;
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
    out.resize(limit);
    size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, out.data() + got, limit - got);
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

    // A hidden name in the same folder, so the rename stays on one file system and the game's
    // directory look-ups never take a left-over for a file of its own.
    const size_t cut = target.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = Fails(SaveStep::Create) ? -1 : ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        // A folder that takes no new file may still hold a file the player may write.
        if (exists && (e == EACCES || e == EPERM)) return RewriteInPlace(target, data, size);
        return e;
    }
    mode_t mode = old.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, data, size) &&
                         !Fails(SaveStep::Flush) && ::fsync(fd) == 0;
    if (!written) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return e;
    }
    if (::close(fd) != 0 || Fails(SaveStep::Rename) ||
        ::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return e;
    }
    // The rename itself reaches the disk with the folder.
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

} // namespace fileio
