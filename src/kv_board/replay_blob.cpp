/*
 * Hashes, packs and unpacks the bytes of a stored replay. Sha256Hex names a file by its content,
 * Compress stores it as one zstd frame (empty when zstd fails), and Decompress gives the bytes
 * back only when the frame declares its size and that size fits the caller's limit.
 */
#include "kv_board/replay_blob.h"

#include <openssl/evp.h>
#include <zstd.h>

namespace board {

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte gives two digits, high half first: the byte 0x3c gives "3c".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string Compress(const std::string& bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    // Level 9: a replay compresses to a few kilobytes in a couple of milliseconds.
    const size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 9);
    if (ZSTD_isError(n)) return {};
    out.resize(n);
    return out;
}

std::optional<std::string> Decompress(const std::string& data, size_t limit) {
    const unsigned long long size = ZSTD_getFrameContentSize(data.data(), data.size());
    // The declared size is checked before the buffer is allocated, so a frame that claims a huge
    // size costs nothing.
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > limit)
        return std::nullopt;
    std::string out(static_cast<size_t>(size), '\0');
    const size_t n = ZSTD_decompress(out.data(), out.size(), data.data(), data.size());
    if (ZSTD_isError(n) || n != out.size()) return std::nullopt;
    return out;
}

} // namespace board
