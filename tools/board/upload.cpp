/*
 * Checks a replay submission before it is verified. ReadUpload requires a multipart request with
 * exactly one name field and one replay field. It trims and validates the name with CheckName,
 * bounds the file by MaxUploadBytes and reads the screen mode from the client's file name. Each
 * failure returns the Upload with an HTTP status and a message; on success this code sets neither.
 */
#include "tools/board/upload.h"

#include "records/replay.h"

#include <algorithm>

namespace board {

size_t MaxUploadBytes() {
    // Allows a replay's file size plus 16 KiB; ReadUpload answers 413 to file content above this.
    return kReplayFileSize + 16 * 1024;
}

// Trims spaces and tabs from both ends in place, then decodes UTF-8 by hand to count characters.
// Returns an empty string when the name passes, otherwise the message to send back.
std::string CheckName(std::string& name) {
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && space(name.back()))
        name.pop_back();
    size_t start = 0;
    while (start < name.size() && space(name[start]))
        ++start;
    name.erase(0, start);
    if (name.empty()) return "the name is empty: give 1 to 16 characters";
    size_t characters = 0;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        int extra = 0;
        uint32_t code = c;
        // The lead byte sets how many continuation bytes follow: F0–F4 three, E0–EF two, C2–DF
        // one. C0, C1, F5–FF and stray continuation bytes 80–BF are refused.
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
        // The sequence must end inside the string: a lone E2 as the last byte puts i + 2 past the
        // end.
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
        // Refuses C0 and C1 control points and DEL; an interior tab, which the trimming leaves in
        // place, fails here.
        if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            return "the name holds a control character";
        i += static_cast<size_t>(extra) + 1;
        ++characters;
    }
    // The limit counts code points, not bytes, so sixteen two-byte letters (32 bytes) pass.
    if (characters > 16)
        return "the name is " + std::to_string(characters) +
               " characters long: give 1 to 16 characters";
    return "";
}

Upload ReadUpload(const http::Request& request) {
    Upload u;
    const auto refuse = [&](int status, std::string message) {
        u.status = status;
        u.message = std::move(message);
        return u;
    };
    if (!request.is_multipart_form_data())
        return refuse(415, "send multipart/form-data with the fields name and replay");
    // A field that is missing or sent twice is refused before any content is read.
    if (request.files.count("name") != 1) return refuse(400, "give one field name");
    if (request.files.count("replay") != 1) return refuse(400, "give one field replay: the file");
    u.name = request.get_file_value("name").content;
    if (std::string why = CheckName(u.name); !why.empty()) return refuse(400, why);
    const http::MultipartFormData replay = request.get_file_value("replay");
    if (replay.content.size() > MaxUploadBytes())
        return refuse(413, "the file is larger than a replay");
    u.file = replay.content;
    // Only the last path part of the client's name counts, and only for its mode.
    std::string given = replay.filename;
    const size_t slash = given.find_last_of("/\\");
    if (slash != std::string::npos) given.erase(0, slash + 1);
    // fullScreen is true exactly when the base name starts with replay_f, as in replay_f1.bin.
    u.fullScreen = given.rfind("replay_f", 0) == 0;
    return u;
}

} // namespace board
