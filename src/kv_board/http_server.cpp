#include "kv_board/http_server.h"

// Boost 1.74's asio uses std::exchange without including its header.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace board::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

namespace {

const std::string kNone;
const FormPart kNoPart;

template <typename Map> const std::string& ValueOf(const Map& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? kNone : it->second;
}

} // namespace

bool Request::HasHeader(const std::string& key) const {
    return headers.count(key) != 0;
}

const std::string& Request::Header(const std::string& key) const {
    return ValueOf(headers, key);
}

bool Request::HasParam(const std::string& key) const {
    return params.count(key) != 0;
}

const std::string& Request::Param(const std::string& key) const {
    return ValueOf(params, key);
}

const std::string& Request::Segment(const std::string& key) const {
    return ValueOf(segments, key);
}

bool Request::IsMultipartForm() const {
    return Header("Content-Type").rfind("multipart/form-data", 0) == 0;
}

const FormPart& Request::Part(const std::string& key) const {
    const auto it = parts.find(key);
    return it == parts.end() ? kNoPart : it->second;
}

const std::string& Response::Header(const std::string& key) const {
    return ValueOf(headers, key);
}

void Response::SetHeader(const std::string& key, const std::string& value) {
    headers.erase(key);
    headers.emplace(key, value);
}

void Response::SetBody(std::string text, const std::string& type) {
    body = std::move(text);
    source = nullptr;
    SetHeader("Content-Type", type);
}

void Response::SetBodySource(size_t bytes, const std::string& type, BodySource bodySource) {
    body.clear();
    sourceBytes = bytes;
    source = std::move(bodySource);
    SetHeader("Content-Type", type);
}

RoutePattern::RoutePattern(const std::string& pattern) {
    static const std::pair<const char*, Kind> kTypes[] = {
        {"number", Kind::kNumber}, {"word", Kind::kWord}, {"slug", Kind::kSlug},
        {"file", Kind::kFile},     {"rest", Kind::kRest}, {"any", Kind::kAny}};
    const auto bad = [&pattern](const char* why) {
        return std::invalid_argument("route pattern " + pattern + ": " + why);
    };
    if (pattern.empty() || pattern[0] != '/') throw bad("it must start with /");
    for (size_t at = 0; at < pattern.size();) {
        const size_t open = pattern.find('{', at);
        if (open != at) {
            const std::string text = pattern.substr(at, open - at);
            if (text.find('}') != std::string::npos) throw bad("a } without its {");
            parts_.push_back({Kind::kText, text});
            at = open == std::string::npos ? pattern.size() : open;
            continue;
        }
        const size_t close = pattern.find('}', open);
        const size_t colon = pattern.find(':', open);
        if (close == std::string::npos || colon == std::string::npos || colon > close ||
            colon == open + 1)
            throw bad("a segment is {name:type}");
        const std::string type = pattern.substr(colon + 1, close - colon - 1);
        const auto found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                        [&type](const auto& t) { return type == t.first; });
        if (found == std::end(kTypes)) throw bad("no such segment type");
        if (!parts_.empty() && parts_.back().kind != Kind::kText)
            throw bad("two segments side by side");
        parts_.push_back({found->second, pattern.substr(open + 1, colon - open - 1)});
        at = close + 1;
    }
    // A segment is followed by the end, or by text it cannot take: it never gives back what it
    // took, so a match needs no backtracking.
    for (size_t i = 0; i < parts_.size(); ++i) {
        const Kind kind = parts_[i].kind;
        if (kind == Kind::kText) continue;
        const bool last = i + 1 == parts_.size();
        if ((kind == Kind::kRest || kind == Kind::kAny) && !last)
            throw bad("rest and any end the pattern");
        if (!last && Takes(kind, parts_[i + 1].text[0]))
            throw bad("a segment is followed by a character it takes");
    }
}

bool RoutePattern::Takes(Kind kind, char c) {
    const bool digit = c >= '0' && c <= '9', lower = c >= 'a' && c <= 'z';
    switch (kind) {
    case Kind::kNumber:
        return digit;
    case Kind::kWord:
        return lower;
    case Kind::kSlug:
        return lower || digit;
    case Kind::kFile:
        return lower || digit || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' || c == '-';
    case Kind::kRest:
    case Kind::kAny:
        // A line break is no part of a name or a file's path.
        return c != '\r' && c != '\n';
    case Kind::kText:
        break;
    }
    return false;
}

bool RoutePattern::Match(const std::string& path, Params& segments) const {
    Params found;
    size_t at = 0;
    for (const Part& part : parts_) {
        if (part.kind == Kind::kText) {
            if (path.compare(at, part.text.size(), part.text) != 0) return false;
            at += part.text.size();
            continue;
        }
        const size_t most = part.kind == Kind::kNumber ? 18
                            : part.kind == Kind::kFile ? 64
                                                       : std::string::npos;
        size_t end = at;
        while (end < path.size() && Takes(part.kind, path[end]))
            ++end;
        if (end == at && part.kind != Kind::kAny) return false;
        if (end - at > most) return false;
        found.emplace(part.text, path.substr(at, end - at));
        at = end;
    }
    if (at != path.size()) return false;
    segments.insert(found.begin(), found.end());
    return true;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; false on a broken escape or a decoded NUL.
bool Decode(std::string_view in, bool plusIsSpace, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            if (i + 2 >= in.size()) return false;
            const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        if (c == '\0') return false;
        out += c;
    }
    return true;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t'))
        ++start;
    return s.substr(start);
}

// The parameter `key` of a header value such as `form-data; name="replay"; filename="x.kvr"`.
std::string HeaderParameter(const std::string& value, const std::string& key) {
    size_t at = value.find(';');
    while (at != std::string::npos) {
        const size_t next = value.find(';', at + 1);
        const std::string part = Trim(
            value.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        const size_t eq = part.find('=');
        if (eq != std::string::npos) {
            std::string k = Trim(part.substr(0, eq)), v = Trim(part.substr(eq + 1));
            std::transform(k.begin(), k.end(), k.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            if (k == key) return v;
        }
        at = next;
    }
    return "";
}

// A multipart/form-data body's parts; false when it is not one.
bool ParseMultipart(const std::string& contentType, const std::string& body,
                    std::multimap<std::string, FormPart>& parts) {
    const std::string boundary = HeaderParameter(contentType, "boundary");
    if (boundary.empty() || boundary.size() > 200) return false;
    const std::string delimiter = "--" + boundary, between = "\r\n" + delimiter;
    size_t at = body.find(delimiter);
    if (at == std::string::npos) return false;
    at += delimiter.size();
    for (;;) {
        if (body.compare(at, 2, "--") == 0) return true;
        if (body.compare(at, 2, "\r\n") != 0) return false;
        at += 2;
        const size_t headEnd = body.find("\r\n\r\n", at);
        if (headEnd == std::string::npos) return false;
        FormPart part;
        for (size_t line = at; line < headEnd;) {
            size_t end = body.find("\r\n", line);
            if (end == std::string::npos || end > headEnd) end = headEnd;
            const std::string text = body.substr(line, end - line);
            const size_t colon = text.find(':');
            if (colon != std::string::npos) {
                std::string key = text.substr(0, colon);
                const std::string value = Trim(text.substr(colon + 1));
                if (CaseInsensitiveLess{}(key, "content-disposition") == false &&
                    CaseInsensitiveLess{}("content-disposition", key) == false) {
                    part.name = HeaderParameter(value, "name");
                    part.fileName = HeaderParameter(value, "filename");
                } else if (!CaseInsensitiveLess{}(key, "content-type") &&
                           !CaseInsensitiveLess{}("content-type", key)) {
                    part.contentType = value;
                }
            }
            line = end + 2;
        }
        const size_t contentStart = headEnd + 4;
        const size_t next = body.find(between, contentStart);
        if (next == std::string::npos) return false;
        part.content = body.substr(contentStart, next - contentStart);
        parts.emplace(part.name, std::move(part));
        at = next + between.size();
    }
}

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Content";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Server Error";
    }
}

// A header value with no line breaks, whatever a route put there.
std::string OneLine(const std::string& value) {
    std::string out = value;
    out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }),
              out.end());
    return out;
}

bool Known(const std::string& method) {
    for (const char* m : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"})
        if (method == m) return true;
    return false;
}

struct Route {
    std::string method;
    RoutePattern pattern;
    Handler handler;
};

// One range of a `Range` header over `size` bytes. Returns 0 to send the whole body (no header,
// another unit, several ranges, a malformed one), 206 with [first, last], or 416.
int PickRange(const std::string& header, size_t size, size_t& first, size_t& last) {
    const size_t eq = header.find('=');
    if (eq == std::string::npos) return 0;
    std::string unit = Trim(header.substr(0, eq));
    std::transform(unit.begin(), unit.end(), unit.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string asked = Trim(header.substr(eq + 1));
    if (unit != "bytes" || asked.find(',') != std::string::npos) return 0;
    const size_t dash = asked.find('-');
    if (dash == std::string::npos) return 0;
    const std::string a = Trim(asked.substr(0, dash)), b = Trim(asked.substr(dash + 1));
    const auto number = [](const std::string& s, size_t& v) {
        if (s.empty() || s.size() > 18 || !std::all_of(s.begin(), s.end(), ::isdigit)) return false;
        v = static_cast<size_t>(std::stoull(s));
        return true;
    };
    size_t x = 0, y = 0;
    if (a.empty()) {
        if (!number(b, y)) return 0;
        if (y == 0 || size == 0) return 416;
        first = size > y ? size - y : 0;
        last = size - 1;
        return 206;
    }
    if (!number(a, x)) return 0;
    if (!b.empty() && (!number(b, y) || y < x)) return 0;
    if (x >= size) return 416;
    first = x;
    last = b.empty() ? size - 1 : std::min(y, size - 1);
    return 206;
}

// The entity-tag at `at` in `text` (W/ and its quotes included), after any spaces and commas
// before it; "" at the end or at anything else.
std::string NextTag(const std::string& text, size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ','))
        ++at;
    const size_t start = at;
    if (text.compare(at, 2, "W/") == 0) at += 2;
    if (at >= text.size() || text[at] != '"') return "";
    const size_t close = text.find('"', at + 1);
    if (close == std::string::npos) return "";
    at = close + 1;
    return text.substr(start, at - start);
}

// The tag without its weakness, as a weak comparison sees it.
std::string Opaque(const std::string& tag) {
    return tag.compare(0, 2, "W/") == 0 ? tag.substr(2) : tag;
}

// Whether a GET or HEAD may be answered 304 (RFC 9110's order): If-None-Match names the answer's
// ETag (a weak comparison, or "*"); without it, If-Modified-Since is no older than the answer's
// Last-Modified.
bool NotModified(const Request& req, const Response& res) {
    const auto [from, to] = req.headers.equal_range("If-None-Match");
    if (from != to) {
        const std::string mine = Opaque(res.Header("ETag"));
        for (auto it = from; it != to; ++it) {
            if (Trim(it->second) == "*") return true;
            size_t at = 0;
            for (std::string tag = NextTag(it->second, at); !tag.empty();
                 tag = NextTag(it->second, at))
                if (!mine.empty() && Opaque(tag) == mine) return true;
        }
        return false;
    }
    if (req.headers.count("If-Modified-Since") != 1) return false;
    const auto since = ParseHttpDate(req.Header("If-Modified-Since"));
    const auto modified = ParseHttpDate(res.Header("Last-Modified"));
    return since && modified && *modified <= *since;
}

// Whether an If-Range's value holds for the answer: its strong ETag, the same, or its
// Last-Modified, the same date. A weak tag or an answer with neither never holds.
bool RangeHolds(const std::string& ifRange, const Response& res) {
    const std::string value = Trim(ifRange);
    if (value.empty() || value.compare(0, 2, "W/") == 0) return false;
    if (value[0] == '"') {
        const std::string& tag = res.Header("ETag");
        return !tag.empty() && tag[0] == '"' && tag == value;
    }
    const auto asked = ParseHttpDate(value);
    const auto modified = ParseHttpDate(res.Header("Last-Modified"));
    return asked && modified && *asked == *modified;
}

} // namespace

std::string HttpDate(std::time_t time) {
    std::tm t{};
    gmtime_r(&time, &t);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday % 7],
                  t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return text;
}

std::optional<std::time_t> ParseHttpDate(const std::string& text) {
    // IMF-fixdate, then the obsolete RFC 850 and asctime forms, which a recipient must take too.
    for (const char* form :
         {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
        std::tm t{};
        const char* end = strptime(text.c_str(), form, &t);
        if (end && *end == '\0') return timegm(&t);
    }
    return std::nullopt;
}

class Server::Impl {
    // Declared first, so that they outlive the connections the io_context ends with it.
    int threads_;
    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<std::function<void()>> jobs_;
    bool poolStopping_ = false;
    std::vector<std::thread> pool_;
    std::mutex countsMutex_;
    struct Slot {
        std::string group;
        std::function<void()> shed;
        Clock::time_point since; // its last move
        bool sheddable, shedding;
    };
    std::map<uint64_t, Slot> slots_;
    std::map<std::string, int> perGroup_;
    uint64_t lastSlot_ = 0;
    int open_ = 0, shedding_ = 0; // shedding_: shed, not yet ended

  public:
    Impl(int threadCount, const Limits& serverLimits)
        : threads_(std::max(1, threadCount)), limits(serverLimits) {}

    std::vector<Route> routes;
    std::set<std::string> answeredFirst; // paths (AnswerFirst)
    EarlyCheck earlyCheck;
    Handler errorHandler;
    ExceptionHandler exceptionHandler;
    const Limits& limits; // the server's

    asio::io_context ioc{2};
    tcp::acceptor acceptor{ioc};
    std::atomic<bool> stopped{false};

    // The pool that runs the routes.
    void Post(std::function<void()> job, bool first = false) {
        {
            std::lock_guard<std::mutex> lock(jobsMutex_);
            if (first)
                jobs_.push_front(std::move(job));
            else
                jobs_.push_back(std::move(job));
        }
        jobsReady_.notify_one();
    }
    void StartPool() {
        for (int i = 0; i < threads_; ++i)
            pool_.emplace_back([this] {
                for (;;) {
                    std::function<void()> job;
                    {
                        std::unique_lock<std::mutex> lock(jobsMutex_);
                        jobsReady_.wait(lock, [this] { return poolStopping_ || !jobs_.empty(); });
                        if (jobs_.empty()) return;
                        job = std::move(jobs_.front());
                        jobs_.pop_front();
                    }
                    job();
                }
            });
    }
    void StopPool() {
        {
            std::lock_guard<std::mutex> lock(jobsMutex_);
            poolStopping_ = true;
            jobs_.clear();
        }
        jobsReady_.notify_all();
        for (auto& t : pool_)
            t.join();
        pool_.clear();
    }

    // The connection caps, per client (an IPv4 address, or an IPv6 /64: ClientGroup) and in all.
    // A client may hold its share: --per-address, and at most a quarter of the total unless
    // --per-address was raised past the default (a proxy). The last eighth of the total is kept
    // for clients that hold none; and once it is reached, each client let in sheds the connection
    // that has been idle, or has crawled, the longest (a kept-alive one waiting for its request, a
    // slow head, body or reader), so that a new client always gets in while such ones hold the
    // slots. Returns the connection's slot, or 0 when it is refused; `shed`, when set, is to be
    // called (outside the lock) to close the connection given up for it.
    uint64_t Admit(const std::string& group, std::function<void()>& shed) {
        std::lock_guard<std::mutex> lock(countsMutex_);
        const int total = limits.connections, reserve = std::max(1, total / 8);
        const int share = limits.perAddress > Limits{}.perAddress
                              ? std::min(limits.perAddress, std::max(1, total - reserve))
                              : std::min(limits.perAddress, std::max(1, total / 4));
        int& mine = perGroup_[group];
        const int live = open_ - shedding_;
        bool refused = mine >= share;
        if (!refused && live >= total - reserve) {
            Slot* oldest = nullptr;
            for (auto& [id, slot] : slots_)
                if (slot.sheddable && !slot.shedding && slot.shed &&
                    (!oldest || slot.since < oldest->since))
                    oldest = &slot;
            if (oldest) {
                oldest->shedding = true;
                ++shedding_;
                shed = oldest->shed;
            } else {
                refused = mine > 0 || live >= total;
            }
        }
        if (refused) {
            if (mine == 0) perGroup_.erase(group);
            return 0;
        }
        ++mine;
        ++open_;
        slots_[++lastSlot_] = Slot{group, {}, Clock::now(), false, false};
        return lastSlot_;
    }
    // How the connection in `slot` is closed when it is shed.
    void SetShed(uint64_t slot, std::function<void()> shed) {
        std::lock_guard<std::mutex> lock(countsMutex_);
        const auto it = slots_.find(slot);
        if (it != slots_.end()) it->second.shed = std::move(shed);
    }
    // The connection in `slot` moved: it may be shed (it waits on its client) or not (a route
    // answers it); the longest unmoved go first.
    void Touch(uint64_t slot, bool sheddable) {
        std::lock_guard<std::mutex> lock(countsMutex_);
        const auto it = slots_.find(slot);
        if (it == slots_.end()) return;
        it->second.sheddable = sheddable;
        it->second.since = Clock::now();
    }
    void Release(uint64_t slot) {
        std::lock_guard<std::mutex> lock(countsMutex_);
        const auto found = slots_.find(slot);
        if (found == slots_.end()) return;
        --open_;
        if (found->second.shedding) --shedding_;
        const auto it = perGroup_.find(found->second.group);
        if (it != perGroup_.end() && --it->second <= 0) perGroup_.erase(it);
        slots_.erase(found);
    }

    void Accept();
    // Fills `res` for `req` from the routes (the error handler included).
    void Answer(Request& req, Response& res);
    void Finish(const Request& req, Response& res);
};

namespace {

// Whether the request line at the start of `bytes` is longer than `limit` (its line break
// aside); `whole` says whether the line has all come.
bool LineTooLong(std::string_view bytes, size_t limit, bool& whole) {
    const size_t end = bytes.substr(0, limit + 2).find('\n');
    whole = end != std::string_view::npos;
    if (whole) return end > limit + (end > 0 && bytes[end - 1] == '\r' ? 1 : 0);
    return bytes.size() > limit + 1;
}

// The method, target, path, query and headers of a request whose head is read; 0, or the status
// that refuses it (400 when its path cannot be decoded, 414 when its target is too long).
int FillRequest(const bhttp::request<bhttp::string_body>& head, const Limits& limits,
                Request& req) {
    if (head.target().size() > limits.lineBytes) return 414;
    req.method = std::string(head.method_string());
    req.target = std::string(head.target());
    for (const auto& field : head)
        req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    const size_t question = req.target.find('?');
    if (!Decode(std::string_view(req.target).substr(0, question), false, req.path)) return 400;
    if (question == std::string::npos) return 0;
    const std::string query = req.target.substr(question + 1);
    size_t at = 0;
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string field = query.substr(at, end - at);
        const size_t eq = field.find('=');
        std::string key, value;
        if (!field.empty() && Decode(field.substr(0, eq), true, key) &&
            (eq == std::string::npos || Decode(field.substr(eq + 1), true, value)))
            req.params.emplace(std::move(key), std::move(value));
        at = end + 1;
    }
    return 0;
}

// What HTTP/1.1 asks of a request's head beyond what the parser checks: one Host (which an
// HTTP/1.1 request must send) written with the characters of a host and its port, and at most one
// Content-Length, one plain number (a list of lengths, even of equal ones, is two lengths). 0, or
// 400.
int CheckHead(const Request& req, unsigned version) {
    const size_t hosts = req.headers.count("Host");
    if (hosts > 1 || (hosts == 0 && version >= 11)) return 400;
    static const std::string kHostCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
        "0123456789-._~!$&'()*+,;=:[]%";
    if (req.Header("Host").find_first_not_of(kHostCharacters) != std::string::npos) return 400;
    const size_t lengths = req.headers.count("Content-Length");
    if (lengths > 1) return 400;
    const std::string& length = req.Header("Content-Length");
    if (lengths == 1 &&
        (length.empty() || length.find_first_not_of("0123456789") != std::string::npos))
        return 400;
    return 0;
}

} // namespace

bool ParseRequest(const std::string& bytes, const Limits& limits, Request& req, int& status) {
    bool whole = false;
    if (LineTooLong(bytes, limits.lineBytes, whole)) {
        status = 414;
        return false;
    }
    bhttp::request_parser<bhttp::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(limits.headerBytes));
    parser.body_limit(limits.bodyBytes);
    parser.eager(true);
    beast::error_code ec;
    size_t used = 0;
    while (!ec && !parser.is_done() && used < bytes.size())
        used += parser.put(asio::buffer(bytes.data() + used, bytes.size() - used), ec);
    if (!ec && !parser.is_done()) parser.put_eof(ec);
    status = ec == bhttp::error::header_limit ? 431
             : ec == bhttp::error::body_limit ? 413
             : ec || !parser.is_done()        ? 400
             : parser.chunked()               ? 411
                                              : 0;
    if (status != 0) return false;
    status = FillRequest(parser.get(), limits, req);
    if (status == 0) status = CheckHead(req, parser.get().version());
    if (status != 0) return false;
    req.body = std::move(parser.get().body());
    if (req.IsMultipartForm()) ParseMultipart(req.Header("Content-Type"), req.body, req.parts);
    return true;
}

namespace {

// Lets go of a string's memory: clear() and assigning a short string keep its capacity, which a
// kept-alive connection would hold until it ends.
void Free(std::string& text) {
    std::string().swap(text);
}

// The bytes the kernel still holds for `socket` that its peer has not acknowledged.
int Unsent(tcp::socket& socket) {
    int queued = 0;
    if (::ioctl(socket.native_handle(), TIOCOUTQ, &queued) != 0) return 0;
    return queued;
}

// An unnamed file for a body (Limits::spoolFolder), gone with its descriptor; -1 when none can
// be made.
int OpenSpool(const std::string& folder) {
    std::error_code ec;
    const std::string dir =
        folder.empty() ? std::filesystem::temp_directory_path(ec).string() : folder;
    if (ec) return -1;
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EOPNOTSUPP) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string path = dir + "/kv_board-body-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(Server::Impl& server, tcp::socket&& socket, std::string address, uint64_t slot)
        : server_(server), stream_(std::move(socket)), ending_(stream_.get_executor()),
          address_(std::move(address)), slot_(slot),
          buffer_(server.limits.headerBytes + 64 * 1024) {}
    ~Connection() {
        if (spoolFile_ >= 0) ::close(spoolFile_);
        server_.Release(slot_);
    }

    void Start() {
        // A connection given up on (out of time, too slow, a failure) ends with a reset, so that
        // what the client has not taken of its answer leaves the kernel at once, not minutes
        // later; only a close after a complete answer is graceful (Done).
        beast::error_code ignored;
        stream_.socket().set_option(asio::socket_base::linger(true, 0), ignored);
        server_.SetShed(slot_, [weak = weak_from_this(), executor = stream_.get_executor()] {
            asio::post(executor, [weak] {
                if (const auto self = weak.lock()) self->Close();
            });
        });
        ReadHeader(server_.limits.headerTime);
    }

  private:
    void ReadHeader(std::chrono::seconds wait) {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headerBytes));
        parser_->body_limit(server_.limits.bodyBytes);
        request_ = std::make_unique<Request>();
        FreeResponse();
        server_.Touch(slot_, true);
        // The last request's bytes are used: the buffer keeps only what follows them.
        buffer_.shrink_to_fit();
        if (served_ > 0 && buffer_.size() == 0) {
            // The wait for a next request: the kernel may still hold much of the last answer (a
            // slow line takes megabytes for seconds), which the stream's own timeout would throw
            // away with its reset. This wait's end gives the connection to Ending instead.
            stream_.expires_never();
            idleWait_ = wait;
            idleEnded_ = false;
            ending_.expires_after(wait);
            ending_.async_wait([self = shared_from_this()](beast::error_code ec) {
                if (ec || self->idleWait_.count() == 0) return;
                self->idleEnded_ = true;
                beast::error_code ignored;
                self->stream_.socket().cancel(ignored);
            });
        } else {
            stream_.expires_after(wait);
        }
        ReadLine();
    }

    // The request line comes first, alone: the parser reads a whole head before it looks at its
    // line, and a line past its limit is refused before the rest is read.
    void ReadLine() {
        const auto data = buffer_.data();
        const std::string_view got(static_cast<const char*>(data.data()), data.size());
        bool whole = false;
        if (LineTooLong(got, server_.limits.lineBytes, whole)) {
            // Its start, for the kind of error (JSON under /api).
            const size_t space = got.find(' ');
            if (space != std::string_view::npos) {
                const std::string_view target = got.substr(space + 1, 256);
                Decode(target.substr(0, target.find_first_of("? ")), false, request_->path);
            }
            return Refuse(414, "the request's address is longer than " +
                                   std::to_string(server_.limits.lineBytes / 1024) + " KB");
        }
        if (whole)
            return bhttp::async_read_header(
                stream_, buffer_, *parser_,
                [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
        stream_.async_read_some(buffer_.prepare(8192),
                                [self = shared_from_this()](beast::error_code ec, size_t n) {
                                    // A client that has said all it will after an answer, or asked
                                    // nothing more in the wait, may still be taking the answer.
                                    const bool idleEnded = self->idleEnded_;
                                    if ((ec == asio::error::eof || idleEnded) &&
                                        self->served_ > 0 && self->buffer_.size() == 0)
                                        return self->Ending();
                                    if (ec) return self->Close();
                                    if (self->idleWait_.count() > 0) {
                                        // A next request begins: the stream's timeout again, for
                                        // its head.
                                        self->ending_.cancel();
                                        self->stream_.expires_after(self->idleWait_);
                                        self->idleWait_ = {};
                                    }
                                    self->buffer_.commit(n);
                                    self->ReadLine();
                                });
    }

    void OnHeader(beast::error_code ec) {
        if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow)
            return Refuse(431, "the request's headers are larger than " +
                                   std::to_string(server_.limits.headerBytes / 1024) + " KB");
        if (ec == bhttp::error::body_limit)
            return Refuse(413, "the request is larger than " +
                                   std::to_string(server_.limits.bodyBytes) + " bytes");
        // A malformed request (two lengths, a length beside chunks, a bad line) is refused; a
        // client gone or out of time is let go.
        if (ec && ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
            ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
            return Refuse(400, "a request that cannot be read");
        if (ec || server_.stopped) return Close();

        auto& head = parser_->get();
        Request& req = *request_;
        req.clientAddress = address_;
        const int refused = FillRequest(head, server_.limits, req);
        if (refused == 414)
            return Refuse(414, "the request's address is longer than " +
                                   std::to_string(server_.limits.lineBytes / 1024) + " KB");
        if (refused != 0 || CheckHead(req, head.version()) != 0)
            return Refuse(400, "a request that cannot be read");
        keepAlive_ = head.keep_alive() && ++served_ < server_.limits.keepAliveRequests;

        if (!Known(req.method)) {
            // Its body is never read.
            keepAlive_ = false;
            return Dispatch();
        }
        if (server_.earlyCheck) {
            Response& res = response_;
            bool handled = false;
            try {
                handled = server_.earlyCheck(req, res);
            } catch (...) {
                res.status = 500;
            }
            if (handled) {
                keepAlive_ = false;
                server_.Finish(req, res);
                return Write();
            }
        }
        if (parser_->chunked())
            return Refuse(411, "send the request with its length (Content-Length)");
        const auto length = parser_->content_length();
        if (length && *length > server_.limits.bodyBytes)
            return Refuse(413, "the request is larger than " +
                                   std::to_string(server_.limits.bodyBytes) + " bytes");
        if (parser_->is_done()) return Dispatch();
        // A large body goes to a file as it comes: a thousand uploads under way then hold a
        // thousand files, not a thousand replays in memory. Where no file can be made, memory.
        if (length && *length > server_.limits.spoolFrom &&
            (spoolFile_ = OpenSpool(server_.limits.spoolFolder)) >= 0) {
            spooler_.emplace(std::move(*parser_));
            spooler_->body_limit(server_.limits.bodyBytes);
            parser_.reset();
        }
        // The body comes by a deadline that grows with its size at the least rate allowed.
        NewWindow();
        // A client that waits to hear the body is welcome (curl does for a file) is told so.
        std::string expect = req.Header("Expect");
        std::transform(expect.begin(), expect.end(), expect.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (expect == "100-continue") {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(stream_, asio::buffer(kContinue),
                                     [self = shared_from_this()](beast::error_code e, size_t) {
                                         if (e) return self->Close();
                                         self->ReadBody();
                                     });
        }
        ReadBody();
    }

    // A piece at a time, so that the body's rate is watched as it comes (NewWindow).
    void ReadBody() {
        if (spooler_) return ReadSpooled();
        bhttp::async_read_some(stream_, buffer_, *parser_,
                               [self = shared_from_this()](beast::error_code e, size_t n) {
                                   if (e || self->parser_->is_done()) return self->OnBody(e);
                                   self->Progress(n);
                                   self->ReadBody();
                               });
    }

    void OnBody(beast::error_code ec) {
        if (ec == bhttp::error::body_limit)
            return Refuse(413, "the request is larger than " +
                                   std::to_string(server_.limits.bodyBytes) + " bytes");
        if (ec) return Close();
        Request& req = *request_;
        req.body = std::move(parser_->get().body());
        if (req.IsMultipartForm()) ParseMultipart(req.Header("Content-Type"), req.body, req.parts);
        Dispatch();
    }

    void ReadSpooled() {
        if (!spoolChunk_) spoolChunk_ = std::make_unique<char[]>(kSpoolChunk);
        auto& body = spooler_->get().body();
        body.data = spoolChunk_.get();
        body.size = kSpoolChunk;
        bhttp::async_read_some(
            stream_, buffer_, *spooler_,
            [self = shared_from_this()](beast::error_code e, size_t n) {
                if (e == bhttp::error::need_buffer) e = {};
                const size_t got = kSpoolChunk - self->spooler_->get().body().size;
                if (!e && !WriteAll(self->spoolFile_, self->spoolChunk_.get(), got))
                    return self->Refuse(503, "the server cannot keep the request's body now");
                self->spooled_ += got;
                if (e || self->spooler_->is_done()) return self->OnSpooled(e);
                self->Progress(n);
                self->ReadSpooled();
            });
    }

    void OnSpooled(beast::error_code ec) {
        spoolChunk_.reset();
        if (ec == bhttp::error::body_limit)
            return Refuse(413, "the request is larger than " +
                                   std::to_string(server_.limits.bodyBytes) + " bytes");
        if (ec) return Close();
        Dispatch();
    }

    // A spooled body comes back into memory on the pool, when its route is about to run: only
    // the requests being answered hold theirs.
    bool TakeSpooled() {
        const int file = std::exchange(spoolFile_, -1);
        spooler_.reset();
        Request& req = *request_;
        req.body.resize(spooled_);
        size_t got = 0;
        while (got < spooled_) {
            const ssize_t n =
                ::pread(file, req.body.data() + got, spooled_ - got, static_cast<off_t>(got));
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) got += static_cast<size_t>(n);
        }
        ::close(file);
        spooled_ = 0;
        if (got < req.body.size()) return false;
        if (req.IsMultipartForm()) ParseMultipart(req.Header("Content-Type"), req.body, req.parts);
        return true;
    }

    // The routes answer on the pool: they may wait on a verification or the database.
    void Dispatch() {
        stream_.expires_never();
        server_.Touch(slot_, false);
        const bool first = server_.answeredFirst.count(request_->path) > 0;
        server_.Post(
            [self = shared_from_this()] {
                if (self->spoolFile_ >= 0 && !self->TakeSpooled()) {
                    Free(self->request_->body);
                    self->response_ = Response{};
                    self->response_.status = 503;
                    self->response_.SetHeader("Retry-After", "5");
                    self->response_.SetBody("the server cannot read the request's body now\n",
                                            "text/plain");
                    self->keepAlive_ = false;
                    return asio::post(self->stream_.get_executor(), [self] { self->Write(); });
                }
                self->server_.Answer(*self->request_, self->response_);
                // The request's body is used: its memory goes now rather than with the connection.
                Free(self->request_->body);
                self->request_->parts.clear();
                // The socket and its timers are touched on the connection's strand only (a timer
                // cancelled before the route ran may still be completing there).
                asio::post(self->stream_.get_executor(), [self] { self->Write(); });
            },
            first);
    }

    // An answer the server gives by itself, before any route; the connection ends after it.
    void Refuse(int status, const std::string& message) {
        keepAlive_ = false;
        Request& req = *request_;
        if (parser_ && req.path.empty()) {
            // The request line when it was read: an /api path gets its error as JSON.
            const auto target = parser_->get().target();
            const std::string_view t(target.data(), target.size());
            Decode(t.substr(0, t.find('?')), false, req.path);
            req.headers.clear();
            for (const auto& field : parser_->get())
                if (field.name() == bhttp::field::accept)
                    req.headers.emplace("Accept", std::string(field.value()));
        }
        response_ = Response{};
        response_.status = status;
        if (server_.errorHandler) {
            try {
                server_.errorHandler(req, response_);
            } catch (...) {
            }
        }
        if (response_.body.empty()) response_.SetBody(message + "\n", "text/plain");
        Write();
    }

    void Write() {
        Response& res = response_;
        const bool head = request_->method == "HEAD";
        const size_t size = res.source ? res.sourceBytes : res.body.size();
        head_ = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
        for (const auto& [key, value] : res.headers) {
            if (CaseInsensitiveLess{}(key, "connection") == false &&
                CaseInsensitiveLess{}("connection", key) == false)
                continue;
            head_ += OneLine(key) + ": " + OneLine(value) + "\r\n";
        }
        if (res.Header("Connection") == "close") keepAlive_ = false;
        if (res.status != 204 && res.status != 304)
            head_ += "Content-Length: " + std::to_string(size) + "\r\n";
        head_ += keepAlive_ ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        const bool withBody = !head && res.status != 204 && res.status != 304;
        bodyBytes_ = withBody ? size : 0;
        sent_ = 0;
        headSent_ = false;
        NewWindow();
        WriteMore();
    }

    // The head with the body's first piece, then the body a piece at a time (read from its
    // source, or from the body), so that the rate is watched as it goes.
    void WriteMore() {
        Response& res = response_;
        if (headSent_ && sent_ >= bodyBytes_) return Done();
        std::vector<asio::const_buffer> pieces;
        if (!headSent_) pieces.push_back(asio::buffer(head_));
        const size_t want = std::min<size_t>(64 * 1024, bodyBytes_ - sent_);
        if (want > 0 && res.source) {
            chunk_.clear();
            bool good = false;
            try {
                good = res.source(sent_, want, chunk_);
            } catch (...) {
            }
            if (!good || chunk_.empty()) return Close();
            pieces.push_back(asio::buffer(chunk_.data(), std::min(want, chunk_.size())));
        } else if (want > 0) {
            pieces.push_back(asio::buffer(res.body.data() + sent_, want));
        }
        const size_t piece = want > 0 ? pieces.back().size() : 0;
        asio::async_write(stream_, pieces,
                          [self = shared_from_this(), piece](beast::error_code ec, size_t n) {
                              if (ec) return self->Close();
                              self->headSent_ = true;
                              self->sent_ += piece;
                              self->Progress(n);
                              self->WriteMore();
                          });
    }

    // A body, sent or received, keeps the least rate over a window: from its start and from each
    // time it did, it must pass `minimumRate` bytes a second for `bodyGrace` (160 KB in 10 s) by
    // the end of that window, or the connection is cut. A client that takes a byte a second is
    // cut after 10 s, however large the answer; one at the rate is never.
    void NewWindow() {
        server_.Touch(slot_, true);
        windowBytes_ = 0;
        stream_.expires_after(server_.limits.bodyGrace);
    }
    void Progress(size_t bytes) {
        windowBytes_ += bytes;
        if (windowBytes_ >=
            server_.limits.minimumRate * static_cast<size_t>(server_.limits.bodyGrace.count()))
            NewWindow();
    }

    void Done() {
        Free(head_);
        Free(chunk_);
        if (keepAlive_ && !server_.stopped) return ReadHeader(server_.limits.idleTime);
        FreeResponse();
        Ending();
    }

    // The answer is complete and the connection ends. The client may still be sending what was
    // not read: what comes is read and dropped, so that the close does not reset the connection
    // before the client has the answer. The close is graceful once the kernel has delivered the
    // answer, and a reset when the client takes it slower than the least rate.
    void Ending() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_never();
        unsent_ = Unsent(stream_.socket());
        WatchEnding();
        Drain();
    }

    void WatchEnding() {
        constexpr auto kTick = std::chrono::seconds(2);
        ending_.expires_after(kTick);
        ending_.async_wait([self = shared_from_this(), kTick](beast::error_code ec) {
            if (ec || !self->stream_.socket().is_open()) return;
            const int unsent = Unsent(self->stream_.socket());
            if (unsent == 0) return self->CloseGracefully();
            const auto taken = static_cast<size_t>(std::max(0, self->unsent_ - unsent));
            if (taken < self->server_.limits.minimumRate * kTick.count()) return self->Close();
            self->unsent_ = unsent;
            self->WatchEnding();
        });
    }

    void Drain() {
        if (drained_ > 1024 * 1024) return;
        stream_.async_read_some(
            asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, size_t n) {
                self->drained_ += n;
                if (!ec) return self->Drain();
                if (self->stream_.socket().is_open() && Unsent(self->stream_.socket()) == 0)
                    self->CloseGracefully();
            });
    }

    void CloseGracefully() {
        beast::error_code ignored;
        ending_.cancel();
        stream_.socket().set_option(asio::socket_base::linger(false, 0), ignored);
        stream_.socket().close(ignored);
    }

    // A connection given up on: a reset (Start), whatever the kernel still held for it goes.
    void Close() {
        beast::error_code ignored;
        ending_.cancel();
        stream_.socket().set_option(asio::socket_base::linger(true, 0), ignored);
        stream_.socket().close(ignored);
    }

    void FreeResponse() {
        Response spent = std::move(response_);
        response_ = Response{};
    }

    Server::Impl& server_;
    beast::tcp_stream stream_;
    asio::steady_timer ending_; // watches a connection's end (Ending)
    std::string address_;
    uint64_t slot_; // in the server's count (Admit)
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    // A large body's parser while the body goes to `spoolFile_` (ReadSpooled), a piece at a time.
    static constexpr size_t kSpoolChunk = 16 * 1024;
    std::optional<bhttp::request_parser<bhttp::buffer_body>> spooler_;
    std::unique_ptr<char[]> spoolChunk_;
    int spoolFile_ = -1;
    size_t spooled_ = 0;
    // The request lives in one place while routes hold its matches.
    std::unique_ptr<Request> request_;
    Response response_;
    std::string head_, chunk_;
    size_t sent_ = 0, drained_ = 0;
    int unsent_ = 0; // the kernel's bytes still for the client at the last look (Ending)
    size_t bodyBytes_ = 0, windowBytes_ = 0;
    bool headSent_ = false;
    int served_ = 0;
    bool keepAlive_ = false;
    // The wait for a next request after an answer, timed by ending_ (none: 0), and whether it ran
    // out.
    std::chrono::seconds idleWait_{0};
    bool idleEnded_ = false;
    char scratch_[4096];
};

std::string AddressOf(const tcp::socket& socket) {
    beast::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "";
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

} // namespace

std::string ClientGroup(const std::string& address) {
    beast::error_code ec;
    const auto parsed = asio::ip::make_address(address, ec);
    if (ec || !parsed.is_v6()) return address;
    if (parsed.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, parsed.to_v6()).to_string();
    auto bytes = parsed.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

void Server::Impl::Accept() {
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (stopped || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors, say: wait a moment rather than spin.
            auto timer = std::make_shared<asio::steady_timer>(ioc, std::chrono::milliseconds(50));
            timer->async_wait([this, timer](beast::error_code) { Accept(); });
            return;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::string address = AddressOf(socket);
        std::function<void()> shed;
        const uint64_t slot = Admit(ClientGroup(address), shed);
        if (shed) shed();
        if (slot == 0) {
            // Past a cap: one short answer, sent without waiting, and the connection ends.
            static const std::string body =
                "{\"error\":\"too many connections from your address\"}";
            static const std::string busy =
                "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Type: "
                "application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            const auto sent = ::send(socket.native_handle(), busy.data(), busy.size(),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            // What the kernel would not take at once is not waited for either.
            if (sent != static_cast<ssize_t>(busy.size()))
                socket.set_option(asio::socket_base::linger(true, 0), ignored);
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        } else {
            std::make_shared<Connection>(*this, std::move(socket), std::move(address), slot)
                ->Start();
        }
        Accept();
    });
}

void Server::Impl::Answer(Request& req, Response& res) {
    const bool head = req.method == "HEAD";
    const std::string method = head ? "GET" : req.method;
    // A method no route takes (TRACE, CONNECT...) is answered by the path's own refusal of a
    // method it does not take, with its Allow.
    const std::string taken = Known(req.method) ? method : "OPTIONS";
    const Route* found = nullptr;
    for (const Route& route : routes) {
        if (route.method != taken) continue;
        Params segments;
        if (!route.pattern.Match(req.path, segments)) continue;
        req.segments = std::move(segments);
        found = &route;
        break;
    }
    if (!found && taken != method) {
        res.status = 405;
        res.SetHeader("Allow", "GET, HEAD");
    }
    if (found) {
        try {
            found->handler(req, res);
        } catch (...) {
            res = Response{};
            if (exceptionHandler)
                exceptionHandler(req, res, std::current_exception());
            else
                res.status = 500;
        }
    } else if (res.status == 200) {
        res.status = 404;
    }
    Finish(req, res);
}

void Server::Impl::Finish(const Request& req, Response& res) {
    // One range at most, or the whole body.
    const std::string& range = req.Header("Range");
    if ((req.method == "GET" || req.method == "HEAD") && res.status == 200 &&
        NotModified(req, res)) {
        // The client's copy is this one: the headers that keep a cache's copy fresh, no body.
        Response same;
        same.status = 304;
        for (const char* key : {"ETag", "Last-Modified", "Cache-Control", "Expires", "Vary",
                                "Content-Location", "Connection"})
            if (res.headers.count(key) != 0) same.SetHeader(key, res.Header(key));
        res = std::move(same);
    }
    if ((req.method == "GET" || req.method == "HEAD") && res.status == 200) {
        res.SetHeader("Accept-Ranges", "bytes");
        const size_t size = res.source ? res.sourceBytes : res.body.size();
        size_t first = 0, last = 0;
        // A range of a file that changed since the client's part of it would not fit that part:
        // unless If-Range names this answer, the whole of it.
        const bool ranged =
            !range.empty() &&
            (req.headers.count("If-Range") == 0 ||
             (req.headers.count("If-Range") == 1 && RangeHolds(req.Header("If-Range"), res)));
        const int picked = ranged ? PickRange(range, size, first, last) : 0;
        if (picked == 206) {
            res.status = 206;
            res.SetHeader("Content-Range", "bytes " + std::to_string(first) + "-" +
                                               std::to_string(last) + "/" + std::to_string(size));
            if (res.source) {
                auto whole = std::move(res.source);
                res.source = [whole, first](size_t offset, size_t length, std::string& out) {
                    return whole(first + offset, length, out);
                };
                res.sourceBytes = last - first + 1;
            } else {
                res.body = res.body.substr(first, last - first + 1);
            }
        } else if (picked == 416) {
            res = Response{};
            res.status = 416;
            res.SetHeader("Content-Range", "bytes */" + std::to_string(size));
        }
    }
    if (res.status >= 400 && res.body.empty() && !res.source && errorHandler) {
        try {
            errorHandler(req, res);
        } catch (...) {
        }
    }
}

Server::Server(int threads) : impl_(std::make_unique<Impl>(threads, limits)) {}
Server::~Server() {
    Stop();
}

void Server::Get(const std::string& pattern, Handler handler) {
    impl_->routes.push_back({"GET", RoutePattern(pattern), std::move(handler)});
}
void Server::Post(const std::string& pattern, Handler handler) {
    impl_->routes.push_back({"POST", RoutePattern(pattern), std::move(handler)});
}
void Server::Put(const std::string& pattern, Handler handler) {
    impl_->routes.push_back({"PUT", RoutePattern(pattern), std::move(handler)});
}
void Server::Patch(const std::string& pattern, Handler handler) {
    impl_->routes.push_back({"PATCH", RoutePattern(pattern), std::move(handler)});
}
void Server::Delete(const std::string& pattern, Handler handler) {
    impl_->routes.push_back({"DELETE", RoutePattern(pattern), std::move(handler)});
}
void Server::Options(const std::string& pattern, Handler handler) {
    impl_->routes.push_back({"OPTIONS", RoutePattern(pattern), std::move(handler)});
}

void Server::AnswerFirst(const std::string& path) {
    impl_->answeredFirst.insert(path);
}
void Server::SetEarlyCheck(EarlyCheck check) {
    impl_->earlyCheck = std::move(check);
}
void Server::SetErrorHandler(Handler handler) {
    impl_->errorHandler = std::move(handler);
}
void Server::SetExceptionHandler(ExceptionHandler handler) {
    impl_->exceptionHandler = std::move(handler);
}

int Server::Bind(const std::string& host, int port) {
    beast::error_code ec;
    tcp::endpoint endpoint;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
    } else {
        // A host name (localhost): its first address.
        tcp::resolver resolver(impl_->ioc);
        const auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec || found.empty()) return -1;
        endpoint = found.begin()->endpoint();
    }
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    // The widest queue of new connections the system allows: a burst of readers is taken at once
    // rather than waiting out TCP's retry of a second.
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        acceptor.close(ec);
        return -1;
    }
    return acceptor.local_endpoint(ec).port();
}

void Server::Listen() {
    if (impl_->stopped) return;
    impl_->StartPool();
    impl_->Accept();
    // Two threads for the sockets: reading, parsing and writing are short, the routes are not.
    // A failure in one connection's handling (out of memory, say) ends that connection alone.
    const auto run = [this] {
        for (;;) {
            try {
                impl_->ioc.run();
                return;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "kv_board: a connection failed: %s\n", e.what());
            }
        }
    };
    std::thread second(run);
    run();
    second.join();
    impl_->StopPool();
}

void Server::Stop() {
    if (impl_->stopped.exchange(true)) return;
    asio::post(impl_->ioc, [this] {
        beast::error_code ignored;
        impl_->acceptor.close(ignored);
    });
    impl_->ioc.stop();
}

} // namespace board::http
