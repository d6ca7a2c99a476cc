#pragma once
// Names that belong to their players: what makes two names one (case, compatibility forms and
// look-alike characters), and the player keys that prove a name is one's own.
#include <string>

namespace board {

// The form under which a name is held: its NFKC case folding (which drops invisible characters),
// then ICU's confusable skeleton (UTS #39), so that "Alice", "ALICE", "Ａｌｉｃｅ" and "Аlice" with
// a Cyrillic А are one name. Empty when the name cannot be read.
std::string NameKey(const std::string& name);

// A new player key: 160 random bits from the system's generator, as "kvk-" and 40 hex digits.
// Throws std::runtime_error when no randomness is to be had.
std::string NewPlayerKey();

// What the board keeps of a key: PBKDF2-HMAC-SHA-256 with a random salt, as
// "pbkdf2-sha256$ITERATIONS$SALT$HASH" (hex), never the key itself.
std::string HashPlayerKey(const std::string& key);

// Whether `key` is the one `stored` was made from (in constant time for equal lengths).
bool PlayerKeyMatches(const std::string& key, const std::string& stored);

// HMAC-SHA-256 of `message` under `key`, in hex: the host pages' session and form tokens.
std::string HmacHex(const std::string& key, const std::string& message);

// Whether two texts are equal, in a time that does not tell where they differ.
bool SameSecret(const std::string& a, const std::string& b);

} // namespace board
