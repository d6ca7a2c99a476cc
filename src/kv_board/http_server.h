#pragma once
// The board's HTTP/1.1 server on Boost.Beast and asio. Every connection is read and written
// without holding a thread (a slow client costs a socket, not a worker), and every request is
// bounded: its headers in size, their arrival in time, its body and answer by a least rate, its
// body in size, its answer to one range at most. Connections are capped per client address and in
// all. Complete requests are answered by the routes on a pool of threads, since an answer may wait
// for a verification or the database.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace board::http {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;
using Params = std::multimap<std::string, std::string>;

// One part of a multipart/form-data body.
struct FormPart {
    std::string name, content, fileName, contentType;
};

struct Request {
    std::string method;
    std::string target;        // as sent, with its query
    std::string path;          // percent-decoded, without the query
    std::string clientAddress; // without its port, IPv4 when mapped in IPv6
    Headers headers;
    Params params; // the query's fields, decoded
    std::string body;
    std::multimap<std::string, FormPart> parts; // a multipart/form-data body's, by name
    Params segments;                            // the route's named segments of `path`

    bool HasHeader(const std::string& key) const;
    // "" when there is none.
    const std::string& Header(const std::string& key) const;
    bool HasParam(const std::string& key) const;
    // "" when there is none.
    const std::string& Param(const std::string& key) const;
    // The route's segment `key` ("" when its pattern has none).
    const std::string& Segment(const std::string& key) const;
    bool IsMultipartForm() const;
    // An empty part when there is none.
    const FormPart& Part(const std::string& key) const;
};

// Appends the bytes [offset, offset + length) of an answer's body to `out`, or the first of them
// (the next call asks for the rest); false on failure.
using BodySource = std::function<bool(size_t offset, size_t length, std::string& out)>;

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    BodySource source;      // a body read piece by piece as it is sent, in place of `body`...
    size_t sourceBytes = 0; // ...this many bytes in all

    // "" when there is none.
    const std::string& Header(const std::string& key) const;
    // Replaces any value the header had.
    void SetHeader(const std::string& key, const std::string& value);
    void SetBody(std::string text, const std::string& type);
    // A body read from `source` as it is sent (a large file), `bytes` bytes in all.
    void SetBodySource(size_t bytes, const std::string& type, BodySource source);
};

using Handler = std::function<void(const Request&, Response&)>;

// A route's path: text, and named segments `{name:type}` that each take the characters of their
// type, as many as there are (a segment is followed by the pattern's end or by text that starts
// with a character it does not take, so it never has to give any back). A match is one pass over
// the path, however long, with no recursion. The types:
//   number  1 to 18 digits                 word  1 or more of a-z
//   slug    1 or more of a-z and 0-9       file  1 to 64 of A-Z, a-z, 0-9, '.', '_' and '-'
//   rest    the rest of the path, 1 character or more; any  the rest, or nothing
// (rest and any take no line break, and end the pattern).
class RoutePattern {
  public:
    // Throws std::invalid_argument when `pattern` is not one.
    explicit RoutePattern(const std::string& pattern);
    // Whether the whole of `path` is one of the pattern's; its segments, by name, then go to
    // `segments` (which is left alone otherwise).
    bool Match(const std::string& path, Params& segments) const;

  private:
    enum class Kind { kText, kNumber, kWord, kSlug, kFile, kRest, kAny };
    struct Part {
        Kind kind;
        std::string text; // the text, or the segment's name
    };
    static bool Takes(Kind kind, char c);
    std::vector<Part> parts_;
};

// What bounds each request and connection.
struct Limits {
    size_t headerBytes = 64 * 1024;      // the request line and headers; 431 beyond
    size_t lineBytes = 8 * 1024;         // the request line alone; 414 beyond, the rest unread
    size_t bodyBytes = 1024 * 1024;      // a declared body; 413 beyond, unread
    size_t spoolFrom = 64 * 1024;        // a body larger than this waits in a file, not in
                                         // memory, until its route runs
    std::string spoolFolder;             // where those files are made ("": the system's
                                         // temporary folder); they have no name
    std::chrono::seconds headerTime{10}; // from the connection (or the last answer) to the
                                         // headers' end
    std::chrono::seconds idleTime{5};    // a kept-alive connection's wait for its next request
    std::chrono::seconds bodyGrace{10};  // a body (a request's or an answer's) that passes
    size_t minimumRate = 16 * 1024;      // fewer than this many bytes a second over a window of
                                         // bodyGrace is cut
    int keepAliveRequests = 100;         // requests on one connection
    int perAddress = 64;                 // open connections from one client (an IPv4 address or
                                         // an IPv6 /64), a quarter of `connections` at most
                                         // unless raised past 64
    int connections = 4096;              // open connections in all; the last eighth is kept
                                         // for new clients, who shed idle and slow ones
};

class Server {
  public:
    // True when it has answered the request itself.
    using EarlyCheck = std::function<bool(const Request&, Response&)>;
    using ExceptionHandler = std::function<void(const Request&, Response&, std::exception_ptr)>;

    // `threads` answer the routes.
    explicit Server(int threads = 8);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Set before Listen().
    Limits limits;

    // Routes: `pattern` is a RoutePattern on the whole decoded path; the first route of the
    // method whose pattern matches answers. A GET route answers HEAD too.
    void Get(const std::string& pattern, Handler handler);
    void Post(const std::string& pattern, Handler handler);
    void Put(const std::string& pattern, Handler handler);
    void Patch(const std::string& pattern, Handler handler);
    void Delete(const std::string& pattern, Handler handler);
    void Options(const std::string& pattern, Handler handler);

    // Requests for `path` (exactly) go ahead of every request waiting for a thread: a crowd of
    // requests that take their time never holds up the one a monitor asks.
    void AnswerFirst(const std::string& path);
    // Runs once the headers are read, before the body is: when it answers, the body is never
    // read.
    void SetEarlyCheck(EarlyCheck check);
    // Fills in the body of an answer with an error status and no body of its own.
    void SetErrorHandler(Handler handler);
    // Answers a route that threw, in place of what the route had put in the answer.
    void SetExceptionHandler(ExceptionHandler handler);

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

// A time as HTTP writes it (Last-Modified): "Sun, 06 Nov 1994 08:49:37 GMT".
std::string HttpDate(std::time_t time);
// A time in any of HTTP's three forms, or none.
std::optional<std::time_t> ParseHttpDate(const std::string& text);

// Whom the connection caps count an address as: an IPv4 address (given as its IPv6-mapped form
// too) as it is, an IPv6 address by its /64, which one client usually holds whole.
std::string ClientGroup(const std::string& address);

// Reads `bytes` as one whole request under `limits`, as a connection would: false when it is
// refused, with the status (400, 411, 413, 414, 431). The routes are not run (for fuzzing).
bool ParseRequest(const std::string& bytes, const Limits& limits, Request& req, int& status);

} // namespace board::http
