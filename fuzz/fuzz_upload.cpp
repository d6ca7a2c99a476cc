// A submission to the score board as it arrives: any bytes as an HTTP request, through the
// server's request and multipart parsing under its limits, and the board's reading of the form
// (the name's rules, the file, the mode from the client's file name). An accepted form must hold
// a good name and a file no larger than the limit; the bytes after a "\n\n" line also go through
// the name check alone.
#include "kv_board/http_server.h"
#include "kv_board/upload.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Feed(const std::string& request) {
    board::http::Limits limits;
    limits.bodyBytes = board::MaxUploadBytes();
    board::http::Request req;
    int status = 0;
    if (!board::http::ParseRequest(request, limits, req, status)) {
        if (status < 400 || status > 499) std::abort();
        return;
    }
    if (req.body.size() > limits.bodyBytes) std::abort();
    const board::Upload u = board::ReadUpload(req);
    if (u.status == 0) {
        std::string again = u.name;
        if (!board::CheckName(again).empty() || again != u.name ||
            u.file.size() > board::MaxUploadBytes())
            std::abort();
    } else if (u.status < 400 || u.status > 499 || u.message.empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Feed(input);
    // A name alone: once checked, a good name is its own cleaned form.
    const size_t cut = input.find("\n\n");
    if (cut != std::string::npos) {
        std::string name = input.substr(cut + 2, 64);
        if (board::CheckName(name).empty()) {
            std::string again = name;
            if (!board::CheckName(again).empty() || again != name || name.empty()) std::abort();
        }
    }
    return 0;
}
