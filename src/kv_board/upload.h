#pragma once
// Reads a submission: the multipart form of the board's page (fields `name` and `replay`), as
// the server has parsed it. Nothing of it is trusted but the name and the file's bytes; the
// client's file name only tells the display mode ("replay_f..." is full screen), as the game's
// own file names do, and never reaches the file system.
#include "kv_board/http_server.h"

#include <cstddef>
#include <string>

namespace board {

// The replay's size and a margin for the form around it: the most a submission may send.
size_t MaxUploadBytes();

// A player's name: 1 to 16 characters (Unicode code points, counted in NFC) of valid UTF-8, no
// control characters, no controls of the text's direction, no invisible characters, no more than
// a few marks on one character, and something that shows; spaces at either end dropped, the rest
// put in NFC. Returns the reason when it is none, else "".
std::string CheckName(std::string& name);

struct Upload {
    int status = 0; // 0 when good, else the HTTP status of the refusal
    std::string message;
    std::string name;
    std::string file;
    bool fullScreen = false;
    std::string key;     // the form field key: the name's player key, "" when none was sent
    std::string address; // the client's
};

Upload ReadUpload(const http::Request& request);

} // namespace board
