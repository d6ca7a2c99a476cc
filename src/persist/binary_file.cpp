/*
 * Reads and writes the game's record files as byte vectors. Errno values from fileio become the
 * game's error numbers, thrown through MakeError. Also holds little-endian 16- and 32-bit packing
 * helpers.
 */
#include "binary_file.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "persist/files.h"

#include <cerrno>
#include <sys/stat.h>

namespace {
// Permission, read-only filesystem, folder and non-regular-file errors all become
// kErrPathFileAccess; a full disk or quota becomes 61, and any other errno one catch-all number.
int32_t ErrorFromErrno(int e) {
    switch (e) {
    case ENOENT:
        return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case fileio::kNotARegularFile:
        return kErrPathFileAccess;
    case ENOSPC:
    case EDQUOT:
        return 61;
    default:
        return 57;
    }
}
} // namespace

std::vector<uint8_t> ReadRecordStart(const std::string& path, size_t size) {
    std::vector<uint8_t> bytes;
    if (const int e = fileio::ReadFileStart(path, size, bytes)) throw MakeError(ErrorFromErrno(e));
    return bytes;
}

std::vector<uint8_t> ReadRecord(const std::string& path, size_t size) {
    std::vector<uint8_t> bytes = ReadRecordStart(path, size);
    if (bytes.size() < size) throw MakeError(kErrInputPastEnd);
    return bytes;
}

void WriteRecord(const std::string& path, const std::vector<uint8_t>& bytes) {
    MakeFolderFor(path);
    struct stat st {};
    // Tests the mode bits rather than asking access(), so a file with all write bits clear is
    // refused even for root. A missing file skips this check and is created.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw MakeError(kErrPathFileAccess);
    // A missing-path error while writing is reported as kErrPathFileAccess rather than as file not
    // found.
    if (const int e = fileio::ReplaceFile(path, bytes.data(), bytes.size()))
        throw MakeError(ErrorFromErrno(e) == kErrFileNotFound ? kErrPathFileAccess
                                                              : ErrorFromErrno(e));
}

std::string WriteNewRecord(const std::function<std::string(int)>& nameFor, int attempts,
                           const std::vector<uint8_t>& bytes) {
    std::string chosen;
    if (const int e = fileio::WriteNewFile(nameFor, attempts, bytes.data(), bytes.size(), chosen))
        throw MakeError(ErrorFromErrno(e) == kErrFileNotFound ? kErrPathFileAccess
                                                              : ErrorFromErrno(e));
    return chosen;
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

// Low byte first, with no bounds check: at + 1 must be inside `in`. For example, bytes 0xFE 0xFF
// give -2.
int16_t GetInt16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<int16_t>(in[at] | (in[at + 1] << 8));
}

// The top byte is widened to uint32 before the shift, so 0x80 << 24 does not overflow int.
int32_t GetInt32(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<int32_t>(in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) |
                                (static_cast<uint32_t>(in[at + 3]) << 24));
}
