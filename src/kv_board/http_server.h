#pragma once
// The board's HTTP/1.1 server on Boost.Beast and asio. Every connection is read and written
// without holding a thread (a slow client costs a socket, not a worker), and every request is
// bounded: its headers in size, their arrival and the body's in time (a deadline, and a minimum
// rate for the body), its body in size, its answer to one range at most. Connections are capped
// per client address and in all. Complete requests are answered by the routes on a pool of
// threads, since an answer may wait for a verification or the database.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace board::http {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;
using Params = std::multimap<std::string, std::string>;

// One part of a multipart/form-data body.
struct MultipartFormData {
    std::string name, content, filename, content_type;
};

struct Request {
    std::string method;
    std::string target;      // as sent, with its query
    std::string path;        // percent-decoded, without the query
    std::string remote_addr; // the client's address
    Headers headers;
    Params params; // the query's fields, decoded
    std::string body;
    std::multimap<std::string, MultipartFormData> files; // a multipart/form-data body's parts
    std::smatch matches;                                 // the route's groups, on `path`

    bool has_header(const std::string& key) const;
    std::string get_header_value(const std::string& key, const char* fallback = "") const;
    bool has_param(const std::string& key) const;
    std::string get_param_value(const std::string& key) const;
    bool is_multipart_form_data() const;
    MultipartFormData get_file_value(const std::string& key) const;
};

// Where a content provider writes the bytes it was asked for.
struct DataSink {
    std::function<bool(const char* data, size_t size)> write;
};
// Writes the bytes [offset, offset + length) of an answer's body to the sink; false on failure.
using ContentProvider = std::function<bool(size_t offset, size_t length, DataSink& sink)>;

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    size_t content_length = 0; // of a provider's body
    ContentProvider provider;

    bool has_header(const std::string& key) const;
    std::string get_header_value(const std::string& key) const;
    void set_header(const std::string& key, const std::string& value);
    void set_content(const std::string& text, const std::string& type);
    void set_content(const char* text, const std::string& type);
    void set_content(std::string&& text, const std::string& type);
    // A body read piece by piece as it is sent (a large file), `length` bytes in all.
    void set_content_provider(size_t length, const std::string& type, ContentProvider provider);
};

using Handler = std::function<void(const Request&, Response&)>;

// What bounds each request and connection.
struct Limits {
    size_t headerBytes = 64 * 1024;      // the request line and headers; 431 beyond
    size_t bodyBytes = 1024 * 1024;      // a declared body; 413 beyond, unread
    std::chrono::seconds headerTime{10}; // from the connection (or the last answer) to the
                                         // headers' end
    std::chrono::seconds idleTime{5};    // a kept-alive connection's wait for its next request
    std::chrono::seconds bodyGrace{10};  // the body's deadline: this, plus its size at...
    size_t minimumRate = 16 * 1024;      // ...this many bytes a second (sending answers too)
    int keepAliveRequests = 100;         // requests on one connection
    int perAddress = 64;                 // open connections from one address
    int connections = 4096;              // open connections in all
};

class Server {
  public:
    enum class HandlerResponse { Handled, Unhandled };
    using PreRouting = std::function<HandlerResponse(const Request&, Response&)>;
    using ExceptionHandler = std::function<void(const Request&, Response&, std::exception_ptr)>;

    // `threads` answer the routes.
    explicit Server(int threads = 8);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Routes: `pattern` is a regular expression on the whole decoded path. A GET route answers
    // HEAD too.
    void Get(const std::string& pattern, Handler handler);
    void Post(const std::string& pattern, Handler handler);
    void Put(const std::string& pattern, Handler handler);
    void Patch(const std::string& pattern, Handler handler);
    void Delete(const std::string& pattern, Handler handler);
    void Options(const std::string& pattern, Handler handler);

    // Runs once the headers are read, before the body is: Handled answers without reading it.
    void set_pre_routing_handler(PreRouting handler);
    // Fills in the body of an answer with an error status and no body of its own.
    void set_error_handler(Handler handler);
    void set_exception_handler(ExceptionHandler handler);
    void set_payload_max_length(size_t bytes);
    Limits& limits();

    // Binds and listens (with the system's widest queue); the port bound (for port 0 a free
    // one), or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop(); returns at once when Stop() came first.
    void Listen();
    // From any thread, a signal's included.
    void Stop();

    class Impl; // public only for the connections' own code

  private:
    std::unique_ptr<Impl> impl_;
};

// Reads `bytes` as one whole request under `limits`, as a connection would: false when it is
// refused, with the status (400, 411, 413, 431). The routes are not run (for fuzzing).
bool ParseRequest(const std::string& bytes, const Limits& limits, Request& req, int& status);

} // namespace board::http
