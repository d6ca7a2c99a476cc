/*
 * Moves fixed-size records between files and byte vectors, throwing game error numbers derived
 * from errno; the Put and Get helpers pack signed values little-endian, so Get offsets must follow
 * the order of the Put calls.
 */
#include "binary_file.h"

#include "base/errors.h"
#include "base/files.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {
// ENOENT maps to kErrFileNotFound, the denied and read-only cases to kErrPathFileAccess, ENOSPC to
// 61 and every other errno to 57.
int32_t ErrorFromErrno(int e) {
    switch (e) {
    case ENOENT:
        return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return kErrPathFileAccess;
    case ENOSPC:
        return 61;
    default:
        return 57;
    }
}
} // namespace

std::vector<uint8_t> ReadRecord(const std::string& path, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw MakeError(ErrorFromErrno(errno));
    std::vector<uint8_t> bytes(size);
    const size_t got = std::fread(bytes.data(), 1, size, f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw MakeError(57);
    // A file shorter than size is input past its end; a longer file is accepted and only its first
    // size bytes are returned.
    if (got < size) throw MakeError(kErrInputPastEnd);
    return bytes;
}

void WriteRecord(const std::string& path, const std::vector<uint8_t>& bytes) {
    MakeFolderFor(path);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw MakeError(kErrPathFileAccess);
    // An existing file is opened r+b so it is overwritten in place without truncation: any bytes
    // beyond the new record stay.
    std::FILE* f = std::fopen(path.c_str(), exists ? "r+b" : "wb");
    if (!f)
        throw MakeError(ErrorFromErrno(errno) == kErrFileNotFound ? kErrPathFileAccess
                                                                  : ErrorFromErrno(errno));
    const size_t put = std::fwrite(bytes.data(), 1, bytes.size(), f);
    const bool flushed = std::fflush(f) == 0;
    // Saved before fclose, which may change errno; a short write that leaves errno at 0 reports
    // 57.
    const int e = errno;
    const bool closed = std::fclose(f) == 0;
    if (put != bytes.size() || !flushed || !closed) throw MakeError(ErrorFromErrno(e));
}

void PutInt16(std::vector<uint8_t>& out, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
}

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}

int16_t GetInt16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<int16_t>(in[at] | (in[at + 1] << 8));
}

int32_t GetInt32(const std::vector<uint8_t>& in, size_t at) {
    // The top byte is widened to uint32 before shifting so a byte of 0x80 or more cannot overflow
    // int; bytes FF FF FF FF give -1.
    return static_cast<int32_t>(in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) |
                                (static_cast<uint32_t>(in[at + 3]) << 24));
}
