/*
 * Checks a submitted form and the player's name in it before the replay goes on to be verified.
 * ReadUpload takes the parsed multipart request and either refuses it with an HTTP status and a
 * reason, or fills an Upload with the checked name, the file's bytes, the mode read from the
 * client's file name, the key and the address. CheckName trims the name and decodes its UTF-8 by
 * hand, refusing broken bytes and controls. It then hands the name to NormaliseAndCheck, which
 * uses ICU to put it in NFC and refuse what would show wrongly. The 16-character limit is counted
 * only after that, on the composed text.
 */
#include "kv_board/upload.h"

#include "records/replay.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace board {

namespace {

// Combining marks one character may carry: enough for any language's accents, too few to pile
// up over the rows above and below.
constexpr int kMaxMarks = 4;

// Gives at least four uppercase hex digits: 0x200e gives "U+200E", 0x1f600 gives "U+1F600".
std::string CodePoint(UChar32 c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Controls of the text's direction: they turn the rest of a page's line around.
bool DirectionControl(UChar32 c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Joiners and variation selectors only shape the characters around them.
bool Shaping(UChar32 c) {
    return c == 0x200c || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f) ||
           (c >= 0xe0100 && c <= 0xe01ef);
}

// Whether a joiner (U+200C, U+200D) between `before` and `after` shapes anything: within an emoji
// sequence, or between letters of a script whose letters join or form conjuncts. Anywhere else
// (after a Latin letter, at the end) it only hides a difference.
bool JoinerShapes(UChar32 before, UChar32 after) {
    // Pictographs, skin-tone modifiers and the emoji presentation selector U+FE0F all count as
    // parts of an emoji sequence.
    const auto emoji = [](UChar32 c) {
        return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) ||
               u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER) || c == 0xfe0f;
    };
    // `after` is 0 when the joiner ends the name (NormaliseAndCheck passes 0 there), and such a
    // joiner joins nothing.
    if (after == 0) return false;
    if (emoji(before) && emoji(after)) return true;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(before, &status);
    // Both sides must share one script, so a joiner between a Devanagari and a Latin letter is
    // refused, and so is one between two Latin letters.
    if (U_FAILURE(status) || script != uscript_getScript(after, &status)) return false;
    switch (script) {
    case USCRIPT_ARABIC:
    case USCRIPT_SYRIAC:
    case USCRIPT_NKO:
    case USCRIPT_MONGOLIAN:
    case USCRIPT_DEVANAGARI:
    case USCRIPT_BENGALI:
    case USCRIPT_GURMUKHI:
    case USCRIPT_GUJARATI:
    case USCRIPT_ORIYA:
    case USCRIPT_TAMIL:
    case USCRIPT_TELUGU:
    case USCRIPT_KANNADA:
    case USCRIPT_MALAYALAM:
    case USCRIPT_SINHALA:
    case USCRIPT_KHMER:
    case USCRIPT_MYANMAR:
        return true;
    default:
        return false;
    }
}

// Accepts any of Unicode's three mark categories: non-spacing, enclosing and spacing combining.
bool Mark(UChar32 c) {
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK;
}

// The name, valid UTF-8 already, in Unicode's composed normal form (NFC), and checked for what
// a page would show of it. Returns the reason when it is refused, else "".
std::string NormaliseAndCheck(std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Converts to UTF-16 in two passes. The call with no buffer only measures (it sets an overflow
    // status, hence the reset before the second call), and the second call fills a buffer with
    // room for a terminator.
    u_strFromUTF8(nullptr, 0, &length, name.data(), static_cast<int32_t>(name.size()), &status);
    std::vector<UChar> text(static_cast<size_t>(length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(text.data(), length + 1, &length, name.data(), static_cast<int32_t>(name.size()),
                  &status);
    // A failed conversion leaves its status set: the NFC lookup and the normalisation are skipped,
    // composedLength is 0, and the name is refused just below.
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    // Allows three UTF-16 units per input unit; a result that would not fit fails the
    // normalisation and so refuses the name.
    std::vector<UChar> composed(static_cast<size_t>(length) * 3 + 1);
    const int32_t composedLength =
        U_SUCCESS(status) ? unorm2_normalize(nfc, text.data(), length, composed.data(),
                                             static_cast<int32_t>(composed.size()), &status)
                          : 0;
    if (U_FAILURE(status)) return "the name cannot be read as Unicode";
    bool shows = false;
    int marks = 0;
    // `before` is the previous code point, 0 at the start, so each check can tell a character that
    // opens the name.
    UChar32 before = 0;
    for (int32_t i = 0; i < composedLength;) {
        UChar32 c;
        U16_NEXT(composed.data(), i, composedLength, c);
        if (DirectionControl(c))
            return "the name holds a control of the text's direction (" + CodePoint(c) + ")";
        // Joiners and variation selectors need some character before them; a joiner must also
        // shape its two neighbours.
        if (Shaping(c)) {
            if (before == 0)
                return "the name starts with an invisible character (" + CodePoint(c) + ")";
            if (c == 0x200c || c == 0x200d) {
                UChar32 after = 0;
                // U16_GET reads the code point after the joiner without moving `i`; at the end
                // `after` stays 0.
                if (i < composedLength) U16_GET(composed.data(), 0, i, composedLength, after);
                if (!JoinerShapes(before, after))
                    return "the name holds an invisible character (" + CodePoint(c) +
                           ") where it joins nothing";
            }
        } else if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
                   u_charType(c) == U_FORMAT_CHAR || u_charType(c) == U_UNASSIGNED ||
                   u_charType(c) == U_PRIVATE_USE_CHAR) {
            // This branch runs after the shaping one, so joiners and selectors (default-ignorable
            // too) never reach it.
            return "the name holds an invisible or unknown character (" + CodePoint(c) + ")";
        } else if (Mark(c)) {
            // A mark first in the name, or right after white space, has nothing to sit on.
            if (before == 0 || u_isUWhiteSpace(before))
                return "the name has an accent or mark on nothing (" + CodePoint(c) + ")";
            // `marks` counts marks in a row since the last base character; shaping characters do
            // not reset it, and the fifth mark in a row is refused.
            if (++marks > kMaxMarks)
                return "the name piles more than " + std::to_string(kMaxMarks) +
                       " marks on one character";
        } else {
            // A base character ends the run of marks. Only one that is neither white space nor the
            // braille blank makes the name show something.
            marks = 0;
            shows |= !u_isUWhiteSpace(c) && c != 0x2800; // the braille blank is a space too
        }
        before = c;
    }
    // Catches a name made only of white space other than spaces and tabs (the only characters
    // CheckName trims), such as ideographic spaces.
    if (!shows) return "the name shows nothing: give 1 to 16 characters that can be seen";
    name.clear();
    int32_t bytes = 0;
    status = U_ZERO_ERROR;
    // Measures first, then writes exactly `bytes` with no room for a terminator; ICU reports that
    // as a warning, which is accepted.
    u_strToUTF8(nullptr, 0, &bytes, composed.data(), composedLength, &status);
    name.resize(static_cast<size_t>(bytes));
    status = U_ZERO_ERROR;
    u_strToUTF8(name.data(), bytes, &bytes, composed.data(), composedLength, &status);
    return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING
               ? ""
               : "the name cannot be read as Unicode";
}

} // namespace

size_t MaxUploadBytes() {
    return kReplayFileSize + 16 * 1024;
}

std::string CheckName(std::string& name) {
    // Only ASCII spaces and tabs are trimmed, from both ends; any other white space is left for
    // NormaliseAndCheck to judge.
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && space(name.back()))
        name.pop_back();
    size_t start = 0;
    while (start < name.size() && space(name[start]))
        ++start;
    name.erase(0, start);
    if (name.empty()) return "the name is empty: give 1 to 16 characters";
    size_t characters = 0;
    // Validates the UTF-8 here because NormaliseAndCheck expects it valid.
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        int extra = 0;
        uint32_t code = c;
        // 0xc0 and 0xc1 (only ever overlong), lone continuation bytes and 0xf5 and above all fall
        // through to the refusal.
        if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            code = c & 0x07;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            code = c & 0x0f;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            code = c & 0x1f;
        } else if (c >= 0x80) {
            return "the name is not valid UTF-8";
        }
        // The sequence's last byte must lie inside the name: a three-byte lead with one byte after
        // it at the end has i + 2 equal to the size and is refused.
        if (i + static_cast<size_t>(extra) >= name.size() && extra > 0)
            return "the name is not valid UTF-8";
        for (int k = 1; k <= extra; ++k) {
            const unsigned char b = static_cast<unsigned char>(name[i + static_cast<size_t>(k)]);
            if ((b & 0xc0) != 0x80) return "the name is not valid UTF-8";
            code = (code << 6) | (b & 0x3f);
        }
        // Overlong forms, surrogates and code points past Unicode's end.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10ffff)) ||
            (code >= 0xd800 && code <= 0xdfff))
            return "the name is not valid UTF-8";
        // Refuses C0 controls, DEL and C1 controls; a tab inside the name is one, though tabs at
        // the ends were trimmed.
        if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            return "the name holds a control character";
        i += static_cast<size_t>(extra) + 1;
    }
    if (std::string why = NormaliseAndCheck(name); !why.empty()) return why;
    // Counts bytes that are not continuation bytes, after NFC: "弾" is three bytes but one
    // character, and a letter plus a mark that NFC composes counts once.
    for (size_t i = 0; i < name.size(); ++i)
        characters += (static_cast<unsigned char>(name[i]) & 0xc0) != 0x80;
    if (characters > 16)
        return "the name is " + std::to_string(characters) +
               " characters long: give 1 to 16 characters";
    return "";
}

Upload ReadUpload(const http::Request& request) {
    Upload u;
    // Returns `u` with the refusal set, keeping whatever fields were filled before it.
    const auto refuse = [&](int status, std::string message) {
        u.status = status;
        u.message = std::move(message);
        return u;
    };
    // Checks run in order: form type (415), the two fields, the name (400), then the size (413);
    // the first failure answers.
    if (!request.IsMultipartForm())
        return refuse(415, "send multipart/form-data with the fields name and replay");
    if (request.parts.count("name") != 1) return refuse(400, "give one field name");
    if (request.parts.count("replay") != 1) return refuse(400, "give one field replay: the file");
    u.name = request.Part("name").content;
    if (std::string why = CheckName(u.name); !why.empty()) return refuse(400, why);
    const http::FormPart& replay = request.Part("replay");
    if (replay.content.size() > MaxUploadBytes())
        return refuse(413, "the file is larger than a replay");
    u.file = replay.content;
    // Only the last path part of the client's name counts, and only for its mode.
    std::string given = replay.fileName;
    // Both separators count, so "C:\games\replay_f-42.kvr" and "dir/replay_f-42.kvr" both leave
    // "replay_f-42.kvr"; rfind from 0 is a prefix test.
    const size_t slash = given.find_last_of("/\\");
    if (slash != std::string::npos) given.erase(0, slash + 1);
    u.fullScreen = given.rfind("replay_f", 0) == 0;
    // A missing key passes this check; only a repeated one is refused.
    if (request.parts.count("key") > 1) return refuse(400, "give one field key");
    u.key = request.Part("key").content;
    u.address = request.clientAddress;
    return u;
}

} // namespace board
