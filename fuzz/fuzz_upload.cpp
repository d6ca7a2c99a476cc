// A submission to the score board as it arrives: any bytes as an HTTP request, through
// cpp-httplib's request and multipart parsing, the board's limits and its reading of the form
// (the name's rules, the file, the mode from the client's file name). An accepted form must hold
// a good name and a file no larger than the limit; the bytes after a "\n\n" line also go through
// the name check alone.
#include "tools/board/upload.h"

#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class MemoryStream : public httplib::Stream {
  public:
    explicit MemoryStream(std::string in) : in_(std::move(in)) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, in_.size() - at_);
        std::memcpy(ptr, in_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 8340;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

  private:
    std::string in_, out_;
    size_t at_ = 0;
};

class FuzzServer : public httplib::Server {
  public:
    FuzzServer() {
        set_payload_max_length(board::MaxUploadBytes());
        Post("/api/replays", [](const httplib::Request& req, httplib::Response& res) {
            board::Upload u = board::ReadUpload(req);
            if (u.status == 0) {
                std::string again = u.name;
                if (!board::CheckName(again).empty() || again != u.name ||
                    u.file.size() > board::MaxUploadBytes())
                    std::abort();
            } else if (u.status < 400 || u.status > 499 || u.message.empty()) {
                std::abort();
            }
            res.status = u.status == 0 ? 201 : u.status;
        });
    }
    void Feed(const std::string& request) {
        MemoryStream stream(request);
        bool closed = false;
        process_request(stream, true, closed, nullptr);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzServer server;
    const std::string input(reinterpret_cast<const char*>(data), size);
    server.Feed(input);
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
