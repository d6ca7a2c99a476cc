// kv_board over real loopback sockets, on SQLite or, with KV_BOARD_PG_URL set (see
// with_postgresql.sh), on a real PostgreSQL server: verified scores against kv_replay's own, ranks
// and ties, refusals, duplicates, names with markup, concurrent submissions, two servers on one
// database, and a server killed while it takes submissions.
#include "kv_board/database.h"
#include "kv_board/replay_blob.h"
#include "kv_board/tests/board_process.h"
#include "kv_board/videos.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr size_t kReplaySize = 393262;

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

// The last stage a replay plays and the frames it runs, as kv_replay finds them (kept per file).
std::pair<int, int> LastStage(const std::string& bytes) {
    static std::mutex mutex;
    static std::map<std::string, std::pair<int, int>> known;
    std::lock_guard lock(mutex);
    const std::string key = board::Sha256Hex(bytes);
    if (auto found = known.find(key); found != known.end()) return found->second;
    const fs::path file =
        fs::temp_directory_path() / ("kv_board_test." + std::to_string(::getpid()) + ".last.kvr");
    WriteFile(file, bytes);
    std::FILE* p = ::popen((Env("KV_REPLAY") + " --json '" + file.string() + "'").c_str(), "r");
    char line[65536] = {};
    const bool read = p && std::fgets(line, sizeof line, p);
    if (p) ::pclose(p);
    fs::remove(file);
    const json j = read ? json::parse(line, nullptr, false) : json();
    if (!j.is_object() || !j.contains("stages") || j["stages"].empty()) return {0, 0};
    const auto& last = j["stages"].back();
    return known[key] = {last["stage"].get<int>(), last["frames"].get<int>()};
}

// Another play of `bytes` with the same score: the ship moved one step more (a direction, n % 4)
// on one of the last 48 frames of a cleared stage (n / 4 before its end, after its last scoring
// moment), n from 0 to 188. Each n moves the ship on another frame or way: another play, frame by
// frame, though the states at the end may agree.
std::string Twin(std::string bytes, int n) {
    const auto [stage, frames] = LastStage(bytes);
    if (stage == 0) return bytes;
    bytes[18 + static_cast<size_t>(stage - 1) * 65536 + static_cast<size_t>(frames - 1 - n / 4)] ^=
        static_cast<char>(1 << (n % 4));
    return bytes;
}

// A play of practice2_normal.kvr `p` with its controls held no more from frame `from` on of
// stage 2: a run that ends in a game over, with 8,400 points from frame 296 to 300.
std::string Weak(std::string p, int from = 300) {
    std::fill(p.begin() + 18 + 65536 + from, p.begin() + 18 + 2 * 65536, '\0');
    return p;
}

// A fresh database for each server set-up: a new SQLite file, or a new PostgreSQL database.
std::string FreshDatabase(const fs::path& folder) {
    static int made = 0;
    const std::string pg = Env("KV_BOARD_PG_URL");
    if (pg.empty())
        return "sqlite:" + (folder / ("board" + std::to_string(++made) + ".sqlite3")).string();
    const std::string name =
        "board_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    board::OpenPostgres(pg)->Exec("CREATE DATABASE " + name);
    const size_t at = pg.find("/board?");
    return pg.substr(0, at) + "/" + name + pg.substr(at + 6);
}

// Every wait on a server is bounded: one that does not start or stop in time fails the test with
// its log instead of holding the suite up to its time-out.
constexpr int kStartSeconds = 60, kStopSeconds = 20;

class Server {
  public:
    Server(const std::string& db, std::vector<std::string> extra = {}) : db_(db) { Start(extra); }
    ~Server() {
        Stop(SIGTERM);
        std::error_code ec;
        fs::remove(log_, ec);
    }
    void Start(const std::vector<std::string>& extra = {}) {
        static int count = 0;
        log_ = fs::temp_directory_path() / ("kv_board_test." + std::to_string(::getpid()) +
                                            ".server" + std::to_string(++count) + ".log");
        // These tests send many uploads from one address and twins of one play (the caps and
        // near copies have tests of their own).
        std::vector<std::string> args = {"--db",
                                         db_,
                                         "--workers",
                                         "2",
                                         "--uploads-per-name",
                                         "0",
                                         "--uploads-per-address",
                                         "0",
                                         "--near-copy-percent",
                                         "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto started =
            board_test::StartBoard(Env("KV_BOARD"), args, 0, kStartSeconds, log_.string());
        pid_ = started.pid;
        if (started.port == 0) {
            Kill();
            FAIL() << "kv_board did not start within " << kStartSeconds << " s: " << started.line
                   << "\n"
                   << ReadLog();
        }
        port_ = started.port;
    }
    // Returns the exit status, or -signal; a server that does not stop in time is killed.
    int Stop(int sig) {
        if (pid_ <= 0) return 0;
        ::kill(pid_, sig);
        int raw = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStopSeconds);
        while (::waitpid(pid_, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "kv_board did not stop within " << kStopSeconds << " s\n"
                              << ReadLog();
                return Kill();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(60, 0);
        c.set_connection_timeout(10, 0);
        return c;
    }
    const std::string& Db() const { return db_; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

  private:
    int Kill() {
        if (pid_ <= 0) return 0;
        ::kill(pid_, SIGKILL);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
        return -SIGKILL;
    }
    std::string ReadLog() const { return "its log:\n" + ReadFile(log_); }
    std::string db_;
    fs::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Reply {
    int status = 0;
    json body;
    std::string text;
    httplib::Headers headers;
};

// Status 0 when no answer came.
Reply ToReply(const httplib::Result& result) {
    Reply r;
    if (!result) return r;
    r.status = result->status;
    r.text = result->body;
    r.headers = result->headers;
    r.body = json::parse(result->body, nullptr, false);
    return r;
}

// Sends the name's player key when an earlier submission to the same database was given one, and
// keeps the key a new name is given, as a player's client does.
Reply Submit(const Server& s, const std::string& name, const std::string& file,
             const std::string& fileName = "replay_w.kvr",
             const std::string& accept = "application/json") {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::string> keys;
    httplib::MultipartFormDataItems items = {
        {"name", name, "", ""}, {"replay", file, fileName, "application/octet-stream"}};
    {
        std::lock_guard lock(mutex);
        if (auto k = keys.find({s.Db(), name}); k != keys.end())
            items.push_back({"key", k->second, "", ""});
    }
    Reply r = ToReply(s.Client().Post("/api/replays", {{"Accept", accept}}, items));
    if (r.status == 201 && r.body.is_object() && r.body.contains("player_key")) {
        std::lock_guard lock(mutex);
        keys[{s.Db(), name}] = r.body["player_key"];
    }
    return r;
}

Reply Get(const Server& s, const std::string& path) {
    return ToReply(s.Client().Get(path.c_str()));
}

// A submission that declares `declared` bytes and sends the first `sent` of them: the answer.
std::string RawPost(int port, size_t declared, size_t sent) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Bounded like every other wait here: a server that keeps the connection silent fails.
    const timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return "";
    const std::string head = "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                             "multipart/form-data; boundary=x\r\nContent-Length: " +
                             std::to_string(declared) + "\r\n\r\n";
    const std::string body = head + std::string(sent, 'a');
    ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    // Until the whole answer is there (the server lets the connection go only after a while).
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<size_t>(n));
        const size_t end = answer.find("\r\n\r\n"), length = answer.find("Content-Length: ");
        if (end != std::string::npos && length != std::string::npos &&
            answer.size() >= end + 4 + std::stoul(answer.substr(length + 16)))
            break;
    }
    ::close(fd);
    return answer;
}

// Text as the pages write it (the few characters HTML escapes).
std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&'    ? "&amp;"
               : c == '<'  ? "&lt;"
               : c == '>'  ? "&gt;"
               : c == '"'  ? "&quot;"
               : c == '\'' ? "&#39;"
                           : std::string(1, c);
    return out;
}

class BoardTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A server that refuses a body before reading it closes a connection still being written.
        std::signal(SIGPIPE, SIG_IGN);
        corpus_ = Env("KV_REPLAYS");
        work_ = fs::temp_directory_path() / ("kv_board_test." + std::to_string(::getpid()));
        fs::create_directories(work_);
    }
    static void TearDownTestSuite() { fs::remove_all(work_); }
    void SetUp() override {
        ASSERT_TRUE(fs::exists(corpus_ / "normal_run.kvr"))
            << "the golden replays are missing: set KV_REPLAYS to tests/replays";
    }

    // kv_replay --json of files, by file name.
    static std::map<std::string, json> Reference(const std::vector<fs::path>& files) {
        std::string command = "timeout 120 " + Env("KV_REPLAY") + " --json -j 2";
        for (const auto& f : files)
            command += " '" + f.string() + "'";
        std::map<std::string, json> out;
        std::FILE* p = ::popen(command.c_str(), "r");
        char line[65536];
        while (p && std::fgets(line, sizeof line, p)) {
            const json j = json::parse(line, nullptr, false);
            if (j.is_object()) out[fs::path(j["file"].get<std::string>()).filename().string()] = j;
        }
        if (p) ::pclose(p);
        return out;
    }
    static fs::path corpus_, work_;
};
fs::path BoardTest::corpus_, BoardTest::work_;

TEST_F(BoardTest, EveryGoldenReplayGetsKvReplaysScoreAndHashes) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus_))
        if (e.path().extension() == ".kvr") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    const auto reference = Reference(files);
    ASSERT_EQ(reference.size(), files.size());
    Server s(FreshDatabase(work_));
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        const json& want = reference.at(f.filename().string());
        const std::string bytes = ReadFile(f);
        const Reply r = Submit(s, f.stem().string().substr(0, 16), bytes, f.filename().string());
        ASSERT_EQ(r.status, 201) << r.text;
        for (const char* key :
             {"final_score", "stages", "difficulty", "practice", "start_stage", "mode"})
            EXPECT_EQ(r.body[key], want[key]) << key;
        EXPECT_GE(r.body["rank"], 1);
        // The entry as stored, the file as uploaded, and the board it stands on.
        const Reply stored = Get(s, "/api/replays/" + std::to_string(r.body["id"].get<int64_t>()));
        EXPECT_EQ(stored.body["final_score"], want["final_score"]);
        EXPECT_EQ(stored.body["stages"], want["stages"]);
        const Reply file = Get(s, r.body["file_url"]);
        EXPECT_EQ(file.text, bytes);
        const bool full = f.filename().string().rfind("replay_f", 0) == 0;
        EXPECT_NE(
            file.headers.find("Content-Disposition")->second.find(full ? "replay_f-" : "replay_w-"),
            std::string::npos);
        const Reply board = Get(s, "/api/boards/" + r.body["category"].get<std::string>());
        ASSERT_EQ(board.status, 200);
        bool listed = false;
        for (const auto& row : board.body["entries"])
            listed |= row["id"] == r.body["id"];
        EXPECT_TRUE(listed);
    }
    // Every file is one entry.
    EXPECT_EQ(Get(s, "/api/health").body["entries"], files.size());
}

TEST_F(BoardTest, RanksShareTiesListEarlierFirstAndShowEachPlayersBest) {
    const std::string p = ReadFile(corpus_ / "practice2_normal.kvr");
    // A weaker play of the same stage: no controls after the first frames.
    const std::string weak = Weak(p);
    WriteFile(work_ / "weak.kvr", weak);
    WriteFile(work_ / "strong.kvr", p);
    const auto ref = Reference({work_ / "strong.kvr", work_ / "weak.kvr"});
    const int strong = ref.at("strong.kvr")["final_score"], low = ref.at("weak.kvr")["final_score"];
    ASSERT_LT(low, strong);
    ASSERT_EQ(ref.at("weak.kvr")["practice"], true);

    Server s(FreshDatabase(work_));
    struct Step {
        std::string name, file;
        int rankWhenSubmitted;
    };
    const std::vector<Step> steps = {
        {"carol", weak, 1},         // alone
        {"alice", p, 1},            // above carol
        {"bob", Twin(p, 1), 1},     // ties alice
        {"alice", Weak(p, 298), 0}, // alice's weaker play: her best stays
        {"dave", Weak(p, 297), 3},  // ties carol, behind the two above
    };
    for (const Step& st : steps) {
        const Reply r = Submit(s, st.name, st.file);
        ASSERT_EQ(r.status, 201) << r.text;
        EXPECT_EQ(r.body["rank"], st.rankWhenSubmitted) << st.name;
    }
    const Reply board = Get(s, "/api/boards/normal/stage2");
    ASSERT_EQ(board.status, 200);
    EXPECT_EQ(board.body["total"], 4);
    std::vector<std::tuple<std::string, int, int>> rows;
    for (const auto& e : board.body["entries"])
        rows.emplace_back(e["name"], e["rank"], e["final_score"]);
    const std::vector<std::tuple<std::string, int, int>> want = {
        {"alice", 1, strong}, {"bob", 1, strong}, {"carol", 3, low}, {"dave", 3, low}};
    EXPECT_EQ(rows, want);
    // Paging keeps the ranks; the player's page keeps the weaker entry.
    const Reply second = Get(s, "/api/boards/normal/stage2?offset=2&limit=1");
    ASSERT_EQ(second.body["entries"].size(), 1u);
    EXPECT_EQ(second.body["entries"][0]["name"], "carol");
    EXPECT_EQ(second.body["entries"][0]["rank"], 3);
    const Reply alice = Get(s, "/players/alice");
    EXPECT_EQ(alice.status, 200);
}

TEST_F(BoardTest, RefusesBadUploadsWithTheirReasonAndKeepsNothing) {
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    std::string bounds = p;
    bounds[2] = 7;
    std::string level = p;
    level[kReplaySize - 4] = 9;
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"empty.kvr", ""},     {"short.kvr", p.substr(0, 1000)},
        {"long.kvr", p + "x"}, {"bounds.kvr", bounds},
        {"level.kvr", level},
    };
    std::vector<fs::path> paths;
    for (const auto& [n, bytes] : damaged) {
        WriteFile(work_ / n, bytes);
        paths.push_back(work_ / n);
    }
    const auto ref = Reference(paths);
    Server s(FreshDatabase(work_));
    // A damaged file: 422 with kv_replay's own message.
    for (const auto& [n, bytes] : damaged) {
        SCOPED_TRACE(n);
        const Reply r = Submit(s, "alice", bytes);
        EXPECT_EQ(r.status, 422) << r.text;
        ASSERT_TRUE(ref.at(n).contains("error"));
        EXPECT_EQ(r.body["error"], ref.at(n)["error"]);
    }
    // Names, types and sizes.
    struct Case {
        const char* what;
        std::string name;
        int status;
        const char* says;
    };
    const std::vector<Case> names = {
        {"empty name", "", 400, "empty"},
        {"blank name", "   ", 400, "empty"},
        {"17 characters", std::string(17, 'a'), 400, "17 characters"},
        {"a control character", "a\tb\nc", 400, "control"},
        {"broken UTF-8", "ab\xc3", 400, "UTF-8"},
        {"overlong UTF-8", "\xc0\xaf", 400, "UTF-8"},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.what);
        const Reply r = Submit(s, c.name, Twin(p, 9));
        EXPECT_EQ(r.status, c.status) << r.text;
        EXPECT_NE(r.body.value("error", std::string()).find(c.says), std::string::npos) << r.text;
    }
    // Not a form, a form without the file, a body of 5 MB (refused before it is read).
    auto c = s.Client();
    auto notForm = c.Post("/api/replays", p, "application/octet-stream");
    ASSERT_TRUE(notForm);
    EXPECT_EQ(notForm->status, 415);
    auto noFile =
        c.Post("/api/replays", httplib::MultipartFormDataItems{{"name", "alice", "", ""}});
    ASSERT_TRUE(noFile);
    EXPECT_EQ(noFile->status, 400);
    EXPECT_EQ(RawPost(s.Port(), 5 << 20, 64 << 10).rfind("HTTP/1.1 413", 0), 0u);
    EXPECT_EQ(Get(s, "/api/health").body["entries"], 0);
    // Sixteen characters of three bytes each are a good name.
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "\xe3\x83\xbb";
    const Reply good = Submit(s, sixteen, p);
    EXPECT_EQ(good.status, 201) << good.text;
    EXPECT_EQ(good.body["name"], sixteen);
}

TEST_F(BoardTest, DuplicatesMarkupNamesFormsAndRoutes) {
    const std::string p = ReadFile(corpus_ / "practice2_normal.kvr");
    Server s(FreshDatabase(work_));
    const std::string markup = "<b>x</b>&\"'";
    const Reply first = Submit(s, markup, p);
    ASSERT_EQ(first.status, 201) << first.text;
    EXPECT_EQ(first.body["name"], markup);
    // The same file again, under any name: the entry there already.
    const Reply again = Submit(s, "someone", p);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["id"], first.body["id"]);
    EXPECT_EQ(again.body["name"], markup);
    // Names are text on every page.
    const std::string id = std::to_string(first.body["id"].get<int64_t>());
    // The name in a path, every byte percent-encoded.
    std::string encoded;
    for (unsigned char ch : markup) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", ch);
        encoded += hex;
    }
    for (const std::string& page : std::vector<std::string>{
             "/replays/" + id, "/boards/normal/stage2", "/players/" + encoded}) {
        SCOPED_TRACE(page);
        const Reply r = Get(s, page);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.text.find("<b>x</b>"), std::string::npos);
        EXPECT_NE(r.text.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
    }
    // The page's form under a name with its key: a redirect to the replay's page.
    const Reply form = Submit(s, markup, Twin(p, 4), "replay_w.kvr", "text/html,*/*");
    EXPECT_EQ(form.status, 303);
    const auto location = form.headers.find("Location");
    ASSERT_NE(location, form.headers.end());
    EXPECT_EQ(Get(s, location->second).status, 200);
    // Unknown routes, wrong methods, bad queries.
    struct Route {
        std::string method, path;
        int status;
    };
    const std::vector<Route> routes = {
        {"GET", "/nothing", 404},
        {"GET", "/api/nothing", 404},
        {"GET", "/api/replays/999999", 404},
        {"GET", "/api/replays/999999/file", 404},
        {"GET", "/api/boards/easy/stage9", 404},
        {"GET", "/boards/mild/run", 404},
        {"GET", "/api/boards/easy/run?limit=0", 400},
        {"GET", "/api/boards/easy/run?offset=-1", 400},
        {"GET", "/api/replays", 405},
        {"DELETE", "/api/replays/" + id, 405},
        {"PUT", "/api/health", 405},
        {"POST", "/boards/easy/run", 405},
        {"GET", "/static/../../etc/passwd", 404},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.method + " " + r.path);
        auto c = s.Client();
        httplib::Result got = r.method == "GET"      ? c.Get(r.path.c_str())
                              : r.method == "DELETE" ? c.Delete(r.path.c_str())
                              : r.method == "PUT"    ? c.Put(r.path.c_str(), "x", "text/plain")
                                                     : c.Post(r.path.c_str(), "x", "text/plain");
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, r.status);
        if (r.status == 405) {
            EXPECT_TRUE(got->has_header("Allow"));
        }
        if (r.path.rfind("/api/", 0) == 0) {
            EXPECT_TRUE(json::parse(got->body, nullptr, false).contains("error"));
        }
    }
}

// Submissions from many clients at once, to one server or to two on one database.
std::vector<Reply> SubmitAtOnce(const std::vector<const Server*>& servers,
                                const std::vector<std::pair<std::string, std::string>>& uploads) {
    std::vector<Reply> replies(uploads.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < uploads.size(); ++i)
        threads.emplace_back([&, i] {
            replies[i] = Submit(*servers[i % servers.size()], uploads[i].first, uploads[i].second);
        });
    for (auto& t : threads)
        t.join();
    return replies;
}

// Many readers connecting at the same moment are all taken at once: none waits out TCP's retry of
// a second because the server's queue of new connections was full.
TEST_F(BoardTest, ABurstOfConnectionsIsTakenAtOnce) {
    Server s(FreshDatabase(work_));
    constexpr int kBurst = 200;
    std::vector<pollfd> waits;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(s.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kBurst; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS);
        waits.push_back({fd, POLLOUT, 0});
    }
    int connected = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    while (connected < kBurst && std::chrono::steady_clock::now() < deadline) {
        ASSERT_GE(::poll(waits.data(), waits.size(), 50), 0);
        for (pollfd& w : waits)
            if (w.fd >= 0 && (w.revents & POLLOUT)) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(w.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                EXPECT_EQ(error, 0);
                ++connected;
                ::close(w.fd);
                w.fd = -1;
            }
    }
    for (pollfd& w : waits)
        if (w.fd >= 0) ::close(w.fd);
    EXPECT_EQ(connected, kBurst);
    EXPECT_EQ(Get(s, "/api/health").status, 200);
}

// The memory each submission takes for a moment goes back: after many, from many connections at
// once, the server is about as small as it started.
TEST_F(BoardTest, ManySubmissionsLeaveTheServerSmall) {
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    Server s(FreshDatabase(work_), {"--queue", "64"});
    std::vector<std::pair<std::string, std::string>> uploads;
    for (int i = 0; i < 48; ++i)
        uploads.push_back({"many" + std::to_string(i), Twin(p, 100 + i)});
    for (const Reply& r : SubmitAtOnce({&s}, uploads))
        ASSERT_EQ(r.status, 201) << r.text;
    std::ifstream status("/proc/" + std::to_string(s.Pid()) + "/status");
    std::string line;
    long rssKiB = -1;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) rssKiB = std::stol(line.substr(6));
    ASSERT_GT(rssKiB, 0);
    EXPECT_LT(rssKiB, 48 * 1024) << "resident KiB after 48 submissions";
}

// Many readers at once are served by a few SQLite connections, each with a bounded cache of
// its own, not by one for each request thread.
TEST_F(BoardTest, ManyReadersShareAFewSqliteConnections) {
    if (!Env("KV_BOARD_PG_URL").empty()) GTEST_SKIP() << "SQLite's own connections";
    const std::string db = FreshDatabase(work_);
    Server s(db, {"--workers", "2"});
    ASSERT_EQ(Submit(s, "reader", ReadFile(corpus_ / "practice1_easy.kvr")).status, 201);
    // Fewer readers at once than the route threads that may ask the database (the rest are kept
    // for health and the files, and a reader past them would be told to come back), more than
    // twice the pool: each one is answered, over the pool's connections.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 24; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 16; ++k)
                good +=
                    Get(s, (k % 2 ? "/api/replays/1?r=" : "/players/reader?r=") + std::to_string(i))
                        .status == 200;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 24 * 16);
    // The database file as the server holds it open: once per connection.
    const fs::path file = fs::canonical(db.substr(7));
    int open = 0;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(s.Pid()) + "/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec) == file) ++open;
    }
    EXPECT_GE(open, 1);
    // The pool's 8 and health's own.
    EXPECT_LE(open, 9);
}

TEST_F(BoardTest, ConcurrentSubmissionsLandOnceEvenOnTwoServers) {
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    const std::string db = FreshDatabase(work_);
    Server a(db, {"--queue", "32"}), b(db, {"--queue", "32"});
    std::vector<std::pair<std::string, std::string>> uploads;
    for (int i = 0; i < 12; ++i)
        uploads.push_back({"pilot" + std::to_string(i), Twin(p, 20 + i)});
    // One file sent to both servers at the same moment, twice each.
    for (int i = 0; i < 4; ++i)
        uploads.push_back({"twin" + std::to_string(i), Twin(p, 50)});
    const auto replies = SubmitAtOnce({&a, &b}, uploads);
    std::set<int64_t> ids;
    int added = 0, duplicates = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(uploads[i].first);
        ASSERT_TRUE(replies[i].status == 201 || replies[i].status == 409) << replies[i].text;
        (replies[i].status == 201 ? added : duplicates)++;
        ids.insert(replies[i].body["id"].get<int64_t>());
    }
    EXPECT_EQ(added, 13);
    EXPECT_EQ(duplicates, 3);
    EXPECT_EQ(ids.size(), 13u);
    EXPECT_EQ(Get(a, "/api/health").body["entries"], 13);
    EXPECT_EQ(Get(b, "/api/boards/easy/stage1?limit=200").body["total"], 13);
}

TEST_F(BoardTest, AFullQueueAndALostVerificationAreRefusalsNotFaults) {
    const std::string run = ReadFile(corpus_ / "normal_run.kvr");
    {
        Server s(FreshDatabase(work_), {"--workers", "1", "--queue", "0"});
        std::vector<std::pair<std::string, std::string>> uploads;
        for (int i = 0; i < 4; ++i)
            uploads.push_back({"p" + std::to_string(i), Twin(run, i)});
        const auto replies = SubmitAtOnce({&s}, uploads);
        int added = 0, busy = 0;
        for (const Reply& r : replies) {
            if (r.status == 201) ++added;
            if (r.status == 503) {
                ++busy;
                EXPECT_NE(r.headers.find("Retry-After"), r.headers.end());
            }
        }
        EXPECT_GE(added, 1);
        EXPECT_GE(busy, 1);
        EXPECT_EQ(added + busy, 4);
        EXPECT_EQ(Get(s, "/api/health").body["entries"], added);
    }
    {
        // Too little memory for a play: the server's limit, not the file's fault: "try again".
        Server s(FreshDatabase(work_), {"--worker-memory", "8"});
        const Reply r = Submit(s, "alice", run);
        EXPECT_EQ(r.status, 503) << r.text;
        EXPECT_NE(r.headers.find("Retry-After"), r.headers.end());
        EXPECT_FALSE(r.body.value("error", std::string()).empty());
        const Reply health = Get(s, "/api/health");
        EXPECT_EQ(health.status, 200);
        EXPECT_EQ(health.body["entries"], 0);
    }
}

// The processes a process started, by their ids (empty when it has none or is gone).
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> out;
    for (pid_t p; in >> p;)
        out.push_back(p);
    return out;
}

// Kills a process `depth` generations below the server (1 a worker, 2 a worker's play) as soon as
// one appears, while `upload` runs; returns the upload's answer and whether one was killed.
std::pair<Reply, bool> KillDuring(const Server& s, int depth,
                                  const std::function<Reply()>& upload) {
    std::atomic<bool> done{false}, killed{false};
    std::thread killer([&] {
        while (!done && !killed) {
            for (pid_t worker : ChildrenOf(s.Pid())) {
                const std::vector<pid_t> targets =
                    depth == 1 ? std::vector<pid_t>{worker} : ChildrenOf(worker);
                // A worker is killed only while it plays (it has a play of its own then).
                if (depth == 1 && ChildrenOf(worker).empty()) continue;
                for (pid_t t : targets)
                    if (::kill(t, SIGKILL) == 0) killed = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    Reply r = upload();
    done = true;
    killer.join();
    return {r, killed.load()};
}

// A play killed from outside (as the out-of-memory killer would), a worker killed in the middle,
// a play stopped by the memory limit: each is the server's failure, answered 503 with
// Retry-After and never blamed on the file; nothing is left in the temporary folder, and a worker
// that died while idle is replaced before the next upload needs it.
TEST_F(BoardTest, FailuresOfTheServerAreNotBlamedOnTheReplay) {
    const std::string run = ReadFile(corpus_ / "normal_run.kvr");
    const fs::path tmp = work_ / "tmp-killed";
    fs::create_directories(tmp);
    const std::string oldTmp = Env("TMPDIR");
    ::setenv("TMPDIR", tmp.c_str(), 1);
    {
        Server s(FreshDatabase(work_));
        ::setenv("TMPDIR", oldTmp.c_str(), 1);
        if (oldTmp.empty()) ::unsetenv("TMPDIR");
        const auto tryAgain = [](const Reply& r, const std::string& what) {
            EXPECT_EQ(r.status, 503) << what << ": " << r.text;
            EXPECT_NE(r.headers.find("Retry-After"), r.headers.end()) << what;
            const std::string error = r.body.value("error", std::string());
            EXPECT_NE(error.find("send it again"), std::string::npos) << what << ": " << error;
        };
        struct Case {
            const char* what;
            int depth;
        };
        int n = 0;
        for (const Case& c : {Case{"a play killed", 2}, Case{"a worker killed", 1}}) {
            SCOPED_TRACE(c.what);
            const auto [r, killed] =
                KillDuring(s, c.depth, [&] { return Submit(s, "victim", Twin(run, ++n)); });
            ASSERT_TRUE(killed) << "the verification ended before it could be killed";
            tryAgain(r, c.what);
        }
        // Both workers die while idle: the next uploads are verified all the same.
        for (pid_t worker : ChildrenOf(s.Pid()))
            ::kill(worker, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < 2; ++i) {
            const Reply r = Submit(s, "after", Twin(run, 10 + i));
            EXPECT_EQ(r.status, 201) << r.text;
        }
        EXPECT_EQ(Get(s, "/api/health").body["entries"], 2);
        // Only the live workers' folders are there: the killed ones' went with them.
        int folders = 0;
        for (const auto& e : fs::directory_iterator(tmp))
            folders += e.path().filename().string().rfind("kv_board.", 0) == 0;
        EXPECT_EQ(folders, 2);
    }
    EXPECT_TRUE(fs::is_empty(tmp)) << "the stopped server left files in its temporary folder";
    // --worker-memory too small for a play: the server's limit, said so.
    Server s(FreshDatabase(work_), {"--worker-memory", "20"});
    const Reply r = Submit(s, "alice", run);
    EXPECT_EQ(r.status, 503) << r.text;
    EXPECT_NE(r.body.value("error", std::string()).find("memory"), std::string::npos) << r.text;
}

// Health asked by many at once: every answer's status (0 when none came).
std::vector<std::string> HealthAtOnce(const Server& s, int n) {
    std::vector<std::string> got(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            const Reply r = Get(s, "/api/health");
            got[static_cast<size_t>(i)] =
                std::to_string(r.status) + " " + r.body.value("status", std::string("?"));
        });
    for (auto& t : threads)
        t.join();
    return got;
}

// Writes that fail (a full disk, a read-only database) make health say "degraded" while the pages
// are still read; on PostgreSQL every pooled connection dropped by the database (as by its
// restart) is replaced and the request retried, so no request fails for it.
TEST_F(BoardTest, HealthSaysDegradedWhileWritesFailAndDroppedConnectionsAreReplaced) {
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    const std::string db = FreshDatabase(work_);
    const bool sqlite = db.rfind("sqlite:", 0) == 0;
    Server s(db, {"--workers", "1"});
    ASSERT_EQ(Submit(s, "before", p).status, 201);
    EXPECT_EQ(HealthAtOnce(s, 8), std::vector<std::string>(8, "200 ok"));
    auto admin =
        sqlite ? board::OpenSqlite(db.substr(7)) : board::OpenPostgres(Env("KV_BOARD_PG_URL"));
    const size_t at = db.find("@/") + 2;
    const std::string name = db.substr(at, db.find('?') - at);
    // Every connection the server holds is dropped by the database.
    const auto dropConnections = [&] {
        if (!sqlite)
            admin->Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                        name + "' AND pid <> pg_backend_pid()");
    };
    if (sqlite) {
        // SQLite's own answer to a full disk, for every write.
        admin->Exec("CREATE TRIGGER full_disk BEFORE UPDATE ON board_schema BEGIN SELECT "
                    "RAISE(ABORT, 'database or disk is full'); END");
    } else {
        admin->Exec("ALTER DATABASE " + name + " SET default_transaction_read_only = on");
        dropConnections();
    }
    // Health writes at most once a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(HealthAtOnce(s, 8), std::vector<std::string>(8, "200 degraded"));
    const Reply health = Get(s, "/api/health");
    EXPECT_NE(health.body.value("writes", std::string()).find(sqlite ? "full" : "read-only"),
              std::string::npos)
        << health.text;
    EXPECT_EQ(Get(s, "/boards/easy/stage1").status, 200);
    if (sqlite)
        admin->Exec("DROP TRIGGER full_disk");
    else
        admin->Exec("ALTER DATABASE " + name + " RESET default_transaction_read_only");
    dropConnections();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(HealthAtOnce(s, 8), std::vector<std::string>(8, "200 ok"));
    // A verified upload on a connection the database dropped is kept all the same.
    dropConnections();
    const Reply r = Submit(s, "after", ReadFile(corpus_ / "practice2_normal.kvr"));
    EXPECT_EQ(r.status, 201) << r.text;
    EXPECT_EQ(Get(s, "/api/health").body["entries"], 2);
}

// While the database is away or hangs, every route that asks it (a page or answer not kept, a
// submission of a file on the board already, its look-up, and of a new one) answers 503 with
// Retry-After in time; health answers within 2 s that it is unreachable, and the files answer.
void ExpectDatabaseAway(const Server& s, const std::string& onBoard, const std::string& fresh,
                        const std::string& why) {
    const auto asked = std::chrono::steady_clock::now();
    const Reply health = Get(s, "/api/health");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2)) << why;
    EXPECT_EQ(health.status, 503) << why << ": " << health.text;
    EXPECT_EQ(health.body.value("status", std::string()), "database unreachable") << why;
    EXPECT_EQ(Get(s, "/static/board.css").status, 200) << why;
    const std::vector<std::function<Reply()>> asks = {
        [&] { return Submit(s, "before", onBoard); },
        [&] { return Submit(s, "new", fresh); },
        [&] { return Get(s, "/api/replays/1"); },
        [&] { return Get(s, "/replays/1"); },
        [&] { return Get(s, "/players/before"); },
        [&] { return Get(s, "/api/boards/easy/stage1?offset=3"); },
        [&] { return Get(s, "/recent"); },
    };
    for (size_t i = 0; i < asks.size(); ++i) {
        SCOPED_TRACE(why + ", ask " + std::to_string(i));
        const auto started = std::chrono::steady_clock::now();
        const Reply r = asks[i]();
        EXPECT_EQ(r.status, 503) << r.text;
        EXPECT_FALSE(r.headers.find("Retry-After") == r.headers.end()) << r.text;
        // The default --db-timeout (5 s), and a little.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    }
}

// The board is itself again once the database is: the upload refused meanwhile is kept now, and
// every upload answered 201 is there, and only those.
void ExpectBackWithTwoEntries(const Server& s, const std::string& fresh) {
    std::string status;
    for (int i = 0; i < 50 && status != "ok"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        status = Get(s, "/api/health").body.value("status", std::string());
    }
    EXPECT_EQ(status, "ok");
    const Reply added = Submit(s, "new", fresh);
    EXPECT_EQ(added.status, 201) << added.text;
    EXPECT_EQ(Get(s, "/api/health").body["entries"], 2);
    EXPECT_EQ(Get(s, "/api/boards/easy/stage1").body["total"], 2);
}

// PostgreSQL restarting: every connection dropped and no new one taken for a while.
TEST_F(BoardTest, ADatabaseAwayIsA503ToSendAgainNeverA500) {
    if (Env("KV_BOARD_PG_URL").empty()) GTEST_SKIP() << "PostgreSQL refuses the connections";
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    const std::string db = FreshDatabase(work_);
    Server s(db, {"--workers", "1"});
    ASSERT_EQ(Submit(s, "before", p).status, 201);
    auto admin = board::OpenPostgres(Env("KV_BOARD_PG_URL"));
    const size_t at = db.find("@/") + 2;
    const std::string name = db.substr(at, db.find('?') - at);
    admin->Exec("ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS false");
    admin->Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name +
                "'");
    ExpectDatabaseAway(s, p, Twin(p, 7), "refusing connections");
    admin->Exec("ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS true");
    ExpectBackWithTwoEntries(s, Twin(p, 7));
}

// PostgreSQL's processes of a test stopped (SIGSTOP) as a hung server, and always continued
// when it ends, however it ends.
class StoppedPostgres {
  public:
    explicit StoppedPostgres(pid_t postmaster) {
        // The server and every process it started: the connections' own included.
        pids_.push_back(postmaster);
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string stat = ReadFile(entry.path() / "stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == postmaster) pids_.push_back(std::stoi(name));
        }
        // A watch of its own continues them should this process die first (or stall): when the
        // pipe closes, or after a minute at most.
        int fds[2];
        if (::pipe(fds) != 0) return;
        watch_ = ::fork();
        if (watch_ == 0) {
            ::close(fds[1]);
            pollfd wait{fds[0], POLLIN, 0};
            ::poll(&wait, 1, 60000);
            for (pid_t p : pids_)
                ::kill(p, SIGCONT);
            ::_exit(0);
        }
        ::close(fds[0]);
        pipe_ = fds[1];
        for (pid_t p : pids_)
            ::kill(p, SIGSTOP);
    }
    ~StoppedPostgres() {
        for (pid_t p : pids_)
            ::kill(p, SIGCONT);
        if (pipe_ >= 0) ::close(pipe_);
        if (watch_ > 0) ::waitpid(watch_, nullptr, 0);
    }

  private:
    std::vector<pid_t> pids_;
    pid_t watch_ = -1;
    int pipe_ = -1;
};

// PostgreSQL hung (stopped) while readers enough to take every request thread wait on it.
TEST_F(BoardTest, AHungDatabaseIsA503InTimeAndHoldsNoOneElseUp) {
    if (Env("KV_BOARD_PG_PID").empty()) GTEST_SKIP() << "a server of PostgreSQL's is stopped";
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    Server s(FreshDatabase(work_), {"--workers", "1"});
    ASSERT_EQ(Submit(s, "before", p).status, 201);
    std::vector<Reply> readers(60);
    {
        StoppedPostgres stopped(static_cast<pid_t>(std::stoi(Env("KV_BOARD_PG_PID"))));
        std::vector<std::thread> threads;
        for (size_t i = 0; i < readers.size(); ++i)
            threads.emplace_back(
                [&, i] { readers[i] = Get(s, "/api/replays/1?reader=" + std::to_string(i)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ExpectDatabaseAway(s, p, Twin(p, 7), "stopped");
        for (auto& t : threads)
            t.join();
    }
    for (const Reply& r : readers)
        EXPECT_TRUE(r.status == 200 || r.status == 503) << r.status << " " << r.text;
    ExpectBackWithTwoEntries(s, Twin(p, 7));
}

TEST_F(BoardTest, AKilledServerRestartsWithEveryAcceptedEntryAndNoHalfOne) {
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    const std::string db = FreshDatabase(work_);
    std::vector<std::pair<std::string, std::string>> uploads;
    for (int i = 0; i < 10; ++i)
        uploads.push_back({"k" + std::to_string(i), Twin(p, 80 + i)});
    std::vector<Reply> replies(uploads.size());
    {
        Server s(db, {"--workers", "2"});
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (size_t i = 0; i < uploads.size(); ++i)
            threads.emplace_back([&, i] {
                replies[i] = Submit(s, uploads[i].first, uploads[i].second);
                ++answered;
            });
        // Killed in the middle: some answered, some verifying, some waiting.
        while (answered < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        s.Stop(SIGKILL);
        for (auto& t : threads)
            t.join();
    }
    Server again(db);
    int kept = 0;
    for (size_t i = 0; i < uploads.size(); ++i) {
        if (replies[i].status != 201) continue;
        ++kept;
        const Reply stored =
            Get(again, "/api/replays/" + std::to_string(replies[i].body["id"].get<int64_t>()));
        EXPECT_EQ(stored.status, 200);
        EXPECT_EQ(stored.body["name"], uploads[i].first);
    }
    EXPECT_GE(kept, 3);
    const int64_t entries = Get(again, "/api/health").body["entries"];
    EXPECT_GE(entries, kept);
    // Every entry there is whole: its file comes back as it was sent. Sending all again adds the
    // rest exactly once.
    int added = 0;
    for (const auto& [name, bytes] : uploads) {
        const Reply r = Submit(again, name, bytes);
        ASSERT_TRUE(r.status == 201 || r.status == 409) << r.text;
        added += r.status == 201;
        EXPECT_EQ(Get(again, r.body["file_url"]).text, bytes);
    }
    EXPECT_EQ(entries + added, static_cast<int64_t>(uploads.size()));
    EXPECT_EQ(Get(again, "/api/health").body["entries"], uploads.size());
}

// The tables of the first version of the schema, empty, in a fresh database.
std::unique_ptr<board::DbConnection> FirstSchema(const std::string& db) {
    const bool sqlite = db.rfind("sqlite:", 0) == 0;
    auto c = sqlite ? board::OpenSqlite(db.substr(7)) : board::OpenPostgres(db);
    const std::string id = sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                  : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    for (const std::string& sql : std::vector<std::string>{
             "CREATE TABLE board_schema (version INTEGER NOT NULL)",
             "INSERT INTO board_schema (version) VALUES (1)",
             std::string("CREATE TABLE replays (sha256 TEXT PRIMARY KEY, size INTEGER NOT "
                         "NULL, data ") +
                 (sqlite ? "BLOB" : "BYTEA") + " NOT NULL)",
             "CREATE TABLE entries (id " + id +
                 ", sha256 TEXT NOT NULL UNIQUE REFERENCES replays(sha256), name TEXT NOT "
                 "NULL, difficulty INTEGER NOT NULL, practice_stage INTEGER NOT NULL, "
                 "full_screen INTEGER NOT NULL, final_score INTEGER NOT NULL, stages TEXT NOT "
                 "NULL, chart TEXT NOT NULL, submitted_at BIGINT NOT NULL)",
             "CREATE INDEX entries_board ON entries (difficulty, practice_stage, name, "
             "final_score, id)",
             "CREATE INDEX entries_player ON entries (name, id)"})
        c->Exec(sql);
    return c;
}

// A board kept by the first version of the schema: every entry in one table, ranked on reading.
// The server brings it up to date at its start and ranks it as before.
TEST_F(BoardTest, ABoardOfTheFirstSchemaIsMigratedWithItsRanksAndBests) {
    const std::string db = FreshDatabase(work_);
    {
        auto c = FirstSchema(db);
        // name, board (difficulty, practice stage), score; ids follow this order from 1.
        const std::vector<std::tuple<std::string, int, int, int>> rows = {
            {"xena", 1, 0, 500}, // 1: bettered by her next
            {"xena", 1, 0, 700}, // 2: her best
            {"yuri", 1, 0, 700}, // 3: ties xena, listed after her
            {"zoe", 1, 0, 300},  // 4
            {"yuri", 1, 0, 700}, // 5: the same score again: the earlier stays his best
            {"zoe", 2, 3, 9000}, // 6: another board
        };
        int n = 0;
        for (const auto& [name, difficulty, practice, score] : rows) {
            const std::string sha = std::string(63, 'a') + std::to_string(++n);
            c->Exec("INSERT INTO replays (sha256, size, data) VALUES (?, 1, ?)",
                    {board::DbValue::Text(sha), board::DbValue::Blob("x")});
            c->Exec("INSERT INTO entries (sha256, name, difficulty, practice_stage, full_screen, "
                    "final_score, stages, chart, submitted_at) VALUES (?, ?, ?, ?, 0, ?, '[]', "
                    "'{}', ?)",
                    {board::DbValue::Text(sha), board::DbValue::Text(name),
                     board::DbValue::Int(difficulty), board::DbValue::Int(practice),
                     board::DbValue::Int(score), board::DbValue::Int(1700000000 + n)});
        }
    }
    Server s(db);
    EXPECT_EQ(Get(s, "/api/health").body["schema"], 4);
    const Reply board = Get(s, "/api/boards/normal/run");
    ASSERT_EQ(board.status, 200) << board.text;
    EXPECT_EQ(board.body["total"], 3);
    std::vector<std::tuple<int64_t, std::string, int>> got;
    for (const auto& e : board.body["entries"])
        got.emplace_back(e["id"], e["name"], e["rank"]);
    const std::vector<std::tuple<int64_t, std::string, int>> want = {
        {2, "xena", 1}, {3, "yuri", 1}, {4, "zoe", 3}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(Get(s, "/api/boards/hard/stage3").body["total"], 1);
    EXPECT_EQ(Get(s, "/api/boards/easy/run").body["total"], 0);
    // Entries off the board keep their place on the player's page, without a rank.
    for (const auto& [id, rank] : std::vector<std::pair<int, int>>{{1, 0}, {5, 0}, {4, 3}, {6, 1}})
        EXPECT_EQ(Get(s, "/api/replays/" + std::to_string(id)).body["rank"], rank) << id;
    // How those runs ended was not kept: not guessed either.
    EXPECT_TRUE(Get(s, "/api/replays/1").body["ending"].is_null());
}

// An entry is what the game played: a file that differs only where the game never reads (a slot
// no stage plays, the frames after its end, a seed no stage uses) is a
// copy, refused with 409 naming the entry it copies; a different input on a played frame is not.
TEST_F(BoardTest, ACopyOfAPlayIsRefusedNamingTheEntryItCopies) {
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    const auto [stage, frames] = LastStage(p);
    ASSERT_EQ(stage, 1);
    Server s(FreshDatabase(work_));
    const Reply first = Submit(s, "alice", p);
    ASSERT_EQ(first.status, 201) << first.text;
    const int64_t id = first.body["id"];
    const auto changed = [&](size_t at, char value) {
        std::string bytes = p;
        bytes[at] = value;
        return bytes;
    };
    const std::vector<std::pair<std::string, std::string>> copies = {
        {"a slot no stage plays", changed(18 + 5 * 65536 + 7, 9)},
        {"the frame after its end", changed(18 + static_cast<size_t>(frames), 16)},
        {"the seed slot no stage uses", changed(393234 + 1, 7)},
        {"an input bit the game never reads",
         changed(18 + 1000, static_cast<char>(p[18 + 1000] ^ 64))},
        {"the sixth slot's seed", changed(393234 + 4 * 5, 7)},
    };
    for (const auto& [what, bytes] : copies) {
        SCOPED_TRACE(what);
        const Reply r = Submit(s, "mallory", bytes);
        EXPECT_EQ(r.status, 409) << r.text;
        EXPECT_EQ(r.body["copy_of"], id);
        EXPECT_EQ(r.body["name"], "alice");
        EXPECT_NE(r.body.value("error", std::string()).find("copy of entry " + std::to_string(id)),
                  std::string::npos)
            << r.text;
    }
    // The page's form is told so, with the entry's link, not sent to another player's page.
    const Reply form = Submit(s, "mallory", copies[0].second, "replay_w.kvr", "text/html,*/*");
    EXPECT_EQ(form.status, 409);
    EXPECT_NE(form.text.find("copy"), std::string::npos) << form.text;
    EXPECT_NE(form.text.find("href=\"/replays/" + std::to_string(id) + "\""), std::string::npos)
        << form.text;
    // The same file from the form: it says which entry it is.
    const Reply again = Submit(s, "mallory", p, "replay_w.kvr", "text/html,*/*");
    EXPECT_EQ(again.status, 409);
    EXPECT_NE(again.text.find("/replays/" + std::to_string(id)), std::string::npos);
    // Another input on a frame the game plays is another play.
    EXPECT_EQ(Submit(s, "bob", Twin(p, 0)).status, 201);
    EXPECT_EQ(Get(s, "/api/health").body["entries"], 2);
}

// A board of an older schema that took copies keeps them, and learns the plays of its entries at
// the upgrade: a new copy is refused, naming the first entry of that play.
TEST_F(BoardTest, TheUpgradeFindsThePlaysOfTheEntriesThere) {
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    std::string copy = p;
    copy[18 + 5 * 65536 + 3] = 5;
    const std::string db = FreshDatabase(work_);
    {
        WriteFile(work_ / "upgrade.kvr", p);
        const json ref = Reference({work_ / "upgrade.kvr"}).at("upgrade.kvr");
        json kept = json::array();
        for (const auto& st : ref["stages"])
            kept.push_back({{"stage", st["stage"]},
                            {"frames", st["frames"]},
                            {"score", st["score"]},
                            {"hash", std::to_string(std::stoull(st["hash"].get<std::string>(),
                                                                nullptr, 16))}});
        auto c = FirstSchema(db);
        int n = 0;
        for (const std::string& bytes : {p, copy}) {
            const std::string sha = board::Sha256Hex(bytes);
            c->Exec("INSERT INTO replays (sha256, size, data) VALUES (?, 1, ?)",
                    {board::DbValue::Text(sha), board::DbValue::Blob(board::Compress(bytes))});
            c->Exec("INSERT INTO entries (sha256, name, difficulty, practice_stage, full_screen, "
                    "final_score, stages, chart, submitted_at) VALUES (?, ?, 0, 1, 0, ?, ?, '{}', "
                    "?)",
                    {board::DbValue::Text(sha), board::DbValue::Text(n == 0 ? "first" : "copier"),
                     board::DbValue::Int(ref["final_score"].get<int>()),
                     board::DbValue::Text(kept.dump()), board::DbValue::Int(1700000000 + n)});
            ++n;
        }
    }
    Server s(db);
    EXPECT_EQ(Get(s, "/api/health").body["schema"], 4);
    EXPECT_EQ(Get(s, "/api/replays/2").status, 200);
    std::string third = p;
    third[18 + 5 * 65536 + 4] = 6;
    const Reply r = Submit(s, "late", third);
    EXPECT_EQ(r.status, 409) << r.text;
    EXPECT_EQ(r.body["copy_of"], 1);
    EXPECT_EQ(r.body["name"], "first");
}

// Entries put straight into a board of the first schema (the server brings it up to date): one
// for each (name, score), on NORMAL's whole run, ids from 1 in this order.
void PutEntries(board::DbConnection& c, const std::vector<std::pair<std::string, int>>& rows) {
    int n = 0;
    for (const auto& [name, score] : rows) {
        const std::string sha = "f" + std::to_string(1000000 + ++n) + std::string(56, '0');
        c.Exec("INSERT INTO replays (sha256, size, data) VALUES (?, 1, ?)",
               {board::DbValue::Text(sha), board::DbValue::Blob("x")});
        c.Exec("INSERT INTO entries (sha256, name, difficulty, practice_stage, full_screen, "
               "final_score, stages, chart, submitted_at) VALUES (?, ?, 1, 0, 0, ?, '[]', '{}', ?)",
               {board::DbValue::Text(sha), board::DbValue::Text(name), board::DbValue::Int(score),
                board::DbValue::Int(1700000000 + n)});
    }
}

// Long lists: a page past the end shows the last page, a player's entries come a page at a time
// with no silent end, page numbers and a jump to a player's place, scores as text.
TEST_F(BoardTest, LongListsHavePagesAndNoPageIsPastTheEnd) {
    const std::string db = FreshDatabase(work_);
    {
        auto c = FirstSchema(db);
        std::vector<std::pair<std::string, int>> rows;
        for (int i = 0; i < 121; ++i)
            rows.push_back({"pilot" + std::to_string(i), 1000000 + 1000 * i});
        for (int i = 0; i < 130; ++i)
            rows.push_back({"grinder", 1000 + i});
        PutEntries(*c, rows);
    }
    Server s(db);
    // 122 players: the last page holds the 101st to the 122nd.
    for (const std::string offset : {"500", "122", "1000000000"}) {
        SCOPED_TRACE(offset);
        const Reply past = Get(s, "/boards/normal/run?offset=" + offset);
        EXPECT_EQ(past.status, 200);
        EXPECT_NE(past.text.find("101–122 of 122"), std::string::npos) << past.text;
        EXPECT_EQ(past.text.find("No replay on this board yet"), std::string::npos);
    }
    const Reply first = Get(s, "/boards/normal/run");
    EXPECT_NE(first.text.find(">1,120,000<"), std::string::npos) << "scores as text";
    EXPECT_EQ(first.text.find("<i class=\"d"), std::string::npos) << "scores as pictures";
    for (const char* link : {"href=\"/boards/normal/run?offset=50\">2</a>",
                             "href=\"/boards/normal/run?offset=100\">3</a>"})
        EXPECT_NE(first.text.find(link), std::string::npos) << link;
    // The jump to a player's place: the page that holds its row, at the row.
    const Reply jump = ToReply(s.Client().Get("/boards/normal/run?player=pilot10"));
    EXPECT_EQ(jump.status, 303);
    const auto to = jump.headers.find("Location");
    ASSERT_NE(to, jump.headers.end());
    EXPECT_EQ(to->second, "/boards/normal/run?offset=100#entry-11");
    EXPECT_NE(Get(s, to->second.substr(0, to->second.find('#'))).text.find("id=\"entry-11\""),
              std::string::npos);
    EXPECT_EQ(Get(s, "/boards/normal/run?player=nobody").status, 404);
    // A player of 130 entries: 100 a page, newest first, then the rest.
    const Reply page1 = Get(s, "/players/grinder");
    ASSERT_EQ(page1.status, 200);
    const auto rowsOf = [](const std::string& html) {
        size_t n = 0;
        for (size_t at = html.find("<tr class=\"entry\""); at != std::string::npos;
             at = html.find("<tr class=\"entry\"", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(rowsOf(page1.text), 100u);
    EXPECT_NE(page1.text.find("130 entries"), std::string::npos);
    EXPECT_NE(page1.text.find("rel=\"next\" href=\"/players/grinder?offset=100\""),
              std::string::npos);
    for (const std::string offset : {"100", "130", "5000"}) {
        const Reply rest = Get(s, "/players/grinder?offset=" + offset);
        EXPECT_EQ(rowsOf(rest.text), 30u) << offset;
        EXPECT_NE(rest.text.find("101–130 of 130"), std::string::npos) << offset;
    }
}

// Names: no direction controls, nothing invisible, no piles of marks, something that shows; kept
// in NFC; a name of dots has a page that can be reached.
TEST_F(BoardTest, NamesShowAsTheyAreAndEveryPlayerHasAPage) {
    const std::string p = ReadFile(corpus_ / "practice2_normal.kvr");
    Server s(FreshDatabase(work_));
    struct Case {
        const char* what;
        std::string name;
        const char* says; // nullptr: taken
    };
    const std::string acute = "\xcc\x81";
    std::string piled = "a";
    for (int i = 0; i < 6; ++i)
        piled += acute;
    const std::vector<Case> cases = {
        {"a right-to-left override",
         "\xe2\x80\xae"
         "exe.live",
         "direction"},
        {"a right-to-left mark", "ab\xe2\x80\x8f", "direction"},
        {"an isolate", "\xe2\x81\xa6x\xe2\x81\xa9", "direction"},
        {"zero-width spaces only", "\xe2\x80\x8b\xe2\x80\x8b", "invisible"},
        {"a byte order mark",
         "\xef\xbb\xbf"
         "bob",
         "invisible"},
        {"a Hangul filler", "\xe3\x85\xa4", "invisible"},
        {"a joiner alone", "\xe2\x80\x8d", "invisible"},
        {"marks piled on one letter", piled, "marks"},
        {"a mark on nothing", acute + "x", "mark"},
        {"ideographic spaces only", "\xe3\x80\x80\xe3\x80\x80", "shows nothing"},
        {"no-break spaces only", "\xc2\xa0\xc2\xa0", "shows nothing"},
        {"two marks on a letter", "a\xcc\x81\xcc\x82", nullptr},
        {"a joined emoji", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = Submit(s, c.name, Twin(p, ++n));
        if (!c.says) {
            EXPECT_EQ(r.status, 201) << r.text;
            continue;
        }
        EXPECT_EQ(r.status, 400) << r.text;
        EXPECT_NE(r.body.value("error", std::string()).find(c.says), std::string::npos) << r.text;
    }
    // Composed: "e" and a combining acute are kept as "é", one character; 16 of them fit.
    std::string decomposed;
    for (int i = 0; i < 16; ++i)
        decomposed += "e" + acute;
    const Reply nfc = Submit(s, decomposed, Twin(p, 40));
    ASSERT_EQ(nfc.status, 201) << nfc.text;
    std::string composed;
    for (int i = 0; i < 16; ++i)
        composed += "\xc3\xa9";
    EXPECT_EQ(nfc.body["name"], composed);
    // "..": the replay's page links to a page of the player that a browser keeps as it is.
    for (const std::string dots : {"..", "."}) {
        const Reply r = Submit(s, dots, Twin(p, 41 + static_cast<int>(dots.size())));
        ASSERT_EQ(r.status, 201) << r.text;
        const Reply page = Get(s, r.body["url"]);
        const size_t at = page.text.find("class=\"name\"");
        const size_t href = page.text.rfind("href=\"", at) + 6;
        const std::string link = page.text.substr(href, page.text.find('"', href) - href);
        EXPECT_EQ(link.find("/players/."), std::string::npos) << link;
        const Reply player = Get(s, link);
        EXPECT_EQ(player.status, 200) << link;
        EXPECT_NE(player.text.find("<h1>" + dots + "</h1>"), std::string::npos) << link;
    }
}

// What a player reads of an entry: how the run ended, the shields left, what each stage added
// and, below the record, each stage's split against it.
TEST_F(BoardTest, AnEntryShowsItsEndingShieldsStagesAndSplits) {
    const std::string strong = ReadFile(corpus_ / "practice2_normal.kvr");
    std::string weak = strong;
    std::fill(weak.begin() + 18 + 65536 + 300, weak.begin() + 18 + 2 * 65536, '\0');
    Server s(FreshDatabase(work_));
    const Reply top = Submit(s, "ace", strong), low = Submit(s, "rookie", weak),
                run = Submit(s, "runner", ReadFile(corpus_ / "normal_run.kvr"));
    ASSERT_EQ(top.status, 201) << top.text;
    ASSERT_EQ(low.status, 201) << low.text;
    ASSERT_EQ(run.status, 201) << run.text;
    EXPECT_EQ(run.body["ending"], "cleared");
    EXPECT_EQ(low.body["ending"], "game over");
    EXPECT_EQ(low.body["shields"], 0);
    const int shields = top.body["shields"];
    EXPECT_GE(shields, 1);
    EXPECT_LE(shields, 8);
    // The run's page: every stage's score added, as the stages' scores give it.
    const Reply page = Get(s, run.body["url"]);
    const json& stages = run.body["stages"];
    int before = 0;
    for (const auto& st : stages) {
        const int score = st["score"];
        char added[32];
        std::snprintf(added, sizeof added, "+%d", score - before);
        std::string text = added;
        for (size_t at = text.size() - 3; at > 1; at -= 3)
            text.insert(at, ",");
        EXPECT_NE(page.text.find("<td class=\"added\">" + text + "</td>"), std::string::npos)
            << text;
        before = score;
    }
    EXPECT_NE(page.text.find("cleared"), std::string::npos);
    EXPECT_EQ(page.text.find("Against the record"), std::string::npos) << "it is the record";
    // Below the record: the split of its one stage, behind in score, with the record's link.
    const Reply below = Get(s, low.body["url"]);
    EXPECT_NE(below.text.find("Against the record"), std::string::npos);
    EXPECT_NE(below.text.find("<td class=\"split\">−"), std::string::npos) << below.text;
    EXPECT_NE(below.text.find("href=\"" + top.body["url"].get<std::string>() + "\">ace</a>"),
              std::string::npos);
    EXPECT_NE(below.text.find("game over"), std::string::npos);
}

// Finding things: the newest entries and the new records as pages and Atom feeds, the players
// with a search, and a refusal readable at its own address.
TEST_F(BoardTest, RecentEntriesRecordsFeedsPlayersAndRefusals) {
    const std::string p = ReadFile(corpus_ / "practice2_normal.kvr");
    const std::string weak = Weak(p);
    Server s(FreshDatabase(work_));
    // In this order: a first record, a lower score, a tie (no new record), a new board's first.
    const std::vector<std::pair<std::string, std::string>> uploads = {
        {"Zed", weak},
        {"amy", Weak(p, 299)},
        {"Amelia", p},
        {"bob", Twin(p, 2)},
        {"carl", ReadFile(corpus_ / "practice1_easy.kvr")}};
    std::vector<int64_t> ids;
    for (const auto& [name, bytes] : uploads) {
        const Reply r = Submit(s, name, bytes);
        ASSERT_EQ(r.status, 201) << r.text;
        ids.push_back(r.body["id"]);
    }
    const auto idsIn = [](const std::string& text, const std::string& before) {
        std::vector<int64_t> found;
        for (size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1))
            found.push_back(std::stoll(text.substr(at + before.size())));
        return found;
    };
    const std::vector<int64_t> newestFirst(ids.rbegin(), ids.rend());
    const std::vector<int64_t> records = {ids[4], ids[2], ids[0]};
    EXPECT_EQ(idsIn(Get(s, "/recent").text, "id=\"entry-"), newestFirst);
    EXPECT_EQ(idsIn(Get(s, "/records").text, "id=\"entry-"), records);
    const Reply feed = Get(s, "/feeds/entries.atom");
    EXPECT_EQ(feed.headers.find("Content-Type")->second.rfind("application/atom+xml", 0), 0u);
    EXPECT_EQ(feed.text.rfind("<?xml", 0), 0u);
    EXPECT_EQ(idsIn(feed.text, "<id>tag:korvanth-board,2026:entry-"), newestFirst);
    EXPECT_EQ(idsIn(Get(s, "/feeds/records.atom").text, "<id>tag:korvanth-board,2026:entry-"),
              records);
    // Players by name, found by any part of it in any case.
    const auto names = [&](const std::string& query) {
        const std::string text = Get(s, "/players" + query).text;
        std::vector<std::string> found;
        const std::string before = "<tr class=\"player\"><td class=\"name\"><a href=\"";
        for (size_t at = text.find(before); at != std::string::npos;
             at = text.find(before, at + 1)) {
            const size_t from = text.find('>', at + before.size()) + 1;
            found.push_back(text.substr(from, text.find('<', from) - from));
        }
        return found;
    };
    EXPECT_EQ(names(""), (std::vector<std::string>{"Amelia", "amy", "bob", "carl", "Zed"}));
    EXPECT_EQ(names("?q=AM"), (std::vector<std::string>{"Amelia", "amy"}));
    EXPECT_EQ(names("?q=%25"), std::vector<std::string>{}) << "% is a character, not a pattern";
    EXPECT_NE(Get(s, "/players?q=am").text.find("2 players"), std::string::npos);
    // A refusal, at its own address, from the API and from the page's form.
    std::string damaged = p;
    damaged[2] = 7;
    const Reply refused = Submit(s, "alice", damaged);
    ASSERT_EQ(refused.status, 422);
    const std::string url = refused.body.value("refusal_url", std::string());
    ASSERT_EQ(url.rfind("/refusals/", 0), 0u) << refused.text;
    const Reply page = Get(s, url);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.text.find(HtmlText(refused.body["error"])), std::string::npos) << page.text;
    const Reply api = Get(s, "/api" + url);
    EXPECT_EQ(api.body["reason"], refused.body["error"]);
    EXPECT_EQ(api.body["name"], "alice");
    const Reply form = Submit(s, "alice", damaged, "replay_w.kvr", "text/html,*/*");
    EXPECT_EQ(form.status, 303);
    const auto to = form.headers.find("Location");
    ASSERT_NE(to, form.headers.end());
    EXPECT_EQ(to->second.rfind("/refusals/", 0), 0u);
    EXPECT_NE(to->second, url) << "each refusal has its own address";
    EXPECT_EQ(Get(s, "/refusals/999999").status, 404);
}

// kv_board backup copies a running SQLite board while it takes submissions: the copy is a whole
// board with every entry accepted before it began; a PostgreSQL board is sent to pg_dump.
TEST_F(BoardTest, ABackupIsTakenWhileTheBoardRuns) {
    const std::string db = FreshDatabase(work_);
    const fs::path copy = work_ / ("backup" + std::to_string(::getpid()) + ".sqlite3");
    const auto backup = [&](std::string& out) {
        std::FILE* p = ::popen(
            (Env("KV_BOARD") + " backup --db '" + db + "' '" + copy.string() + "' 2>&1").c_str(),
            "r");
        char buffer[512];
        while (p && std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        const int raw = p ? ::pclose(p) : -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    std::string out;
    if (db.rfind("sqlite:", 0) != 0) {
        EXPECT_EQ(backup(out), 2);
        EXPECT_NE(out.find("pg_dump"), std::string::npos) << out;
        return;
    }
    const std::string p = ReadFile(corpus_ / "practice1_easy.kvr");
    Server s(db);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Submit(s, "before" + std::to_string(i), Twin(p, 150 + i)).status, 201);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop && i < 25; ++i)
            Submit(s, "during" + std::to_string(i), Twin(p, 160 + i));
    });
    const int status = backup(out);
    stop = true;
    writer.join();
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(backup(out), 1) << "an existing file is never overwritten";
    auto c = board::OpenSqlite(copy.string());
    EXPECT_EQ(c->Exec("PRAGMA integrity_check")[0][0].value_or(""), "ok");
    Server restored("sqlite:" + copy.string());
    const int64_t entries = Get(restored, "/api/health").body["entries"];
    EXPECT_GE(entries, 3);
    EXPECT_EQ(Get(restored, "/players/before2").status, 200);
}

// The videos folder keeps within its size: the least recently watched go first, and watching a
// video keeps it.
TEST_F(BoardTest, TheVideosFolderKeepsItsSizeByWhatWasWatched) {
    if (!Env("KV_BOARD_PG_URL").empty()) GTEST_SKIP() << "the videos are kept per machine";
    const std::string db = FreshDatabase(work_);
    const fs::path data = work_ / "video-cap", folder = data / "videos";
    std::string sha;
    int64_t id = 0;
    {
        Server s(db, {"--data", data.string()});
        const Reply r = Submit(s, "filmed", ReadFile(corpus_ / "practice1_easy.kvr"));
        ASSERT_EQ(r.status, 201) << r.text;
        sha = r.body["sha256"];
        id = r.body["id"];
    }
    fs::create_directories(folder);
    const auto now = fs::file_time_type::clock::now();
    // Stand-ins of just under a megabyte each, watched 3, 2 and 1 hours ago.
    const std::vector<std::pair<std::string, int>> videos = {
        {sha + ".mp4", 3}, {"older.mp4", 2}, {"newer.mp4", 1}};
    for (const auto& [name, hours] : videos) {
        WriteFile(folder / name, "....ftyp" + std::string((1 << 20) - 4096, 'v'));
        fs::last_write_time(folder / name, now - std::chrono::hours(hours));
    }
    {
        Server s(db, {"--data", data.string(), "--videos", "--video-folder-mb", "3"});
        const Reply watched = Get(s, "/api/replays/" + std::to_string(id) + "/video");
        EXPECT_EQ(watched.status, 200);
    }
    Server s(db, {"--data", data.string(), "--videos", "--video-folder-mb", "2"});
    EXPECT_TRUE(fs::exists(folder / (sha + ".mp4"))) << "watched just now";
    EXPECT_FALSE(fs::exists(folder / "older.mp4")) << "watched longest ago";
    EXPECT_TRUE(fs::exists(folder / "newer.mp4"));
}

// What the board asks of kv_replay for a video: the plain picture (no development counters); the
// size a watcher needs is kv_replay's own. A stand-in kv_replay beside a copy of kv_board writes
// down its arguments.
TEST_F(BoardTest, AVideoIsAskedForThePlainPicture) {
    if (!Env("KV_BOARD_PG_URL").empty()) GTEST_SKIP() << "the videos are kept per machine";
    const fs::path bin = work_ / "fake-bin";
    fs::create_directories(bin);
    fs::copy_file(Env("KV_BOARD"), bin / "kv_board", fs::copy_options::overwrite_existing);
    WriteFile(bin / "kv_replay",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
              "while [ $# -gt 0 ]; do [ \"$1\" = --video ] && out=$2; shift; done\n"
              "printf '....ftypstand-in' > \"$out\"\n");
    fs::permissions(bin / "kv_replay", fs::perms::owner_all);
    const std::string board = Env("KV_BOARD");
    ::setenv("KV_BOARD", (bin / "kv_board").c_str(), 1);
    Server s(FreshDatabase(work_), {"--data", (work_ / "fake-data").string(), "--videos"});
    ::setenv("KV_BOARD", board.c_str(), 1);
    const Reply r = Submit(s, "filmed", ReadFile(corpus_ / "x11_window_stage1.kvr"));
    ASSERT_EQ(r.status, 201) << r.text;
    const std::string video =
        "/api/replays/" + std::to_string(r.body["id"].get<int64_t>()) + "/video";
    ASSERT_EQ(ToReply(s.Client().Post(video.c_str(), "", "text/plain")).status, 202);
    Reply status;
    for (int i = 0; i < 100 && !(status.body.is_object() && status.body["status"] == "ready");
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = Get(s, video + "/status");
    }
    ASSERT_EQ(status.body["status"], "ready") << status.text;
    std::vector<std::string> args;
    std::ifstream in(bin / "args.txt");
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    const auto has = [&](const std::vector<std::string>& run) {
        return std::search(args.begin(), args.end(), run.begin(), run.end()) != args.end();
    };
    EXPECT_TRUE(has({"--no-counters"}));
}

// The time a video may take follows its play's length: a long run is given long enough, a short
// one that takes too long is given up. A stand-in kv_replay takes 2 s for any video.
TEST_F(BoardTest, AVideosTimeFollowsItsPlaysLength) {
    const fs::path bin = work_ / "slow-bin";
    fs::create_directories(bin);
    WriteFile(bin / "kv_replay", "#!/bin/sh\nsleep 2\n"
                                 "while [ $# -gt 0 ]; do [ \"$1\" = --video ] && out=$2; shift; "
                                 "done\nprintf '....ftypstand-in' > \"$out\"\n");
    fs::permissions(bin / "kv_replay", fs::perms::owner_all);
    board::VideoLimits limits;
    limits.timeFactor = 1.0;
    limits.minimumSeconds = 1;
    board::VideoMaker videos((bin / "kv_replay").string(), (work_ / "slow-videos").string(),
                             limits);
    // A play of 1 s may take 1 s; one of 20 s, 20 s.
    const std::string shortSha(64, 'a'), longSha(64, 'b');
    ASSERT_EQ(videos.Request(shortSha, "replay_w.kvr", "x", 1.0),
              board::VideoMaker::State::kQueued);
    ASSERT_EQ(videos.Request(longSha, "replay_w.kvr", "x", 20.0),
              board::VideoMaker::State::kQueued);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (videos.Of(longSha).state != board::VideoMaker::State::kReady &&
           videos.Of(longSha).state != board::VideoMaker::State::kFailed &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(videos.Of(longSha).state, board::VideoMaker::State::kReady)
        << videos.Of(longSha).message;
    const board::VideoMaker::Status given = videos.Of(shortSha);
    EXPECT_EQ(given.state, board::VideoMaker::State::kFailed);
    EXPECT_NE(given.message.find("longer than 1 s"), std::string::npos) << given.message;
}

TEST_F(BoardTest, ADatabaseOfANewerSchemaIsRefusedAtTheStart) {
    const std::string db = FreshDatabase(work_);
    { Server s(db); }
    auto c =
        db.rfind("sqlite:", 0) == 0 ? board::OpenSqlite(db.substr(7)) : board::OpenPostgres(db);
    c->Exec("UPDATE board_schema SET version = 99");
    const std::string command = "timeout " + std::to_string(kStartSeconds) + " " + Env("KV_BOARD") +
                                " serve --listen 127.0.0.1:0 --db '" + db + "' 2>&1";
    std::FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    const int status = ::pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("schema version 99"), std::string::npos) << out;
}

// A replay's video is made on request by kv_replay, served as a real MP4 and kept; a board without
// --videos has none of its routes.
TEST_F(BoardTest, AVideoIsMadeOnRequestServedAndKeptOnlyWithVideos) {
    if (!Env("KV_BOARD_PG_URL").empty()) GTEST_SKIP() << "the videos are kept per machine";
    const std::string db = FreshDatabase(work_);
    const fs::path data = work_ / "video-data";
    const std::string bytes = ReadFile(corpus_ / "x11_window_stage1.kvr");
    int64_t id = 0;
    std::string sha;
    const auto post = [](const Server& s, const std::string& path, const std::string& accept) {
        return ToReply(s.Client().Post(path.c_str(), {{"Accept", accept}}, "", "text/plain"));
    };
    {
        Server plain(db, {"--data", data.string()});
        const Reply r = Submit(plain, "filmed", bytes);
        ASSERT_EQ(r.status, 201) << r.text;
        id = r.body["id"].get<int64_t>();
        sha = r.body["sha256"].get<std::string>();
        const std::string video = "/api/replays/" + std::to_string(id) + "/video";
        EXPECT_EQ(post(plain, video, "application/json").status, 404);
        EXPECT_EQ(Get(plain, video).status, 404);
        EXPECT_EQ(Get(plain, video + "/status").status, 404);
        const Reply page = Get(plain, "/replays/" + std::to_string(id));
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(page.text.find("/video"), std::string::npos);
    }
    Server s(db, {"--data", data.string(), "--videos"});
    const std::string video = "/api/replays/" + std::to_string(id) + "/video";
    EXPECT_EQ(Get(s, video).status, 404) << "served before it was made";
    EXPECT_EQ(post(s, "/api/replays/999999/video", "application/json").status, 404);
    const Reply before = Get(s, "/replays/" + std::to_string(id));
    EXPECT_NE(before.text.find("action=\"" + video + "\""), std::string::npos) << before.text;
    EXPECT_NE(before.text.find("Make a video"), std::string::npos);
    EXPECT_EQ(before.text.find("<video"), std::string::npos);

    const Reply asked = post(s, video, "application/json");
    ASSERT_EQ(asked.status, 202) << asked.text;
    const std::string statusUrl = asked.body["status_url"].get<std::string>();
    // A browser's form goes back to the page.
    const Reply form = post(s, video, "text/html");
    EXPECT_EQ(form.status, 303);
    Reply status;
    // The plain picture at the size a watcher needs takes a few times longer than the fastest.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        status = Get(s, statusUrl);
        ASSERT_EQ(status.status, 200) << status.text;
        ASSERT_NE(status.body["status"], "failed") << status.text;
    } while (status.body["status"] != "ready" && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(status.body["status"], "ready") << "no video within 240 s";

    const Reply got = Get(s, status.body["video_url"].get<std::string>());
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.headers.find("Content-Type")->second, "video/mp4");
    ASSERT_GT(got.text.size(), 4096u);
    EXPECT_EQ(got.text.substr(4, 4), "ftyp") << "not an MP4";
    // ffprobe, where it is present, finds a video stream of the game's picture in it.
    const fs::path copy = work_ / "video.mp4";
    WriteFile(copy, got.text);
    if (std::system("command -v ffprobe >/dev/null") == 0) {
        std::FILE* p = ::popen(("ffprobe -v error -select_streams v:0 -show_entries "
                                "stream=codec_type,width,height -of csv=p=0 '" +
                                copy.string() + "'")
                                   .c_str(),
                               "r");
        char line[256] = {};
        const bool read = p && std::fgets(line, sizeof line, p);
        if (p) ::pclose(p);
        ASSERT_TRUE(read);
        EXPECT_EQ(std::string(line).substr(0, 5), "video") << line;
    }
    // Kept by the file's hash: asking again is answered at once, and the page plays it.
    EXPECT_TRUE(fs::exists(data / "videos" / (sha + ".mp4")));
    EXPECT_EQ(post(s, video, "application/json").status, 200);
    const Reply after = Get(s, "/replays/" + std::to_string(id));
    EXPECT_NE(after.text.find("<video"), std::string::npos);
    EXPECT_EQ(after.text.find("Make a video"), std::string::npos);
}

} // namespace
