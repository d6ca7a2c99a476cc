// kv_replay --submit against a stand-in board on the loopback, a cpp-httplib server: the form as
// that server reads it, and each answer of the board turned into its line and exit status.
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

struct Received {
    std::string name, fileName, contentType, bytes;
    bool onlyTwoFields = false;
};

class SubmitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The player's name chooses the answer, so one stand-in plays every board's mood.
        server_.Post("/board/api/replays", [this](const httplib::Request& req,
                                                  httplib::Response& res) {
            // The handler runs on the server's thread, so the record is pushed under the mutex. It
            // is pushed before the answer goes out, so it is in received_ by the time kv_replay
            // exits.
            Received r;
            r.onlyTwoFields = req.files.size() == 2;
            r.name = req.get_file_value("name").content;
            const auto replay = req.get_file_value("replay");
            r.fileName = replay.filename;
            r.contentType = replay.content_type;
            r.bytes = replay.content;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(r);
            }
            // Each name picks one answer, matched to the expected lines in
            // EachAnswerHasItsLineAndStatus: dup gets a 409 duplicate, damaged a 422 with a play
            // status and big a 413. busy and lost get 503s, broken a 500 that is not JSON, nodb a
            // 502 with Retry-After, and proxy a 502 without it.
            if (r.name == "dup") {
                res.status = 409;
                res.set_content(R"({"id":4,"category":"NORMAL run","final_score":5,"rank":2,)"
                                R"("url":"/replays/4"})",
                                "application/json");
            } else if (r.name == "damaged") {
                res.status = 422;
                res.set_content(R"({"error":"the play did not end","status":5})",
                                "application/json");
            } else if (r.name == "big") {
                res.status = 413;
                res.set_content(R"({"error":"the file is larger than a replay"})",
                                "application/json");
            } else if (r.name == "busy") {
                res.status = 503;
                res.set_header("Retry-After", "7");
                res.set_content(R"({"error":"the queue is full"})", "application/json");
            } else if (r.name == "lost") {
                // The board's own failure (a killed worker): the file is not to blame.
                res.status = 503;
                res.set_header("Retry-After", "1");
                res.set_content(R"({"error":"the board could not verify the replay (the )"
                                R"(verification ran out of memory): send it again"})",
                                "application/json");
            } else if (r.name == "broken") {
                res.status = 500;
                res.set_content("<html>oops</html>", "text/html");
            } else if (r.name == "nodb") {
                // The board's database restarting: it names when to come back.
                res.status = 502;
                res.set_header("Retry-After", "3");
                res.set_content(R"({"error":"the database is unreachable"})", "application/json");
            } else if (r.name == "proxy") {
                // A gateway's own page, with no word of when: not the board's answer.
                res.status = 502;
                res.set_content("<html>bad gateway</html>", "text/html");
            } else {
                // Any other name is accepted with 201, with the category as an object and a
                // relative URL, so the client's joining of both is exercised.
                res.status = 201;
                res.set_content(R"({"id":12,"category":{"difficulty":"normal","board":"run"},)"
                                R"("final_score":1721400,"stages":[],"rank":1,)"
                                R"("url":"/replays/12"})",
                                "application/json");
            }
        });
        // Binding to any port picks a free loopback port; a failed bind gives a port that is not
        // positive and stops the test.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // Bound already: a connection made before the thread listens waits in the backlog.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void TearDown() override {
        // stop makes listen_after_bind return, so the join below does not hang.
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Runs kv_replay with the arguments; returns its exit status and keeps what it printed.
    int Run(const std::string& args) {
        // KV_REPLAY names the program that is run. stderr is folded into stdout, so messages on
        // stderr land in out_ too.
        const std::string command = std::string(KV_REPLAY) + " " + args + " 2>&1";
        FILE* p = ::popen(command.c_str(), "r");
        out_.clear();
        char buffer[512];
        size_t got;
        // Reads until the child closes its output, then pclose waits for it to end; a child killed
        // by a signal gives -1.
        while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out_.append(buffer, got);
        const int raw = ::pclose(p);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // There is no trailing slash: kv_replay appends /api/replays, which gives the route the
    // handler serves.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/board"; }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Received> received_;
    std::string out_;
};

const std::string kCorpus = KV_REPLAYS_DIR;

// Reads the whole file in binary, to compare it byte for byte with what the board received.
std::string ReadAll(const std::string& path) {
    std::string bytes(std::filesystem::file_size(path), '\0');
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

TEST_F(SubmitTest, SendsTheFormAsThePageDoes) {
    const std::string w = kCorpus + "/normal_run.kvr", f = kCorpus + "/replay_f_f12_in_stage2.kvr";
    // The quoted name holds a space and a non-ASCII character, to show that it arrives in the name
    // field unchanged.
    EXPECT_EQ(Run("--submit " + Url() + " --name 'Ace 弾' " + w + " " + f), 0) << out_;
    // Files are sent one after another, so the records follow the order given on the command line.
    ASSERT_EQ(received_.size(), 2u);
    for (const Received& r : received_) {
        EXPECT_TRUE(r.onlyTwoFields);
        EXPECT_EQ(r.name, "Ace 弾");
        EXPECT_EQ(r.contentType, "application/octet-stream");
    }
    // The file's own name goes along (it tells the display mode), with every byte of it.
    EXPECT_EQ(received_[0].fileName, "normal_run.kvr");
    EXPECT_EQ(received_[0].bytes, ReadAll(w));
    EXPECT_EQ(received_[1].fileName, "replay_f_f12_in_stage2.kvr");
    EXPECT_EQ(received_[1].bytes, ReadAll(f));
    // The object category is shown as "normal run", and the relative URL is joined to the
    // address's origin.
    EXPECT_NE(out_.find(w + ": rank 1 on normal run, score 1721400, " + Url().substr(0, 22)),
              std::string::npos)
        << out_;
    // The port is followed directly by /replays/12, so the URL was joined to the origin, not to
    // /board.
    EXPECT_NE(out_.find(":" + std::to_string(port_) + "/replays/12"), std::string::npos) << out_;
}

TEST_F(SubmitTest, EachAnswerHasItsLineAndStatus) {
    const std::string file = kCorpus + "/practice2_normal.kvr";
    const struct {
        const char* name;
        int status;
        const char* line;
    } cases[] = {
        {"dup", 0, "already on the board: rank 2 on NORMAL run, score 5"},
        {"damaged", 5, "refused: the play did not end"},
        {"big", 9, "refused (HTTP 413): the file is larger than a replay"},
        {"busy", 11, "the board is busy, try again in 7 s: the queue is full"},
        {"lost", 11, "the board is busy, try again in 1 s: the board could not verify"},
        {"broken", 11, "the board cannot take it now (HTTP 500): <html>oops</html>"},
        {"nodb", 11, "the board cannot take it now (HTTP 502), try again in 3 s: the database"},
        {"proxy", 10, "error: HTTP 502: <html>bad gateway</html>"},
    };
    // Each case is a separate run with one file and one name, so each exit status belongs to that
    // answer alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run("--submit " + Url() + " --name " + c.name + " " + file), c.status);
        EXPECT_NE(out_.find(file + ": " + c.line), std::string::npos) << out_;
    }
    // Several files: each is sent, and the worst status is the program's.
    EXPECT_EQ(Run("--submit " + Url() + " --name busy " + file + " /nonexistent.kvr"), 11);
    EXPECT_NE(out_.find("/nonexistent.kvr: error: not a readable file"), std::string::npos);
    // JSON: the board's answer with the file and the status added.
    EXPECT_EQ(Run("--json --submit " + Url() + "/ --name ok " + file), 0);
    EXPECT_NE(out_.find("\"rank\":1"), std::string::npos) << out_;
    EXPECT_NE(out_.find("\"exit_status\":0"), std::string::npos) << out_;
}

TEST_F(SubmitTest, BadRequestsNeverReachTheBoard) {
    const std::string file = kCorpus + "/practice2_normal.kvr";
    // Every case but the last fails before any request: an empty name, 17 characters, a tab, the
    // lone byte 0xFF, an ftp address and misused options all exit with 2. The last case is
    // expected to find nothing answering on port 1, and exits with 10.
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"--submit " + Url() + " --name '' " + file, 2, "1 to 16 characters"},
        {"--submit " + Url() + " --name 12345678901234567 " + file, 2, "1 to 16 characters"},
        {"--submit " + Url() + " --name \"$(printf 'a\\tb')\" " + file, 2, "control character"},
        {"--submit " + Url() + " --name \"$(printf '\\377')\" " + file, 2, "not valid UTF-8"},
        {"--submit ftp://127.0.0.1 --name a " + file, 2, "board's address"},
        {"--submit " + Url() + " --name a --practice 2 " + file, 2, "only --name and --json"},
        {"--name a " + file, 2, "--name goes with --submit"},
        {"--submit http://127.0.0.1:1 --name a " + file, 10, "no answer from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_NE(out_.find(c.says), std::string::npos) << out_;
    }
    // Sixteen characters of any script are a name.
    EXPECT_EQ(Run("--submit " + Url() + " --name 一二三四五六七八九十一二三四五六 " + file), 0)
        << out_;
    // Only the sixteen-character name reached the board: its 48 bytes are within the limit, which
    // counts characters rather than bytes.
    EXPECT_EQ(received_.size(), 1u);
}

} // namespace
