// kv_board under attack on the loopback, on SQLite or (with KV_BOARD_PG_URL) PostgreSQL: many
// ranges, a chunked body that also names a length, a flood of headers, and slow clients. Each
// attack is repeated a bounded number of times while health is asked every moment: it must answer
// within 2 s, and the server's memory must stay under 150 MB. Then the HTTP details (two lengths,
// ranges, methods no route takes) and the web build served at /play/.
#include "kv_board/database.h"
#include "kv_board/http_server.h"
#include "kv_board/tests/board_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kMemoryLimitKiB = 150 * 1024;
constexpr int kHealthLimitMs = 2000;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh database: a new SQLite file, or a new PostgreSQL database.
std::string FreshDatabase(const fs::path& folder) {
    static int made = 0;
    const std::string pg = Env("KV_BOARD_PG_URL");
    if (pg.empty())
        return "sqlite:" + (folder / ("limits" + std::to_string(++made) + ".sqlite3")).string();
    const std::string name =
        "board_limits_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    board::OpenPostgres(pg)->Exec("CREATE DATABASE " + name);
    const size_t at = pg.find("/board?");
    return pg.substr(0, at) + "/" + name + pg.substr(at + 6);
}

// kv_board serve on a free port of 127.0.0.1, killed with the test; with a limit of `files`
// descriptors when not 0 (its cap of connections in all is half of that).
class Board {
  public:
    Board(const std::string& db, const std::vector<std::string>& extra, rlim_t files = 0) {
        std::vector<std::string> args = {"--db", db, "--workers", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto started = board_test::StartBoard(Env("KV_BOARD"), args, 0, 60, "", files);
        pid_ = started.pid;
        port_ = started.port;
    }
    ~Board() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    int Port() const { return port_; }
    // The server's resident memory now and at its peak, in KiB.
    std::pair<long, long> Memory() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        long rss = -1, peak = -1;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
            if (line.rfind("VmHWM:", 0) == 0) peak = std::stol(line.substr(6));
        }
        return {rss, peak};
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A connection to the board from 127.0.0.`host` (each its own address on the loopback), or -1;
// with a receive buffer of `receiveBytes` when not 0 (a client that takes little at a time).
int Connect(int port, int host = 1, int receiveBytes = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (receiveBytes > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(host));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Whether an answer has begun to come on `fd` (without waiting).
bool Answered(int fd) {
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, 0) > 0;
}

// The send queue of the server's end of the connection whose client end is `fd`, as
// /proc/net/tcp shows it; none once the server's socket is gone.
std::optional<long> ServerQueue(int port, int fd) {
    sockaddr_in me{};
    socklen_t size = sizeof me;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &size) != 0) return std::nullopt;
    const auto portOf = [](const std::string& address) {
        return std::stoi(address.substr(address.find(':') + 1), nullptr, 16);
    };
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (!queues.empty() && portOf(local) == port && portOf(remote) == ntohs(me.sin_port))
            return std::stol(queues.substr(0, queues.find(':')), nullptr, 16);
    }
    return std::nullopt;
}

struct Answer {
    int status = 0;
    std::string head, body;
    size_t length = 0; // its Content-Length
    std::string Header(const std::string& name) const {
        const size_t at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos) return "";
        const size_t start = at + name.size() + 4;
        return head.substr(start, head.find("\r\n", start) - start);
    }
};

// Reads one answer on `fd` within `seconds`, its body at most `keep` bytes (the rest is left).
Answer ReadAnswer(int fd, int seconds = 10, size_t keep = 16 << 20, bool head = false) {
    Answer a;
    std::string got;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    size_t end = std::string::npos;
    while (Clock::now() < deadline) {
        if (end != std::string::npos && (head || got.size() - end - 4 >= std::min(a.length, keep)))
            break;
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        if (end == std::string::npos && (end = got.find("\r\n\r\n")) != std::string::npos) {
            a.head = got.substr(0, end + 2);
            if (a.head.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(a.head.c_str() + 9);
            const std::string length = a.Header("Content-Length");
            a.length = length.empty() ? 0 : std::stoull(length);
        }
    }
    if (end != std::string::npos) a.body = got.substr(end + 4);
    return a;
}

// One request on a connection of its own, closed after the answer.
Answer Ask(int port, const std::string& request, int host = 1, bool head = false) {
    const int fd = Connect(port, host);
    if (fd < 0) return {};
    SendAll(fd, request);
    Answer a = ReadAnswer(fd, 10, 16 << 20, head);
    ::close(fd);
    return a;
}

std::string Get(const std::string& path, const std::string& headers = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Connection: close\r\n\r\n";
}

// How long /api/health takes from 127.0.0.1, in ms; past the limit when it does not answer.
long HealthMs(int port) {
    const auto start = Clock::now();
    const int fd = Connect(port);
    if (fd < 0) return 99999;
    SendAll(fd, Get("/api/health"));
    const Answer a = ReadAnswer(fd, 5);
    ::close(fd);
    const long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return a.status == 200 ? ms : 99999;
}

struct Watch {
    long slowestHealthMs = 0, peakKiB = 0, afterKiB = 0;
};

// Runs `attack` while health is asked every 100 ms and the memory read; the figures are printed
// for the record.
Watch UnderAttack(const Board& board, const char* name, const std::function<void()>& attack) {
    Watch w;
    std::atomic<bool> done{false};
    std::thread attacker([&] {
        attack();
        done = true;
    });
    while (!done) {
        w.slowestHealthMs = std::max(w.slowestHealthMs, HealthMs(board.Port()));
        w.peakKiB = std::max(w.peakKiB, board.Memory().second);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    attacker.join();
    w.slowestHealthMs = std::max(w.slowestHealthMs, HealthMs(board.Port()));
    const auto [rss, peak] = board.Memory();
    w.peakKiB = std::max(w.peakKiB, peak);
    w.afterKiB = rss;
    std::printf("[ attack   ] %s: health at worst %ld ms, memory peak %ld KiB, after %ld KiB\n",
                name, w.slowestHealthMs, w.peakKiB, w.afterKiB);
    return w;
}

void ExpectHeld(const Watch& w) {
    EXPECT_LT(w.slowestHealthMs, kHealthLimitMs) << "health took too long";
    EXPECT_GT(w.peakKiB, 0);
    EXPECT_LT(w.peakKiB, kMemoryLimitKiB) << "the server's memory peak, KiB";
}

class LimitsTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::signal(SIGPIPE, SIG_IGN);
        work_ = fs::temp_directory_path() / ("kv_board_limits." + std::to_string(::getpid()));
        fs::create_directories(work_);
    }
    static void TearDownTestSuite() { fs::remove_all(work_); }
    // A board with one verified entry; its id.
    static int64_t Submit(const Board& board) {
        const std::string file = ReadFile(fs::path(Env("KV_REPLAYS")) / "practice1_easy.kvr");
        EXPECT_FALSE(file.empty()) << "set KV_REPLAYS to tests/replays";
        const std::string body = "--b\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n"
                                 "limits\r\n--b\r\nContent-Disposition: form-data; "
                                 "name=\"replay\"; filename=\"replay_w.kvr\"\r\n\r\n" +
                                 file + "\r\n--b--\r\n";
        const Answer a = Ask(
            board.Port(), "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: "
                          "application/json\r\nContent-Type: multipart/form-data; "
                          "boundary=b\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        EXPECT_EQ(a.status, 201) << a.head << a.body;
        const auto j = nlohmann::json::parse(a.body, nullptr, false);
        return j.is_object() ? j.value("id", int64_t{0}) : 0;
    }
    static fs::path work_;
};
fs::path LimitsTest::work_;

TEST_F(LimitsTest, ManyRangesGetOneAnswerOfTheFileAtMost) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    const int64_t id = Submit(board);
    ASSERT_GT(id, 0);
    const std::string path = "/api/replays/" + std::to_string(id) + "/file";
    std::string ranges = "bytes=0-";
    for (int i = 1; i < 2700; ++i)
        ranges += ",0-";
    const Watch w = UnderAttack(board, "many ranges", [&] {
        // Three at once, four times each; the answer's head tells its size.
        std::vector<std::thread> clients;
        for (int c = 0; c < 3; ++c)
            clients.emplace_back([&, c] {
                for (int i = 0; i < 4; ++i) {
                    const Answer a =
                        Ask(board.Port(), Get(path, "Range: " + ranges + "\r\n"), 2 + c, true);
                    EXPECT_EQ(a.status, 200) << a.head;
                    EXPECT_EQ(a.length, 393262u) << "not the file once";
                }
            });
        for (auto& t : clients)
            t.join();
    });
    ExpectHeld(w);
}

TEST_F(LimitsTest, AChunkedBodyThatNamesALengthIsRefusedUnread) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    const Watch w = UnderAttack(board, "chunked body with a length", [&] {
        std::vector<std::thread> clients;
        for (int c = 0; c < 2; ++c)
            clients.emplace_back([&, c] {
                const int fd = Connect(board.Port(), 2 + c);
                ASSERT_GE(fd, 0);
                SendAll(fd, "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                            "multipart/form-data; boundary=x\r\nContent-Length: 1000\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n");
                // Up to 320 MB in chunks of 4 KB, until the server answers.
                std::string batch;
                for (int i = 0; i < 256; ++i)
                    batch += "1000\r\n" + std::string(4096, 'a') + "\r\n";
                int sent = 0;
                while (sent < 320 && !Answered(fd) && SendAll(fd, batch))
                    ++sent;
                EXPECT_LT(sent, 320) << "the body was read before the answer";
                SendAll(fd, "0\r\n\r\n");
                const Answer a = ReadAnswer(fd);
                EXPECT_EQ(a.status, 400) << a.head;
                ::close(fd);
            });
        for (auto& t : clients)
            t.join();
    });
    ExpectHeld(w);
}

TEST_F(LimitsTest, AFloodOfHeadersIsCutAt64KB) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    const Watch w = UnderAttack(board, "a flood of headers", [&] {
        // 50,000 headers of 4 KB, twice, two clients at once: sent until the server answers.
        std::vector<std::thread> clients;
        for (int c = 0; c < 2; ++c)
            clients.emplace_back([&, c] {
                for (int round = 0; round < 2; ++round) {
                    const int fd = Connect(board.Port(), 2 + c);
                    ASSERT_GE(fd, 0);
                    SendAll(fd, "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
                    std::string batch;
                    for (int h = 0; h < 16; ++h)
                        batch +=
                            "X-Flood-" + std::to_string(h) + ": " + std::string(4096, 'f') + "\r\n";
                    for (int i = 0; i < 50000 / 16 && !Answered(fd); ++i)
                        if (!SendAll(fd, batch)) break;
                    SendAll(fd, "\r\n");
                    const Answer a = ReadAnswer(fd);
                    EXPECT_EQ(a.status, 431) << a.head;
                    ::close(fd);
                }
            });
        for (auto& t : clients)
            t.join();
    });
    ExpectHeld(w);
    // The memory went back: a second flood does not pile on the first.
    EXPECT_LT(w.afterKiB, 64 * 1024);
    // A request just under the limit is read.
    std::string headers;
    for (int h = 0; h < 14; ++h)
        headers += "X-Big-" + std::to_string(h) + ": " + std::string(4000, 'b') + "\r\n";
    EXPECT_EQ(Ask(board.Port(), Get("/api/health", headers)).status, 200);
}

TEST_F(LimitsTest, SlowClientsAreCutOffAndStallNoOne) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    // From four addresses: more than the server has threads, fewer than its cap per address.
    constexpr int kAddresses = 4, kEach = 40;
    std::vector<int> slow;
    for (int a = 0; a < kAddresses; ++a)
        for (int i = 0; i < kEach; ++i) {
            const int fd = Connect(board.Port(), 2 + a);
            ASSERT_GE(fd, 0);
            slow.push_back(fd);
        }
    const auto start = Clock::now();
    std::vector<bool> cut(slow.size(), false);
    const Watch w = UnderAttack(board, "slow clients", [&] {
        // A byte a second from each: half of them a request's head, half a body of 1000 bytes;
        // until the server has cut them all off, or 20 s.
        for (size_t i = 0; i < slow.size(); ++i)
            SendAll(slow[i],
                    i % 2 ? "GET /api/health HTTP/1.1\r\nX: "
                          : "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                            "1000\r\n\r\n");
        while (Clock::now() - start < std::chrono::seconds(20) &&
               std::count(cut.begin(), cut.end(), false) > 0) {
            for (size_t i = 0; i < slow.size(); ++i) {
                if (cut[i]) continue;
                char c = 0;
                if (::recv(slow[i], &c, 1, MSG_DONTWAIT) == 0 || !SendAll(slow[i], "y"))
                    cut[i] = true;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    ExpectHeld(w);
    // The heads are cut at their deadline of 10 s; bodies at theirs (10 s, and a second for each
    // 16 KB).
    const auto heads = [&] {
        int n = 0;
        for (size_t i = 1; i < slow.size(); i += 2)
            n += cut[i];
        return n;
    };
    EXPECT_EQ(heads(), static_cast<int>(slow.size() / 2)) << "slow heads still open after 20 s";
    EXPECT_EQ(std::count(cut.begin(), cut.end(), true), static_cast<long>(slow.size()))
        << "slow bodies still open after 20 s";
    for (int fd : slow)
        ::close(fd);
}

TEST_F(LimitsTest, ConnectionsAreCappedPerAddress) {
    Board board(FreshDatabase(work_), {"--per-address", "8"});
    ASSERT_GT(board.Port(), 0);
    std::vector<int> held;
    for (int i = 0; i < 8; ++i)
        held.push_back(Connect(board.Port(), 2));
    // Past the cap: refused at once, with a reason.
    const Answer refused = Ask(board.Port(), Get("/api/health"), 2);
    EXPECT_EQ(refused.status, 503) << refused.head;
    EXPECT_FALSE(refused.Header("Retry-After").empty());
    EXPECT_EQ(refused.body.size(), refused.length);
    EXPECT_NE(refused.body.find("too many connections"), std::string::npos);
    // Another address is served; and the first again once its connections end.
    EXPECT_EQ(Ask(board.Port(), Get("/api/health"), 3).status, 200);
    for (int fd : held)
        ::close(fd);
    // Once the server has seen them end (within a few seconds, however loaded the machine).
    int again = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while ((again = Ask(board.Port(), Get("/api/health"), 2).status) != 200 &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(again, 200);
}

TEST_F(LimitsTest, LengthsRangesAndMethodsFollowHttp) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    const int64_t id = Submit(board);
    ASSERT_GT(id, 0);
    const std::string file = "/api/replays/" + std::to_string(id) + "/file";
    const std::string size = "393262";
    struct Case {
        const char* what;
        std::string request;
        int status;
        std::string header, value; // a header the answer must carry, when set
        size_t length;             // the body's, when not 0
    };
    const std::vector<Case> cases = {
        {"two lengths",
         "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\nContent-Length: "
         "12\r\n\r\n0123456789ab",
         400, "", "", 0},
        {"two equal lengths",
         "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\nContent-Length: "
         "10\r\n\r\n0123456789",
         400, "", "", 0},
        {"a list of lengths",
         "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10, "
         "10\r\n\r\n0123456789",
         400, "", "", 0},
        {"no Host", "GET /api/health HTTP/1.1\r\n\r\n", 400, "", "", 0},
        {"two Hosts", "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.2\r\n\r\n", 400,
         "", "", 0},
        {"one range", Get(file, "Range: bytes=10-19\r\n"), 206, "Content-Range",
         "bytes 10-19/" + size, 10},
        {"a suffix range", Get(file, "Range: bytes=-100\r\n"), 206, "Content-Range",
         "bytes 393162-393261/" + size, 100},
        {"two ranges: the whole file", Get(file, "Range: bytes=0-9,20-29\r\n"), 200, "", "",
         393262},
        {"an unknown unit is ignored", Get(file, "Range: pages=1-2\r\n"), 200, "", "", 393262},
        {"past the end", Get(file, "Range: bytes=400000-\r\n"), 416, "Content-Range",
         "bytes */" + size, 0},
        // The replay's file carries no validator: no If-Range holds for it.
        {"a range if the file is another: the whole file",
         Get(file, "Range: bytes=10-19\r\nIf-Range: \"other\"\r\n"), 200, "", "", 393262},
        {"a range if the file is as old: the whole file",
         Get(file, "Range: bytes=10-19\r\nIf-Range: Sun, 06 Nov 1994 08:49:37 GMT\r\n"), 200, "",
         "", 393262},
        {"TRACE", "TRACE /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405, "Allow",
         "GET, HEAD", 0},
        {"CONNECT", "CONNECT 127.0.0.1:22 HTTP/1.1\r\nHost: 127.0.0.1:22\r\n\r\n", 405, "Allow", "",
         0},
        {"PROPFIND", "PROPFIND / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405, "Allow", "GET, HEAD",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = Ask(board.Port(), c.request);
        EXPECT_EQ(a.status, c.status) << a.head;
        if (!c.header.empty()) {
            EXPECT_FALSE(a.Header(c.header).empty()) << a.head;
            if (!c.value.empty()) {
                EXPECT_EQ(a.Header(c.header), c.value);
            }
        }
        if (c.length) {
            EXPECT_EQ(a.body.size(), c.length);
        }
    }
}

// Paths of 60 KB, on every route and each method a route takes: refused as too long before
// anything is read past the line, and the server stays up. Paths just under the limit reach the
// routes, which find nothing there.
TEST_F(LimitsTest, AVeryLongPathIsRefusedOnEveryRouteAndTheServerStaysUp) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    const auto paths = [](size_t bytes) {
        const std::string digits(bytes, '7'), letters(bytes, 'k');
        return std::vector<std::string>{"/" + letters,
                                        "/boards/" + letters + "/run",
                                        "/boards/easy/" + letters,
                                        "/api/boards/" + letters + "/run",
                                        "/api/boards/easy/" + letters,
                                        "/players/" + letters,
                                        "/player" + letters,
                                        "/replays/" + digits,
                                        "/refusals/" + digits,
                                        "/api/refusals/" + digits,
                                        "/api/replays/" + digits,
                                        "/api/replays/" + digits + "/file",
                                        "/api/replays/" + digits + "/video",
                                        "/api/replays/" + digits + "/video/status",
                                        "/static/" + letters,
                                        "/feeds/" + letters,
                                        "/play/" + letters,
                                        "/play/" + letters + "/index.html"};
    };
    const auto ask = [&](const std::string& method, const std::string& path) {
        return Ask(board.Port(), method + " " + path +
                                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                                     "0\r\nConnection: close\r\n\r\n");
    };
    for (const char* method : {"GET", "POST"}) {
        for (const std::string& path : paths(60 * 1024)) {
            SCOPED_TRACE(std::string(method) + " " + path.substr(0, 24) + "... of 60 KB");
            const Answer a = ask(method, path);
            EXPECT_TRUE(a.status == 414 || a.status == 404) << a.status << " " << a.head;
        }
        for (const std::string& path : paths(8000)) {
            SCOPED_TRACE(std::string(method) + " " + path.substr(0, 24) + "... of 8000 bytes");
            const Answer a = ask(method, path);
            EXPECT_TRUE(a.status == 404 || a.status == 405) << a.status << " " << a.head;
        }
    }
    EXPECT_LT(HealthMs(board.Port()), kHealthLimitMs);
    // Refused at the line: the error of an /api path is JSON, as every other there.
    const Answer api = ask("GET", "/api/replays/" + std::string(60 * 1024, '1'));
    EXPECT_EQ(api.status, 414);
    EXPECT_EQ(api.Header("Content-Type"), "application/json");
}

// A client that waits to hear that its body is welcome (curl does for a file) hears it at once.
TEST_F(LimitsTest, AClientThatExpectsToContinueIsToldTo) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    const int fd = Connect(board.Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                "multipart/form-data; boundary=b\r\nContent-Length: 4\r\nExpect: "
                "100-continue\r\n\r\n");
    const Answer interim = ReadAnswer(fd, 2, 0, true);
    EXPECT_EQ(interim.status, 100) << interim.head;
    SendAll(fd, "--b-");
    EXPECT_EQ(ReadAnswer(fd).status, 400);
    ::close(fd);
}

std::string Gunzip(const std::string& in) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "";
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "";
}

TEST_F(LimitsTest, TheWebBuildIsServedAtPlayAndNothingBesideIt) {
    // A small web build: a page, hashed and plain scripts, the module, its data, a sound; a file
    // compressed ahead; a secret beside the folder and a link to it inside.
    const fs::path web = work_ / "web";
    fs::create_directories(web / "sub");
    const std::string script(4000, ';'), wasm = std::string("\0asm", 4) + std::string(3000, 'w');
    WriteFile(web / "index.html", "<!DOCTYPE html><title>play</title>" + std::string(500, ' '));
    WriteFile(web / "engine.0a1b2c3d.js", script);
    WriteFile(web / "kv.wasm", wasm);
    WriteFile(web / "kv.wasm.br", "compressed ahead");
    WriteFile(web / "kv.data", std::string(2000, 'd'));
    // The packed data, and its copy gzipped ahead, which the page may also fetch as it is.
    const std::string packed = std::string(3000, 'p');
    WriteFile(web / "kv-data.bin", packed);
    {
        gzFile gz = gzopen((web / "kv-data.bin.gz").c_str(), "wb");
        gzwrite(gz, packed.data(), static_cast<unsigned>(packed.size()));
        gzclose(gz);
    }
    WriteFile(web / "sub" / "song.ogg", "OggS" + std::string(1000, 'o'));
    WriteFile(web / "sub" / "index.html", "<!DOCTYPE html><title>sub</title>");
    WriteFile(web / "style.css", "body{}");
    WriteFile(web / "manifest.5e6f7a8b9c.webmanifest", "{\"name\": \"KORVANTH\"}");
    WriteFile(work_ / "secret.txt", "the secret");
    fs::create_symlink(work_ / "secret.txt", web / "leak.txt");
    Board board(FreshDatabase(work_), {"--web", web.string()});
    ASSERT_GT(board.Port(), 0);

    struct Case {
        std::string path, acceptEncoding;
        int status;
        std::string type, cache, encoding;
    };
    // Named by content: kept a year. Any other name: asked again each time (a 304 while the same).
    const std::string year = "public, max-age=31536000, immutable", brief = "no-cache";
    const std::vector<Case> cases = {
        {"/play/", "", 200, "text/html; charset=utf-8", brief, ""},
        {"/play/index.html", "gzip, br", 200, "text/html; charset=utf-8", brief, "gzip"},
        {"/play/engine.0a1b2c3d.js", "gzip", 200, "text/javascript; charset=utf-8", year, "gzip"},
        {"/play/engine.0a1b2c3d.js", "gzip;q=0", 200, "text/javascript; charset=utf-8", year, ""},
        {"/play/kv.wasm", "gzip, deflate, br", 200, "application/wasm", brief, "br"},
        {"/play/kv.wasm", "gzip", 200, "application/wasm", brief, "gzip"},
        {"/play/kv.wasm", "", 200, "application/wasm", brief, ""},
        {"/play/kv.data", "", 200, "application/octet-stream", brief, ""},
        {"/play/kv-data.bin", "gzip", 200, "application/octet-stream", brief, "gzip"},
        {"/play/kv-data.bin.gz", "gzip", 200, "application/gzip", brief, ""},
        {"/play/sub/song.ogg", "gzip", 200, "audio/ogg", brief, ""},
        {"/play/style.css", "", 200, "text/css; charset=utf-8", brief, ""},
        {"/play/manifest.5e6f7a8b9c.webmanifest", "", 200, "application/manifest+json", year, ""},
        // Nothing outside the folder, however the path is written.
        {"/play/../secret.txt", "", 404, "", "", ""},
        {"/play/%2e%2e/secret.txt", "", 404, "", "", ""},
        {"/play/sub/..%2F..%2Fsecret.txt", "", 404, "", "", ""},
        {"/play/%252e%252e/secret.txt", "", 404, "", "", ""},
        {"/play/leak.txt", "", 404, "", "", ""},
        {"/play/kv.wasm%00.html", "", 400, "", "", ""},
        {"/play/missing.js", "", 404, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.acceptEncoding);
        const Answer a =
            Ask(board.Port(), Get(c.path, c.acceptEncoding.empty()
                                              ? ""
                                              : "Accept-Encoding: " + c.acceptEncoding + "\r\n"));
        EXPECT_EQ(a.status, c.status) << a.head;
        EXPECT_EQ(a.body.find("the secret"), std::string::npos);
        if (c.status != 200) continue;
        EXPECT_EQ(a.Header("Content-Type"), c.type);
        EXPECT_EQ(a.Header("Cache-Control"), c.cache);
        EXPECT_EQ(a.Header("Content-Encoding"), c.encoding);
        const std::string name = c.path.substr(6);
        const std::string original = ReadFile(web / (name.empty() ? "index.html" : name));
        if (c.encoding == "gzip") {
            EXPECT_EQ(Gunzip(a.body), original);
        }
        if (c.encoding == "br") {
            EXPECT_EQ(a.body, "compressed ahead");
        }
        if (c.encoding.empty()) {
            EXPECT_EQ(a.body, original);
        }
        if (c.type != "audio/ogg" && c.type != "application/gzip") {
            EXPECT_EQ(a.Header("Vary"), "Accept-Encoding");
        }
    }
    // /play goes to /play/ with its query; a replay's page links its file to the player.
    const Answer bare = Ask(board.Port(), Get("/play?replay=/api/replays/1/file"));
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.Header("Location"), "/play/?replay=/api/replays/1/file");
    const Answer folder = Ask(board.Port(), Get("/play/sub"));
    EXPECT_EQ(folder.status, 301);
    EXPECT_EQ(folder.Header("Location"), "/play/sub/");
    EXPECT_NE(Ask(board.Port(), Get("/play/sub/")).body.find("<title>sub</title>"),
              std::string::npos);
    const int64_t id = Submit(board);
    const Answer page = Ask(board.Port(), Get("/replays/" + std::to_string(id)));
    EXPECT_NE(page.body.find("href=\"/play/?replay=/api/replays/" + std::to_string(id) + "/file\""),
              std::string::npos);

    // Without a web build: /play/ says so, and no page links to it.
    if (fs::exists(fs::path(Env("KV_BOARD")).parent_path() / ".." / "web"))
        GTEST_SKIP() << "this build folder has a web build beside kv_board";
    Board bare_board(FreshDatabase(work_), {});
    const Answer none = Ask(bare_board.Port(), Get("/play/"));
    EXPECT_EQ(none.status, 404);
    EXPECT_NE(none.body.find("--web"), std::string::npos);
    const int64_t other = Submit(bare_board);
    EXPECT_EQ(Ask(bare_board.Port(), Get("/replays/" + std::to_string(other))).body.find("/play/"),
              std::string::npos);
}

// A client on a slow line takes a large file whole over a kept-alive connection: the server has
// handed the file to the kernel long before the client has it, and the wait for the next request
// that then runs out must not throw away what the kernel still holds (a reset would). The client
// takes the first half megabyte at once (the kernel's buffers grow with it), then 400 KB a second,
// well above the least rate, past the server's 5 s wait.
TEST_F(LimitsTest, ASlowClientTakesALargeFileWholeOnAKeptAliveConnection) {
    const fs::path web = work_ / "web_slow";
    fs::create_directories(web);
    std::string big(3 << 20, '\0');
    uint32_t x = 12345;
    for (char& c : big)
        c = static_cast<char>((x = x * 1103515245 + 12345) >> 24); // not compressible
    WriteFile(web / "pack.0a1b2c3d4e.bin", big);
    Board board(FreshDatabase(work_), {"--web", web.string()});
    ASSERT_GT(board.Port(), 0);
    const int fd = Connect(board.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "GET /play/pack.0a1b2c3d4e.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string got;
    char buffer[40 * 1024];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        const size_t end = got.find("\r\n\r\n");
        if (end != std::string::npos && got.size() - end - 4 >= big.size()) break;
        if (got.size() > (512 << 10)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::close(fd);
    const size_t end = got.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(got.size() - end - 4, big.size()) << got.substr(0, end);
    EXPECT_TRUE(got.compare(end + 4, std::string::npos, big) == 0);
}

// Files and kept pages carry validators: a client that has the answer already is told so (304, no
// body), and a range is served only of the file the client has a part of.
TEST_F(LimitsTest, FilesAndKeptPagesAreNotSentAgainToAClientThatHasThem) {
    const fs::path web = work_ / "web_validators";
    fs::create_directories(web);
    const std::string script(4000, ';');
    WriteFile(web / "kv.js", script);
    Board board(FreshDatabase(work_), {"--web", web.string()});
    ASSERT_GT(board.Port(), 0);
    const Answer first = Ask(board.Port(), Get("/play/kv.js"));
    ASSERT_EQ(first.status, 200);
    const std::string tag = first.Header("ETag"), modified = first.Header("Last-Modified");
    ASSERT_FALSE(tag.empty()) << first.head;
    ASSERT_EQ(tag.front(), '"') << "a strong tag: " << tag;
    struct stat st {};
    ASSERT_EQ(::stat((web / "kv.js").c_str(), &st), 0);
    EXPECT_EQ(board::http::ParseHttpDate(modified), std::optional<std::time_t>(st.st_mtime))
        << modified;
    const std::string gzipTag =
        Ask(board.Port(), Get("/play/kv.js", "Accept-Encoding: gzip\r\n")).Header("ETag");
    EXPECT_NE(gzipTag, tag) << "the gzipped file is another body";
    const std::string old = "Sun, 06 Nov 1994 08:49:37 GMT";
    struct Case {
        const char* what;
        std::string headers;
        int status;
    };
    const std::vector<Case> cases = {
        {"its tag", "If-None-Match: " + tag + "\r\n", 304},
        {"its tag, weak", "If-None-Match: W/" + tag + "\r\n", 304},
        {"its tag in a list", "If-None-Match: \"x\", " + tag + "\r\n", 304},
        {"any tag", "If-None-Match: *\r\n", 304},
        {"another tag", "If-None-Match: \"x\"\r\n", 200},
        {"the gzipped file's tag, asked plain", "If-None-Match: " + gzipTag + "\r\n", 200},
        {"its tag, asked gzipped", "Accept-Encoding: gzip\r\nIf-None-Match: " + tag + "\r\n", 200},
        {"the gzipped file's tag, asked gzipped",
         "Accept-Encoding: gzip\r\nIf-None-Match: " + gzipTag + "\r\n", 304},
        {"as new as the file", "If-Modified-Since: " + modified + "\r\n", 304},
        {"older than the file", "If-Modified-Since: " + old + "\r\n", 200},
        {"a date that is not one", "If-Modified-Since: soon\r\n", 200},
        {"another tag outweighs the date",
         "If-None-Match: \"x\"\r\nIf-Modified-Since: " + modified + "\r\n", 200},
        {"a range of this file", "Range: bytes=0-9\r\nIf-Range: " + tag + "\r\n", 206},
        {"a range of this file by its date", "Range: bytes=0-9\r\nIf-Range: " + modified + "\r\n",
         206},
        {"a range under a weak tag", "Range: bytes=0-9\r\nIf-Range: W/" + tag + "\r\n", 200},
        {"a range of another file", "Range: bytes=0-9\r\nIf-Range: \"x\"\r\n", 200},
        {"a range of an older file", "Range: bytes=0-9\r\nIf-Range: " + old + "\r\n", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = Ask(board.Port(), Get("/play/kv.js", c.headers));
        EXPECT_EQ(a.status, c.status) << a.head;
        const bool gzipped = a.Header("Content-Encoding") == "gzip";
        EXPECT_EQ(gzipped ? Gunzip(a.body) : a.body, c.status == 304   ? ""
                                                     : c.status == 206 ? script.substr(0, 10)
                                                                       : script);
        if (c.status == 304) {
            EXPECT_FALSE(a.Header("ETag").empty()) << a.head;
            EXPECT_EQ(a.Header("Cache-Control"), "no-cache");
            EXPECT_EQ(a.Header("Content-Length"), "");
        }
    }
    const Answer head =
        Ask(board.Port(),
            "HEAD /play/kv.js HTTP/1.1\r\nHost: 127.0.0.1\r\nIf-None-Match: " + tag + "\r\n\r\n", 1,
            true);
    EXPECT_EQ(head.status, 304) << head.head;

    // The kept pages: each with its tag, the same while the page is.
    for (const std::string path : {"/", "/boards/easy/run", "/api/boards/easy/run"}) {
        SCOPED_TRACE(path);
        const Answer page = Ask(board.Port(), Get(path));
        ASSERT_EQ(page.status, 200);
        const std::string pageTag = page.Header("ETag");
        ASSERT_FALSE(pageTag.empty());
        EXPECT_EQ(pageTag.front(), '"');
        const Answer again = Ask(board.Port(), Get(path, "If-None-Match: " + pageTag + "\r\n"));
        EXPECT_EQ(again.status, 304) << again.head;
        EXPECT_TRUE(again.body.empty());
        EXPECT_EQ(again.Header("ETag"), pageTag);
    }
    // A new entry changes the front page's counts, and its tag.
    const std::string before = Ask(board.Port(), Get("/")).Header("ETag");
    ASSERT_GT(Submit(board), 0);
    const Answer after = Ask(board.Port(), Get("/", "If-None-Match: " + before + "\r\n"));
    EXPECT_EQ(after.status, 200);
    EXPECT_NE(after.Header("ETag"), before);
}

} // namespace

// An answer spent is let go: a kept-alive connection that fetched a replay holds no copy of it,
// nor of its request.
TEST_F(LimitsTest, KeptAliveConnectionsDoNotHoldTheAnswersTheySent) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    const int64_t id = Submit(board);
    ASSERT_GT(id, 0);
    const std::string fetch =
        "GET /api/replays/" + std::to_string(id) + "/file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const size_t fileBytes = ReadFile(fs::path(Env("KV_REPLAYS")) / "practice1_easy.kvr").size();
    ASSERT_GT(fileBytes, 100u * 1024);
    // Four addresses of 50 each, under the cap per address; each connection fetches the file
    // whole and stays open.
    constexpr int kAddresses = 4, kEach = 50;
    const long before = board.Memory().first;
    std::vector<int> held;
    for (int a = 0; a < kAddresses; ++a)
        for (int i = 0; i < kEach; ++i) {
            const int fd = Connect(board.Port(), 2 + a);
            ASSERT_GE(fd, 0);
            held.push_back(fd);
            ASSERT_TRUE(SendAll(fd, fetch));
            const Answer a = ReadAnswer(fd);
            ASSERT_EQ(a.status, 200) << a.head;
            ASSERT_EQ(a.body.size(), fileBytes);
        }
    const long after = board.Memory().first;
    std::printf("[ memory   ] %d kept-alive connections after a replay each: %ld KiB more\n",
                kAddresses * kEach, after - before);
    // Each would hold a copy of the file; 64 KiB each at most is allowed for the rest.
    EXPECT_LT(after - before, static_cast<long>(held.size()) * 64)
        << "KiB more for " << held.size() << " idle connections";
    for (int fd : held)
        ::close(fd);
}

// Uploads under way wait in files, not in memory: a hundred nearly whole bodies of a replay's
// size leave the server a few KB each, and a body that came that way is still taken whole.
TEST_F(LimitsTest, UploadsUnderWayWaitOnDiskNotInMemory) {
    Board board(FreshDatabase(work_), {});
    ASSERT_GT(board.Port(), 0);
    const std::string replay = ReadFile(fs::path(Env("KV_REPLAYS")) / "practice1_easy.kvr");
    const std::string body = "--b\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nspool\r\n"
                             "--b\r\nContent-Disposition: form-data; name=\"replay\"; "
                             "filename=\"replay_w.kvr\"\r\n\r\n" +
                             replay + "\r\n--b--\r\n";
    const std::string head = "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                             "multipart/form-data; boundary=b\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    constexpr int kUploads = 100;
    const long before = board.Memory().first;
    std::vector<int> held;
    for (int i = 0; i < kUploads; ++i) {
        const int fd = Connect(board.Port(), 2 + i % 4);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
        // All but the last 1,000 bytes.
        ASSERT_TRUE(SendAll(fd, head + body.substr(0, body.size() - 1000)));
    }
    // Let the server take in what was sent.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long during = board.Memory().first;
    std::printf("[ memory   ] %d uploads of %zu bytes under way: %ld KiB more\n", kUploads,
                body.size(), during - before);
    // In memory they would take 100 x 400 KB; each may hold its read buffers (80 KB).
    EXPECT_LT(during - before, kUploads * 128L) << "KiB more for " << kUploads << " bodies";
    // One completes and is taken; the others end unfinished.
    ASSERT_TRUE(SendAll(held[0], body.substr(body.size() - 1000)));
    const Answer a = ReadAnswer(held[0]);
    EXPECT_EQ(a.status, 201) << a.head << a.body;
    for (int fd : held)
        ::close(fd);
}

// A client that takes nothing of its answer is given up on, and the answer's bytes go from the
// kernel with its connection (a reset) rather than wait there for minutes.
TEST_F(LimitsTest, AnAnswerNoOneTakesLeavesTheKernelWithItsConnection) {
    const fs::path web = work_ / "web_untaken";
    fs::create_directories(web);
    WriteFile(web / "index.html", "<!DOCTYPE html><title>play</title>");
    WriteFile(web / "pack.bin", std::string(160 * 1024, 'p'));
    Board board(FreshDatabase(work_), {"--web", web.string()});
    ASSERT_GT(board.Port(), 0);
    const int fd = Connect(board.Port(), 2, 4096);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "GET /play/pack.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const auto start = Clock::now();
    long mostQueued = 0;
    bool gone = false;
    while (!gone && Clock::now() - start < std::chrono::seconds(30)) {
        const auto queued = ServerQueue(board.Port(), fd);
        if (queued) mostQueued = std::max(mostQueued, *queued);
        gone = !queued;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    std::printf(
        "[ untaken  ] the server held %ld bytes for the client; its socket went after %ld s\n",
        mostQueued, seconds);
    EXPECT_GT(mostQueued, 0) << "the answer never waited in the kernel";
    EXPECT_TRUE(gone) << "the server's socket still holds the answer after 30 s";
    ::close(fd);
}

// Answers and bodies keep a least rate over a window, whatever their size: 16 KB a second over
// any 10 s from the start or from the last time they did. A reader of a few hundred bytes a second
// (and a sender as slow) is cut within about 10 s of the kernel's buffers filling; one well above
// the rate, or at full speed, gets the whole file.
TEST_F(LimitsTest, SlowReadersAndSendersAreCutByTheirRate) {
    const fs::path web = work_ / "web_rates";
    fs::create_directories(web);
    WriteFile(web / "index.html", "<!DOCTYPE html><title>play</title>");
    WriteFile(web / "big.bin", std::string(8 << 20, 'b'));
    WriteFile(web / "mid.bin", std::string(800 << 10, 'm'));
    Board board(FreshDatabase(work_), {"--web", web.string()});
    ASSERT_GT(board.Port(), 0);
    struct Case {
        const char* what;
        std::string path;
        size_t bytesPerSecond; // 0: as fast as it comes
        bool cut;
    };
    const Case cases[] = {
        {"a reader of 300 bytes a second", "/play/big.bin", 300, true},
        {"a reader of 40 KB a second", "/play/mid.bin", 40 << 10, false},
        {"a reader at full speed", "/play/big.bin", 0, false},
    };
    constexpr auto kLongest = std::chrono::seconds(40);
    struct Outcome {
        bool whole = false, ended = false;
        long seconds = 0;
    };
    std::vector<Outcome> outcomes(std::size(cases));
    std::vector<std::thread> readers;
    for (size_t c = 0; c < std::size(cases); ++c)
        readers.emplace_back([&, c] {
            const Case& k = cases[c];
            Outcome& o = outcomes[c];
            const int fd = Connect(board.Port(), 2 + static_cast<int>(c), 4096);
            if (fd < 0 || !SendAll(fd, Get(k.path))) return;
            const auto start = Clock::now();
            std::string head;
            size_t got = 0, expected = std::string::npos;
            char buffer[65536];
            while (!o.ended && Clock::now() - start < kLongest) {
                // A tenth of a second's share at a time.
                size_t share = k.bytesPerSecond ? std::max<size_t>(1, k.bytesPerSecond / 10)
                                                : std::numeric_limits<size_t>::max();
                while (share > 0) {
                    const ssize_t n =
                        ::recv(fd, buffer, std::min(share, sizeof buffer), MSG_DONTWAIT);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                    if (n <= 0) {
                        o.ended = true;
                        break;
                    }
                    got += static_cast<size_t>(n);
                    share -= static_cast<size_t>(n);
                    if (expected == std::string::npos) {
                        head.append(buffer, static_cast<size_t>(n));
                        const size_t end = head.find("\r\n\r\n");
                        const size_t at = head.find("Content-Length: ");
                        if (end != std::string::npos && at != std::string::npos)
                            expected = end + 4 + std::stoull(head.substr(at + 16));
                    }
                }
                o.whole = expected != std::string::npos && got >= expected;
                if (o.whole) break;
                if (!ServerQueue(board.Port(), fd)) o.ended = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(k.bytesPerSecond ? 100 : 1));
            }
            o.seconds =
                std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
            ::close(fd);
        });
    // A sender of a large body at 300 bytes a second.
    Outcome sender;
    readers.emplace_back([&] {
        const int fd = Connect(board.Port(), 9);
        if (fd < 0) return;
        SendAll(fd, "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                    "multipart/form-data; boundary=b\r\nContent-Length: 300000\r\n\r\n");
        const auto start = Clock::now();
        while (!sender.ended && Clock::now() - start < kLongest) {
            char c = 0;
            sender.ended =
                ::recv(fd, &c, 1, MSG_DONTWAIT) == 0 || !SendAll(fd, std::string(30, 'x'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        sender.seconds =
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
        ::close(fd);
    });
    for (auto& t : readers)
        t.join();
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Outcome& o = outcomes[c];
        std::printf("[ rate     ] %s: %s after %ld s\n", cases[c].what,
                    o.whole   ? "whole"
                    : o.ended ? "cut"
                              : "still open",
                    o.seconds);
        if (cases[c].cut) {
            EXPECT_TRUE(o.ended && !o.whole) << cases[c].what << " was not cut";
            EXPECT_LE(o.seconds, 20) << cases[c].what;
        } else {
            EXPECT_TRUE(o.whole) << cases[c].what << " did not get the whole file";
        }
    }
    std::printf("[ rate     ] a sender of 300 bytes a second: %s after %ld s\n",
                sender.ended ? "cut" : "still open", sender.seconds);
    EXPECT_TRUE(sender.ended) << "a slow sender was not cut";
    EXPECT_LE(sender.seconds, 20);
}

// Connections from many addresses that hold every slot, idle (kept alive after an answer) or
// crawling (a head that never ends), and come back as soon as they are closed: a client from
// another address still gets in, and health answers within 1 s every time. The cap in all is
// lowered to 128 (a descriptor limit of 384) to keep the test small.
TEST_F(LimitsTest, ClientsHoldingEverySlotDoNotLockOutANewOne) {
    Board board(FreshDatabase(work_), {}, 384);
    ASSERT_GT(board.Port(), 0);
    // One address takes a quarter of the slots at most, under its cap of 64.
    {
        std::vector<int> one;
        int refused = 0;
        for (int i = 0; i < 40; ++i) {
            const int fd = Connect(board.Port(), 251);
            ASSERT_GE(fd, 0);
            one.push_back(fd);
        }
        // The refusals come at once; the others wait for their request.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int fd : one)
            refused += Answered(fd) && ReadAnswer(fd, 1).status == 503;
        EXPECT_EQ(refused, 40 - 128 / 4) << "one address's share";
        for (int fd : one)
            ::close(fd);
    }
    constexpr int kAddresses = 249, kEach = 1; // 249 tries for 128 slots
    constexpr auto kAttack = std::chrono::seconds(8);
    std::atomic<bool> stop{false};
    std::atomic<int> held{0};
    std::thread attacker([&] {
        std::vector<int> fds(kAddresses * kEach, -1);
        const auto start = Clock::now();
        while (!stop && Clock::now() - start < kAttack + std::chrono::seconds(5)) {
            int open = 0;
            for (size_t i = 0; i < fds.size(); ++i) {
                char c = 0;
                if (fds[i] >= 0 && ::recv(fds[i], &c, 1, MSG_DONTWAIT | MSG_PEEK) == 0) {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
                if (fds[i] < 0) {
                    // Back at once: half idle after an answer, half a head that never ends.
                    fds[i] = Connect(board.Port(), 2 + static_cast<int>(i) % kAddresses);
                    if (fds[i] < 0) continue;
                    if (i % 2) {
                        SendAll(fds[i], "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                        ReadAnswer(fds[i], 1);
                    } else {
                        SendAll(fds[i], "GET /api/health HTTP/1.1\r\nX: ");
                    }
                }
                open += fds[i] >= 0 && !Answered(fds[i]);
            }
            held = open;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    });
    // Once the slots are full.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long slowest = 0;
    int answered = 0, asked = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < kAttack) {
        const long ms = HealthMs(board.Port());
        slowest = std::max(slowest, ms);
        answered += ms < 1000;
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stop = true;
    attacker.join();
    std::printf("[ crowd    ] %d connections held; health answered within 1 s %d times of %d, at "
                "worst %ld ms\n",
                held.load(), answered, asked, slowest);
    EXPECT_GT(held.load(), 64) << "the attack did not hold the slots";
    EXPECT_EQ(answered, asked) << "health at worst " << slowest << " ms";
}
