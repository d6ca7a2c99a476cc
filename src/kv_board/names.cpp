/*
 * Turns display names into comparison keys, and makes, stores and checks player keys and host
 * tokens. NameKey folds case, width, compatibility forms and look-alike characters, so names a
 * reader would take for the same give the same key. HashPlayerKey stores a key as the salted
 * PBKDF2-SHA256 record "pbkdf2-sha256$rounds$salt$hash" in lowercase hex. PlayerKeyMatches reads
 * that record back and compares the hashes in constant time.
 */
#include "kv_board/names.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace board {

namespace {

// A key holds 160 random bits: the hash needs no slowness against guessing, only against a
// stolen database being read back into keys at speed; 10,000 rounds take a few milliseconds.
constexpr int kRounds = 10000;
// 20 random bytes make a key of "kvk-" followed by 40 hex digits. The salt becomes 32 hex digits
// and the SHA-256 hash 64.
constexpr size_t kKeyBytes = 20, kSaltBytes = 16, kHashBytes = 32;

// Lowercase, two digits per byte, high nibble first: 0x3f gives "3f".
std::string Hex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Only the lowercase form Hex writes is read. An odd length or any other character gives an empty
// vector, which PlayerKeyMatches then refuses.
std::vector<unsigned char> Unhex(const std::string& text) {
    std::vector<unsigned char> out;
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (text.size() % 2) return {};
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}

// Any OpenSSL failure throws, so an unfilled buffer is never compared.
std::vector<unsigned char> Derive(const std::string& key, const std::vector<unsigned char>& salt,
                                  int rounds) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(key.data(), static_cast<int>(key.size()), salt.data(),
                          static_cast<int>(salt.size()), rounds, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("cannot hash the player key");
    return out;
}

// One spoof checker for the process: asking it for skeletons changes nothing in it.
const USpoofChecker* Checker() {
    // Opened once, as a function-local static. A failed open leaves it null for the life of the
    // process, and NameKey then returns an empty string.
    static const USpoofChecker* checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* c = uspoof_open(&status);
        return U_SUCCESS(status) ? c : nullptr;
    }();
    return checker;
}

} // namespace

// An empty name and any failure along the way both give an empty string.
std::string NameKey(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call only measures the UTF-16 length, and its overflow status is reset. The second
    // call converts into a buffer one unit longer for the terminator. Invalid UTF-8 fails here.
    u_strFromUTF8(nullptr, 0, &length, name.data(), static_cast<int32_t>(name.size()), &status);
    std::vector<UChar> text(static_cast<size_t>(length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(text.data(), length + 1, &length, name.data(), static_cast<int32_t>(name.size()),
                  &status);
    if (U_FAILURE(status)) return "";
    // Case, width and compatibility forms folded; default-ignorable characters (joiners,
    // variation selectors) dropped.
    const UNormalizer2* fold = unorm2_getNFKCCasefoldInstance(&status);
    // Each buffer leaves room for every unit to grow eighteen-fold, so each normalization and the
    // skeleton fit in one call.
    std::vector<UChar> folded(static_cast<size_t>(length) * 18 + 1);
    const int32_t foldedLength =
        U_SUCCESS(status) ? unorm2_normalize(fold, text.data(), length, folded.data(),
                                             static_cast<int32_t>(folded.size()), &status)
                          : 0;
    const USpoofChecker* checker = Checker();
    if (U_FAILURE(status) || !checker) return "";
    std::vector<UChar> skeleton(static_cast<size_t>(foldedLength) * 18 + 16);
    const int32_t skeletonLength =
        uspoof_getSkeleton(checker, 0, folded.data(), foldedLength, skeleton.data(),
                           static_cast<int32_t>(skeleton.size()), &status);
    if (U_FAILURE(status)) return "";
    // The skeleton folded again: a look-alike may stand for a capital ("ℓ" for "l", "Ι" for "l").
    std::vector<UChar> again(static_cast<size_t>(skeletonLength) * 18 + 1);
    const int32_t againLength =
        unorm2_normalize(fold, skeleton.data(), skeletonLength, again.data(),
                         static_cast<int32_t>(again.size()), &status);
    if (U_FAILURE(status)) return "";
    int32_t bytes = 0;
    u_strToUTF8(nullptr, 0, &bytes, again.data(), againLength, &status);
    std::string out(static_cast<size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, &bytes, again.data(), againLength, &status);
    // The buffer holds exactly the bytes, with no terminator, so ICU's not-terminated warning
    // counts as success.
    return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING ? out : "";
}

std::string NewPlayerKey() {
    unsigned char bytes[kKeyBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no randomness for a player key");
    return "kvk-" + Hex(bytes, sizeof bytes);
}

// A fresh salt on every call, so the same key hashed twice gives different records.
std::string HashPlayerKey(const std::string& key) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no randomness for a player key's salt");
    const auto hash = Derive(key, salt, kRounds);
    return "pbkdf2-sha256$" + std::to_string(kRounds) + "$" + Hex(salt.data(), salt.size()) + "$" +
           Hex(hash.data(), hash.size());
}

bool PlayerKeyMatches(const std::string& key, const std::string& stored) {
    const std::string prefix = "pbkdf2-sha256$";
    // Empty keys and keys over 200 bytes are refused before any hashing.
    if (key.empty() || key.size() > 200 || stored.rfind(prefix, 0) != 0) return false;
    // a and b are the two '$' signs after the prefix. The round count lies before a, the salt
    // between a and b, and the hash after b.
    const size_t a = stored.find('$', prefix.size());
    const size_t b = a == std::string::npos ? a : stored.find('$', a + 1);
    if (b == std::string::npos) return false;
    int rounds = 0;
    try {
        rounds = std::stoi(stored.substr(prefix.size(), a - prefix.size()));
    } catch (const std::exception&) {
        return false;
    }
    const auto salt = Unhex(stored.substr(a + 1, b - a - 1));
    const auto want = Unhex(stored.substr(b + 1));
    // The record's own round count is used, so records with another count still verify. The cap of
    // 10,000,000 bounds the work of one check.
    if (rounds < 1 || rounds > 10000000 || salt.empty() || want.size() != kHashBytes) return false;
    const auto have = Derive(key, salt, rounds);
    return CRYPTO_memcmp(have.data(), want.data(), kHashBytes) == 0;
}

// SHA-256 gives 32 bytes, so the token is 64 hex digits.
std::string HmacHex(const std::string& key, const std::string& message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &size))
        throw std::runtime_error("cannot make the host's token");
    return Hex(out, size);
}

// Different lengths fail at once. Equal lengths go to CRYPTO_memcmp, whose time does not depend on
// where the bytes differ.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace board
