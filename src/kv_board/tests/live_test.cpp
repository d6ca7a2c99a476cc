// Live flights over real loopback sockets, on SQLite or, with KV_BOARD_PG_URL set (see
// with_postgresql.sh), on PostgreSQL: kv_replay --fly-live flies a golden replay to kv_board, run
// at ten times the game's pace so that a flight takes seconds. The flight ends as the same entry
// as its upload and is marked flown live; sent too fast, too slow, twice or out of order it is
// not; a board killed in mid-flight resumes it with every acknowledged frame; a second board on
// the same database relays it to its own watchers.
#include "kv_board/database.h"
#include "kv_board/live_flight.h"
#include "kv_board/tests/board_process.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The board holds flights to ten times the game's pace; the allowances are the pace's share of
// what a board holds a flight to by default, and wide enough for a loaded machine.
const std::vector<std::string> kFastBoard = {
    "--live-pace",         "10",   "--live-early-ms",    "300",
    "--live-allowance-ms", "1500", "--live-progress-ms", "200"};
constexpr const char* kShort = "x11_window_practice2_hard.kvr"; // 2,015 frames: 5 s at 10×

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Replay(const char* name) {
    return Env("KV_REPLAYS") + "/" + name;
}

// The SQLite files the tests made, removed when they end.
struct Made : testing::Environment {
    std::vector<fs::path> files;
    void TearDown() override {
        std::error_code ec;
        for (const fs::path& f : files)
            for (const char* end : {"", "-wal", "-shm"})
                fs::remove(f.string() + end, ec);
    }
};
Made& made = *static_cast<Made*>(testing::AddGlobalTestEnvironment(new Made));

std::string FreshDatabase() {
    const std::string pg = Env("KV_BOARD_PG_URL");
    if (pg.empty()) {
        made.files.push_back(fs::temp_directory_path() /
                             ("kv_live_test." + std::to_string(::getpid()) + "." +
                              std::to_string(made.files.size() + 1) + ".sqlite3"));
        return "sqlite:" + made.files.back().string();
    }
    static int databases = 0;
    const std::string name =
        "live_test_" + std::to_string(::getpid()) + "_" + std::to_string(++databases);
    board::OpenPostgres(pg)->Exec("CREATE DATABASE " + name);
    const size_t at = pg.find("/board?");
    return pg.substr(0, at) + "/" + name + pg.substr(at + 6);
}

// A kv_board of its own, killed with the test at the latest.
class Board {
  public:
    Board(std::string db, std::vector<std::string> extra, int port = 0)
        : db_(std::move(db)), extra_(std::move(extra)) {
        Start(port);
    }
    ~Board() {
        Stop(SIGTERM);
        std::error_code ec;
        fs::remove(log_, ec);
    }
    void Start(int port) {
        if (!log_.empty()) {
            std::error_code ec;
            fs::remove(log_, ec);
        }
        log_ = fs::temp_directory_path() / ("kv_live_test." + std::to_string(::getpid()) + "." +
                                            std::to_string(++started_) + ".log");
        std::vector<std::string> args = {"--db", db_, "--workers", "2"};
        args.insert(args.end(), extra_.begin(), extra_.end());
        const auto started = board_test::StartBoard(Env("KV_BOARD"), args, port, 60, log_.string());
        pid_ = started.pid;
        ASSERT_GT(started.port, 0) << "kv_board did not start: " << started.line;
        port_ = started.port;
    }
    void Stop(int sig) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Port() const { return port_; }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(30, 0);
        return c;
    }
    json Get(const std::string& path) const {
        auto r = Client().Get(path.c_str());
        return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
    }

  private:
    static inline int started_ = 0;
    std::string db_;
    std::vector<std::string> extra_;
    fs::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Runs a command and returns its standard output.
std::string Output(const std::string& command) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    ::pclose(p);
    return out;
}

json Fly(const Board& b, const std::string& name, double pace, const std::string& fault = "",
         const char* file = kShort) {
    const std::string out =
        Output(Env("KV_REPLAY") + " --json --fly-live " + b.Url() + " --name " + name + " --pace " +
               std::to_string(pace) + (fault.empty() ? "" : " --fault " + fault) + " '" +
               Replay(file) + "' 2>/dev/null");
    return json::parse(out, nullptr, false);
}

// What kv_replay finds in the file by itself: its stages, each with frames, score and hash.
json Checked(const char* file = kShort) {
    return json::parse(Output(Env("KV_REPLAY") + " --json '" + Replay(file) + "'"), nullptr, false);
}

TEST(Live, AGoldenReplayFlownLiveIsItsUploadsEntryAndMarkedLive) {
    Board b(FreshDatabase(), kFastBoard);
    const json golden = Checked();
    ASSERT_TRUE(golden.is_object());
    std::thread watch;
    json seen; // the flight as the list showed it in the air, with its stage and score
    watch = std::thread([&] {
        for (int i = 0; i < 200 && seen.is_null(); ++i) {
            const json list = b.Get("/api/live");
            if (list.is_object())
                for (const json& f : list["flights"])
                    if (f["scored_frames"].get<int64_t>() > 0) seen = f;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const json entry = Fly(b, "ace", 1 * 10);
    watch.join();
    ASSERT_TRUE(entry.is_object());
    EXPECT_EQ(entry["exit_status"], 0) << entry.dump();
    EXPECT_EQ(entry["stages"], golden["stages"]);
    EXPECT_EQ(entry["final_score"], golden["final_score"]);
    EXPECT_EQ(entry["flown_live"], true) << entry.dump();
    EXPECT_EQ(entry["category"], "hard/stage2");
    // The list's stage and score are the game's at the frame they name.
    ASSERT_TRUE(seen.is_object()) << "the flight never showed a stage and score";
    EXPECT_EQ(seen["name"], "ace");
    EXPECT_EQ(seen["stage"], 2);
    const json at = json::parse(Output(Env("KV_REPLAY") + " --json --at 2:" +
                                       std::to_string(seen["scored_frames"].get<int>() - 1) + " '" +
                                       Replay(kShort) + "'"),
                                nullptr, false);
    EXPECT_EQ(seen["score"], at["at"][0]["score"]) << seen.dump() << at.dump();
    // The entry says so, and the same file uploaded is a copy of it.
    const json kept = b.Get("/api/replays/" + std::to_string(entry["id"].get<int64_t>()));
    EXPECT_EQ(kept["flown_live"], true);
    EXPECT_EQ(kept["live"]["pauses"], 0);
    std::ifstream in(Replay(kShort), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto up = b.Client().Post("/api/replays",
                              httplib::MultipartFormDataItems{
                                  {"name", "ace", "", ""},
                                  {"replay", bytes, "replay_w.kvr", "application/octet-stream"}});
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 409);
    EXPECT_EQ(json::parse(up->body)["copy_of"], entry["id"]);
    // The flight has left the air, and its page links the entry.
    EXPECT_TRUE(b.Get("/api/live")["flights"].empty());
    auto page = b.Client().Get(("/live/" + std::to_string(entry["flight"].get<int64_t>())).c_str());
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("/replays/" + std::to_string(entry["id"].get<int64_t>())),
              std::string::npos);
}

TEST(Live, AFlightSentOffThePaceTwiceOrOutOfOrderIsRankedButNotLive) {
    struct Case {
        const char* what;
        double pace; // times the game's
        const char* fault;
        const char* reason; // part of the board's reason
    } cases[] = {
        {"at 2x", 2, "", "before the pace allows"},
        {"at half", 0.5, "", "to arrive"},
        {"a frame twice", 1, "twice", "sent twice"},
        {"out of order", 1, "order", "out of order"},
    };
    // A board each, so that every row is ranked (the same play twice is a copy), all at once.
    std::vector<std::unique_ptr<Board>> boards;
    for (size_t i = 0; i < std::size(cases); ++i)
        boards.push_back(std::make_unique<Board>(FreshDatabase(), kFastBoard));
    std::vector<json> answers(std::size(cases));
    std::vector<std::thread> flights;
    for (size_t i = 0; i < std::size(cases); ++i)
        flights.emplace_back([&, i] {
            answers[i] =
                Fly(*boards[i], "row" + std::to_string(i), cases[i].pace * 10, cases[i].fault);
        });
    for (auto& t : flights)
        t.join();
    const json golden = Checked();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const json& a = answers[i];
        ASSERT_TRUE(a.is_object());
        EXPECT_EQ(a["exit_status"], 0) << a.dump();
        EXPECT_EQ(a["stages"], golden["stages"]);
        EXPECT_EQ(a["flown_live"], false);
        EXPECT_NE(a["live"].value("reason", std::string()).find(cases[i].reason), std::string::npos)
            << a.dump();
    }
}

TEST(Live, ABoardKilledInMidFlightResumesItWithEveryAcknowledgedFrame) {
    const std::string db = FreshDatabase();
    auto b = std::make_unique<Board>(db, kFastBoard);
    const int port = b->Port();
    json answer;
    std::thread flier([&] { answer = Fly(*b, "phoenix", 10); });
    int64_t id = 0, acknowledged = 0;
    for (int i = 0; i < 200 && acknowledged < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const json list = b->Get("/api/live");
        if (list.is_object() && !list["flights"].empty()) {
            id = list["flights"][0]["id"].get<int64_t>();
            acknowledged = list["flights"][0]["frames"].get<int64_t>();
        }
    }
    ASSERT_GE(acknowledged, 400) << "the flight did not start";
    b->Stop(SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    b->Start(port);
    const json after = b->Get("/api/live/" + std::to_string(id));
    ASSERT_TRUE(after.is_object());
    EXPECT_GE(after["frames"].get<int64_t>(), acknowledged);
    EXPECT_EQ(after["state"], "flying");
    flier.join();
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer["exit_status"], 0) << answer.dump();
    EXPECT_EQ(answer["stages"], Checked()["stages"]);
    // It lost time, not frames: the flier went on from the board's last frame, so nothing was
    // sent twice or out of order (a second of outage is within the allowance the board is given).
    const std::string reason = answer["live"].value("reason", std::string());
    EXPECT_EQ(reason.find("twice"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("order"), std::string::npos) << reason;
}

TEST(Live, ASecondBoardOnTheDatabaseRelaysTheFlightToItsWatchers) {
    const std::string db = FreshDatabase();
    Board one(db, kFastBoard), two(db, kFastBoard);
    json answer;
    std::thread flier([&] { answer = Fly(one, "relay", 10); });
    // A watcher of the second board reads the stream post by post as it comes, to its end.
    std::string stream;
    int64_t from = 0, id = 0;
    int fresh = 0; // reads that brought frames
    bool ended = false, sawTheList = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        if (!sawTheList) {
            const json list = two.Get("/api/live");
            sawTheList = list.is_object() && !list["flights"].empty();
            if (sawTheList) id = list["flights"][0]["id"].get<int64_t>();
            if (!sawTheList) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
        }
        auto r = two.Client().Get(("/api/live/" + std::to_string(id) +
                                   "/frames?from=" + std::to_string(from) + "&watcher=t")
                                      .c_str());
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(std::stoll(r->get_header_value("X-Live-From")), from);
        stream += r->body;
        fresh += !r->body.empty();
        from = std::stoll(r->get_header_value("X-Live-To"));
        ended = r->get_header_value("X-Live-Ended") == "1";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    flier.join();
    ASSERT_TRUE(sawTheList);
    EXPECT_TRUE(ended);
    // The second board hears of the posts as they come (PostgreSQL's notices, or its reads of
    // SQLite), not a few times a flight: a post every 250 ms for 5 s.
    EXPECT_GE(fresh, 8);
    // The relayed stream makes the very replay the board ranked.
    const json golden = Checked();
    EXPECT_EQ(board::live::ReadChunk(stream).frames, golden["stages"][0]["frames"].get<int>());
    std::string error;
    const auto file = board::live::ReplayOf({false, 2, 2}, stream, error);
    ASSERT_TRUE(file) << error;
    auto kept = one.Client().Get(
        ("/api/replays/" + std::to_string(answer["id"].get<int64_t>()) + "/file").c_str());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body, *file);
}

TEST(Live, TheBoardBoundsFlightsPostsAndWatchers) {
    Board b(FreshDatabase(), {"--live-flights", "2", "--live-watchers", "2"});
    auto c = b.Client();
    const auto create = [&](const std::string& name) {
        return c.Post("/api/live",
                      json{{"name", name}, {"difficulty", "HARD"}, {"practice_stage", 2}}.dump(),
                      "application/json");
    };
    auto first = create("cap");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 201) << first->body;
    const json flight = json::parse(first->body);
    const std::string base = "/api/live/" + std::to_string(flight["id"].get<int64_t>());
    const httplib::Headers auth = {
        {"Authorization", "Bearer " + flight["token"].get<std::string>()}};
    // One flight under a name; two from an address.
    EXPECT_EQ(create("cap")->status, 429);
    EXPECT_EQ(create("other")->status, 201);
    EXPECT_EQ(create("third")->status, 429);
    EXPECT_EQ(create("")->status, 400);
    for (const char* bad : {R"({"name": "x", "mode": 3, "difficulty": "HARDEST"})",
                            R"({"name": "x", "practice_stage": "2"})", R"({"name": 7})", "[1]"})
        EXPECT_EQ(c.Post("/api/live", bad, "application/json")->status, 400) << bad;
    const std::string stage = std::string("S\x02") + std::string(4, '\0');
    struct Case {
        const char* what;
        std::string from, body;
        bool token;
        int status;
    } cases[] = {
        {"no token", "0", stage + "\x01", false, 403},
        {"a byte no frame nor mark", "0", stage + "\x80", true, 400},
        {"more frames than a post takes", "0", stage + std::string(4001, '\0'), true, 413},
        {"far ahead of the pace", "0", stage + std::string(400, '\0'), true, 429},
        {"the first frames", "0", stage + "\x01\x02", true, 200},
        {"a gap", "5", "\x01", true, 409},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto r = c.Post((base + "/frames?from=" + k.from).c_str(),
                        k.token ? auth : httplib::Headers{}, k.body, "application/octet-stream");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, k.status) << r->body;
    }
    EXPECT_EQ(b.Get(base)["frames"], 2);
    // Two watchers of a flight; a third is turned away while they are there.
    for (const char* w : {"a", "b", "c"}) {
        auto r = c.Get((base + "/frames?from=0&watcher=" + w).c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, std::string(w) == "c" ? 503 : 200) << w;
    }
}

TEST(Live, TheStreamsRulesReadTheBytesAndTheTimes) {
    // Marks and frames, a damaged stream, and the rule's arithmetic at its edges.
    const std::string stage = std::string("S\x02") + std::string("\x07\0\0\0", 4);
    const std::string pause = std::string("P") + std::string("\xe8\x03\0\0", 4); // 1,000 ms
    const auto s = board::live::ReadChunk(stage + "\x01\x02" + pause + "\x03");
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.frames, 3);
    EXPECT_EQ(s.pauses, 1);
    EXPECT_EQ(s.pauseMs, 1000);
    EXPECT_NE(board::live::ReadChunk("\x41").error, "");
    EXPECT_NE(board::live::ReadChunk("S\x02\x01").error, "");
    EXPECT_NE(board::live::ReadChunk(std::string("S\x05") + std::string(4, '\0')).error, "");
    std::string error;
    EXPECT_FALSE(board::live::ReplayOf({false, 1, 0}, "\x01", error)) << "a frame before a stage";
    EXPECT_FALSE(board::live::ReplayOf({false, 1, 0}, stage, error)) << "a run starts at stage 1";
    EXPECT_TRUE(board::live::ReplayOf({false, 1, 2}, stage + "\x01", error)) << error;

    board::live::Pace pace; // 40 frames a second, 1 s early, 5 s late
    const std::string second(40, '\0');
    const auto judge = [&](std::vector<int64_t> arrivals, int32_t flags = 0,
                           const std::string& first = "") {
        std::vector<board::live::Chunk> chunks;
        for (size_t i = 0; i < arrivals.size(); ++i)
            chunks.push_back({static_cast<int64_t>(i) * 40, 40, arrivals[i],
                              (i == 0 ? stage + first : std::string()) + second});
        return board::live::Judge(chunks, 0, flags, pace);
    };
    EXPECT_TRUE(judge({1000, 2000, 3000}).live);
    // The second's last frame (79) is due at 1,975 ms: it may come 1,000 ms before that.
    EXPECT_TRUE(judge({975, 975, 3000}).live);
    EXPECT_FALSE(judge({975, 974, 3000}).live);
    // Three seconds of play may arrive by 3,000 × 1.02 + 5,000 ms.
    EXPECT_TRUE(judge({1000, 2000, 8060}).live);
    EXPECT_FALSE(judge({1000, 2000, 8061}).live);
    // A pause named in the stream moves both: a paused second is owed no frame.
    EXPECT_TRUE(judge({1000, 2000, 9060}, 0, pause).live);
    EXPECT_FALSE(judge({1000, 2000, 3000}, board::live::kTwice).live);
    EXPECT_FALSE(judge({1000, 2000, 3000}, board::live::kTool).live);
}

} // namespace
