// What a community needs of the board, over real loopback sockets on SQLite or (KV_BOARD_PG_URL)
// PostgreSQL: names that belong to their players (keys, look-alike names, names from before
// keys), copies of plays refused by what the game did, and a host who moderates with
// kv_board admin while the board runs.
#include "kv_board/database.h"
#include "kv_board/replay_blob.h"
#include "kv_board/tests/board_process.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path Work() {
    static const fs::path work = [] {
        const fs::path w =
            fs::temp_directory_path() / ("kv_board_community." + std::to_string(::getpid()));
        fs::create_directories(w);
        return w;
    }();
    return work;
}

std::string Golden(const std::string& name) {
    return ReadFile(fs::path(Env("KV_REPLAYS")) / name);
}

std::string FreshDatabase() {
    static int made = 0;
    const std::string pg = Env("KV_BOARD_PG_URL");
    if (pg.empty())
        return "sqlite:" + (Work() / ("community" + std::to_string(++made) + ".sqlite3")).string();
    const std::string name =
        "community_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    board::OpenPostgres(pg)->Exec("CREATE DATABASE " + name);
    const size_t at = pg.find("/board?");
    return pg.substr(0, at) + "/" + name + pg.substr(at + 6);
}

std::unique_ptr<board::DbConnection> Open(const std::string& db) {
    return db.rfind("sqlite:", 0) == 0 ? board::OpenSqlite(db.substr(7)) : board::OpenPostgres(db);
}

// A kv_board serve on a free loopback port, stopped with the test.
class Board {
  public:
    Board(const std::string& db, std::vector<std::string> extra = {}) : db_(db) {
        std::vector<std::string> args = {"--db", db, "--workers", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto started = board_test::StartBoard(Env("KV_BOARD"), args);
        pid_ = started.pid;
        port_ = started.port;
    }
    ~Board() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
    }
    bool Up() const { return port_ > 0; }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(60, 0);
        return c;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& Db() const { return db_; }

  private:
    std::string db_;
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Reply {
    int status = 0;
    json body;
    std::string text;
    httplib::Headers headers;
};

Reply ToReply(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.text = r->body;
    out.headers = r->headers;
    out.body = json::parse(r->body, nullptr, false);
    return out;
}

Reply Post(const Board& b, const std::string& name, const std::string& file,
           const std::string& key = "", const std::string& fileName = "replay_w.kvr") {
    httplib::MultipartFormDataItems items = {
        {"name", name, "", ""}, {"replay", file, fileName, "application/octet-stream"}};
    if (!key.empty()) items.push_back({"key", key, "", ""});
    return ToReply(b.Client().Post("/api/replays", {{"Accept", "application/json"}}, items));
}

Reply Get(const Board& b, const std::string& path) {
    return ToReply(b.Client().Get(path.c_str()));
}

// Runs a command; its standard output, and its exit status in `status`.
std::string Shell(const std::string& command, int& status) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while (p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    const int raw = p ? ::pclose(p) : -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string Admin(const Board& b, const std::string& args, int* status = nullptr) {
    int s = 0;
    std::string out =
        Shell(Env("KV_BOARD") + " admin " + args + " --by tester --db '" + b.Db() + "' 2>&1", s);
    if (status) *status = s;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The input byte of frame f of stage `stage` in a replay file.
size_t At(int stage, int frame) {
    return 18 + static_cast<size_t>(stage - 1) * 65536 + static_cast<size_t>(frame);
}

// Another play of `bytes` with the same score: one control more on one of its last frames
// (after the last scoring moment). `stage` and `frames` are its last stage's.
std::string Twin(std::string bytes, int stage, int frames, int n) {
    bytes[At(stage, frames - 1 - n / 4)] ^= static_cast<char>(1 << (n % 4));
    return bytes;
}

class CommunityTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
    static void TearDownTestSuite() { fs::remove_all(Work()); }
    void SetUp() override {
        ASSERT_FALSE(Golden("practice1_easy.kvr").empty())
            << "the golden replays are missing: set KV_REPLAYS to tests/replays";
    }
};

// Names and keys, one case a row: who may post under a name, and what the board keeps.
TEST_F(CommunityTest, ANameBelongsToTheKeyItsFirstEntryGave) {
    Board b(FreshDatabase(), {"--near-copy-percent", "0"});
    ASSERT_TRUE(b.Up());
    const std::string p = Golden("practice1_easy.kvr");
    const Reply first = Post(b, "golden", p);
    ASSERT_EQ(first.status, 201) << first.text;
    const std::string key = first.body.value("player_key", "");
    ASSERT_EQ(key.size(), 44u) << first.text; // "kvk-" and 160 bits in hex
    const int stage = first.body["stages"].back()["stage"];
    const int frames = first.body["stages"].back()["frames"];
    // Distinct plays with the same score for the rows below.
    std::vector<std::string> twins;
    for (int n = 0; twins.size() < 12 && n < 12; ++n)
        twins.push_back(Twin(p, stage, frames, n));
    struct Case {
        const char* what;
        std::string name, key;
        int status;
        const char* says; // in the error, or the name the entry takes
    };
    size_t next = 0;
    const std::vector<Case> cases = {
        {"the name without its key", "golden", "", 403, "player key"},
        {"another case", "GOLDEN", "", 403, "taken"},
        {"full width", "\xef\xbd\x87olden", "", 403, "taken"},
        {"a Cyrillic o", "g\xd0\xbelden", "", 403, "taken"},
        {"a script g (U+0261)", "\xc9\xa1olden", "", 403, "taken"},
        {"a zero-width non-joiner after it", "golden\xe2\x80\x8c", "", 400, "invisible"},
        {"a zero-width joiner inside it",
         "gol\xe2\x80\x8d"
         "den",
         key, 400, "invisible"},
        {"a wrong key", "golden", "kvk-" + std::string(40, '0'), 403, "not the player key"},
        {"its key", "golden", key, 201, "golden"},
        {"its key under another case: the holder's spelling", "GOLDEN", key, 201, "golden"},
        {"a look-alike with its key", "g\xd0\xbelden", key, 201, "golden"},
        {"a new name", "silver", "", 201, "silver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = Post(b, c.name, twins.at(next), c.key);
        EXPECT_EQ(r.status, c.status) << r.text;
        if (r.status == 201) {
            ++next;
            EXPECT_EQ(r.body["name"], c.says);
            EXPECT_EQ(r.body.contains("player_key"), c.name == "silver");
        } else {
            EXPECT_NE(r.body.value("error", "").find(c.says), std::string::npos) << r.text;
        }
    }
    // The page's form under a new name: a page that shows the key once, kept by no cache.
    {
        httplib::MultipartFormDataItems items = {
            {"name", "from a form", "", ""},
            {"replay", twins.at(next), "replay_w.kvr", "application/octet-stream"}};
        const auto form = b.Client().Post("/api/replays", {{"Accept", "text/html"}}, items);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->status, 201);
        EXPECT_EQ(form->get_header_value("Cache-Control"), "no-store");
        EXPECT_NE(form->body.find("id=\"player-key\">kvk-"), std::string::npos) << form->body;
        ++next;
    }
    // The refusal says how to get a lost key back.
    EXPECT_NE(Post(b, "golden", twins.at(next)).body.value("error", "").find("host"),
              std::string::npos);
    // The key is never kept in the clear.
    {
        auto c = Open(b.Db());
        const auto rows = c->Exec("SELECT key_hash FROM names WHERE name = 'golden'");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0]->find(key.substr(4)), std::string::npos);
        EXPECT_EQ(rows[0][0]->rfind("pbkdf2-sha256$", 0), 0u) << *rows[0][0];
    }
    if (b.Db().rfind("sqlite:", 0) == 0) {
        EXPECT_EQ(ReadFile(b.Db().substr(7)).find(key.substr(4)), std::string::npos);
    }
    // A reset key works and the old one does not.
    int status = 0;
    const std::string reset = Admin(b, "reset-key GOLDEN", &status);
    ASSERT_EQ(status, 0) << reset;
    ASSERT_EQ(reset.size(), 44u) << reset;
    EXPECT_EQ(Post(b, "golden", twins.at(next), key).status, 403);
    EXPECT_EQ(Post(b, "golden", twins.at(next), reset).status, 201);
    ++next;
    // A name from before keys: no new entry until the host hands out its key.
    Open(b.Db())->Exec("UPDATE names SET key_hash = NULL WHERE name = 'silver'");
    const Reply old = Post(b, "silver", twins.at(next));
    EXPECT_EQ(old.status, 403);
    EXPECT_NE(old.body.value("error", "").find("before player keys"), std::string::npos)
        << old.text;
    const std::string handed = Admin(b, "reset-key silver", &status);
    EXPECT_EQ(Post(b, "silver", twins.at(next), handed).status, 201);
    ++next;
    // A player deletes an entry of their own with the key; a page says so.
    const std::string id = std::to_string(first.body["id"].get<int64_t>());
    auto c = b.Client();
    const httplib::MultipartFormDataItems wrong = {{"key", handed, "", ""}};
    EXPECT_EQ(c.Post(("/api/replays/" + id + "/delete").c_str(), wrong)->status, 403);
    const httplib::MultipartFormDataItems right = {{"key", reset, "", ""}};
    EXPECT_EQ(c.Post(("/api/replays/" + id + "/delete").c_str(), right)->status, 200);
    const Reply page = Get(b, "/replays/" + id);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.text.find("deleted by its player"), std::string::npos);
    EXPECT_EQ(Get(b, "/api/replays/" + id).status, 410);
    EXPECT_EQ(Get(b, "/api/replays/" + id + "/file").status, 410);
    EXPECT_NE(Get(b, "/api/moderation").text.find("deleted by its player"), std::string::npos);
}

// kv_replay --submit keeps a new name's key in the player's configuration folder, for the player
// alone, and sends it with the next entry.
TEST_F(CommunityTest, KvReplayKeepsTheKeyAndSendsIt) {
    Board b(FreshDatabase());
    ASSERT_TRUE(b.Up());
    const fs::path home = Work() / "home";
    fs::create_directories(home);
    const fs::path a = Work() / "replay_w.kvr", c = Work() / "other" / "replay_w.kvr";
    fs::create_directories(c.parent_path());
    std::ofstream(a, std::ios::binary) << Golden("practice2_normal.kvr");
    std::ofstream(c, std::ios::binary) << Golden("practice3_hard.kvr");
    const std::string submit = "XDG_CONFIG_HOME='" + home.string() + "' " + Env("KV_REPLAY") +
                               " --submit " + b.Url() + " --name kim ";
    int status = 0;
    const std::string first = Shell(submit + "'" + a.string() + "'", status);
    EXPECT_EQ(status, 0) << first;
    const fs::path keys = home / "korvanth" / "board_keys";
    ASSERT_TRUE(fs::exists(keys)) << first;
    struct stat st {};
    ASSERT_EQ(::stat(keys.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(keys).find("\tkim\tkvk-"), std::string::npos);
    EXPECT_EQ(first.find("kvk-"), std::string::npos) << "the key is kept, not printed";
    const std::string second = Shell(submit + "'" + c.string() + "'", status);
    EXPECT_EQ(status, 0) << second;
    // Without the file, the board refuses the name.
    fs::remove(keys);
    std::ofstream(a, std::ios::binary) << Golden("practice4_easy.kvr");
    const std::string third = Shell(submit + "'" + a.string() + "'", status);
    EXPECT_EQ(status, 9) << third;
    EXPECT_NE(third.find("player key"), std::string::npos) << third;
}

// The copies an attack on the board made rank again no more: changes that alter nothing the game
// does, a few frames changed, the file renamed to the other display mode. Independent runs on the
// same seeds stay separate plays.
TEST_F(CommunityTest, CopiesAreKnownByWhatThePlayDid) {
    Board b(FreshDatabase());
    ASSERT_TRUE(b.Up());
    const std::string p = Golden("practice1_easy.kvr");
    const Reply first = Post(b, "golden", p);
    ASSERT_EQ(first.status, 201) << first.text;
    const int64_t id = first.body["id"];
    const int frames = first.body["stages"].back()["frames"];
    std::mt19937 random(54);
    const auto changed = [&](int count) {
        std::string bytes = p;
        std::vector<int> all(static_cast<size_t>(frames));
        for (int f = 0; f < frames; ++f)
            all[static_cast<size_t>(f)] = f;
        std::shuffle(all.begin(), all.end(), random);
        for (int k = 0; k < count; ++k)
            bytes[At(1, all[static_cast<size_t>(k)])] ^= static_cast<char>(1 << (random() % 6));
        return bytes;
    };
    std::vector<std::pair<std::string, std::string>> copies;
    for (int k = 0; k < 6; ++k)
        copies.push_back({"one bit " + std::to_string(k), changed(1)});
    for (int k = 0; k < 3; ++k)
        copies.push_back({"1 % of the frames " + std::to_string(k), changed(frames / 100)});
    std::string renamed = p;
    renamed[At(6, 100)] = 7; // a slot the game never reads: another file
    copies.push_back({"renamed to the full-screen mode", renamed});
    for (const auto& [what, bytes] : copies) {
        SCOPED_TRACE(what);
        const Reply r = Post(b, "thief " + std::to_string(&what - &copies[0].first), bytes, "",
                             what.rfind("renamed", 0) == 0 ? "replay_f-7.kvr" : "replay_w.kvr");
        EXPECT_EQ(r.status, 409) << r.text;
        EXPECT_EQ(r.body.value("copy_of", int64_t{0}), id);
        EXPECT_NE(r.body.value("error", "").find("copy of entry " + std::to_string(id)),
                  std::string::npos);
    }
    // Independent runs on the same seeds (NORMAL stage 2 from seed 688; a run's stage 1 flown
    // again and its stage 2 flown on another way) are plays of their own.
    // The pilot's runs on the same seeds differ in 20 % (a run's stage 1 flown again) to 96 % of
    // their frames; the board refuses up to 5 %.
    int pilot = 0;
    for (const char* file : {"practice2_normal.kvr", "graze_restore_stage2.kvr", "normal_run.kvr",
                             "replay_f_f12_in_stage2.kvr", "normal_run_easy.kvr"}) {
        SCOPED_TRACE(file);
        const Reply r = Post(b, "pilot " + std::to_string(++pilot), Golden(file), "", file);
        EXPECT_EQ(r.status, 201) << r.text;
    }
}

// The host moderates with kv_board admin while two servers run on one database: a hidden first
// place leaves the board, its JSON, the records and the feeds on both within a second; every
// action is in the public log.
TEST_F(CommunityTest, TheHostHidesRenamesAndBansAndTheLogSaysSo) {
    const std::string db = FreshDatabase();
    Board a(db), b(db);
    ASSERT_TRUE(a.Up() && b.Up());
    const Reply ace = Post(a, "ace", Golden("practice2_normal.kvr"));
    ASSERT_EQ(ace.status, 201) << ace.text;
    const Reply bee = Post(a, "bee", Golden("graze_restore_stage2.kvr"));
    ASSERT_EQ(bee.status, 201) << bee.text;
    const std::string aceId = std::to_string(ace.body["id"].get<int64_t>());
    const auto top = [&](const Board& on) {
        return Get(on, "/api/boards/normal/stage2").body["entries"][0];
    };
    // Both servers have rendered the board before the hide.
    EXPECT_EQ(top(b)["name"], "ace");
    EXPECT_EQ(Get(b, "/records").text.find(">bee<"), std::string::npos);
    int status = 0;
    const std::string said = Admin(a, "hide " + aceId + " --reason 'made with a tool'", &status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_EQ(said, "entry " + aceId + " is hidden: made with a tool");
    const auto hidden = std::chrono::steady_clock::now();
    while (top(b)["name"] != "bee" &&
           std::chrono::steady_clock::now() - hidden < std::chrono::milliseconds(1500))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(std::chrono::steady_clock::now() - hidden, std::chrono::milliseconds(1500));
    for (const Board* on : {&a, &b}) {
        EXPECT_EQ(top(*on)["name"], "bee");
        EXPECT_EQ(top(*on)["rank"], 1);
        EXPECT_EQ(Get(*on, "/api/boards/normal/stage2").body["total"], 1);
        const std::string board = Get(*on, "/boards/normal/stage2").text;
        EXPECT_EQ(board.find(">ace<"), std::string::npos);
        EXPECT_NE(board.find(">bee<"), std::string::npos);
        // bee's entry is now the board's first record; ace's none.
        const std::string records = Get(*on, "/records").text;
        EXPECT_NE(records.find(">bee<"), std::string::npos);
        EXPECT_EQ(records.find(">ace<"), std::string::npos);
        for (const char* feed : {"/feeds/records.atom", "/feeds/entries.atom"}) {
            const std::string text = Get(*on, feed).text;
            EXPECT_EQ(text.find("/replays/" + aceId + "\""), std::string::npos) << feed;
        }
        const Reply page = Get(*on, "/replays/" + aceId);
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.text.find("hidden by the host: made with a tool"), std::string::npos);
        EXPECT_EQ(Get(*on, "/api/replays/" + aceId).body["error"],
                  "hidden by the host: made with a tool");
    }
    // Shown again: back at rank 1.
    Admin(a, "show " + aceId, &status);
    ASSERT_EQ(status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(top(b)["name"], "ace");
    EXPECT_EQ(Get(b, "/api/replays/" + aceId).status, 200);
    // Rename, ban a name, reset a key, ban an address.
    Admin(a, "rename bee bea", &status);
    EXPECT_EQ(status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(Get(b, "/api/boards/normal/stage2").body["entries"][1]["name"], "bea");
    EXPECT_EQ(Get(b, "/players/bea").status, 200);
    Admin(a, "ban-name spammer --reason 'abusive name'", &status);
    EXPECT_EQ(status, 0);
    const Reply banned = Post(b, "SPAMMER", Golden("practice3_hard.kvr"));
    EXPECT_EQ(banned.status, 403);
    EXPECT_NE(banned.body.value("error", "").find("abusive name"), std::string::npos);
    Admin(a, "reset-key ace", &status);
    EXPECT_EQ(status, 0);
    Admin(a, "ban-address 127.0.0.1 --for 1m --reason flood", &status);
    EXPECT_EQ(status, 0);
    const Reply barred = Post(b, "newcomer", Golden("practice3_hard.kvr"));
    EXPECT_EQ(barred.status, 403);
    EXPECT_NE(barred.body.value("error", "").find("flood"), std::string::npos);
    // Every action in the log, newest first, on its page and from kv_board admin.
    const json log = Get(b, "/api/moderation").body["actions"];
    std::vector<std::string> actions;
    for (const auto& entry : log) {
        actions.push_back(entry["action"]);
        EXPECT_EQ(entry["by"], "tester");
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"ban address", "reset key", "ban name", "rename",
                                                 "show", "hide"}));
    EXPECT_EQ(log.back()["reason"], "made with a tool");
    EXPECT_NE(Get(b, "/moderation").text.find("made with a tool"), std::string::npos);
    const std::string printed = Admin(a, "log");
    EXPECT_NE(printed.find("hide\tentry " + aceId + " by ace\tmade with a tool"), std::string::npos)
        << printed;
    // Bad commands are told, never a crash.
    for (const std::string& bad :
         {std::string("hide 999999 --reason x"), std::string("hide " + aceId),
          std::string("ban-address 127.0.0.1 --for soon --reason x"), std::string("frobnicate")}) {
        SCOPED_TRACE(bad);
        const std::string said = Admin(a, bad, &status);
        EXPECT_TRUE(status == 1 || status == 2) << said;
        EXPECT_NE(said.find("kv_board admin: "), std::string::npos) << said;
    }
}

// Uploads are capped per name and per address in a window: 429 and when to come back.
TEST_F(CommunityTest, UploadsAreCappedPerNameAndAddress) {
    Board b(FreshDatabase(),
            {"--uploads-per-name", "2", "--uploads-per-address", "3", "--upload-window", "60"});
    ASSERT_TRUE(b.Up());
    const std::string junk(393262, '\0');
    EXPECT_EQ(Post(b, "one", junk).status, 422);
    EXPECT_EQ(Post(b, "one", junk).status, 422);
    const Reply name = Post(b, "ONE", junk);
    EXPECT_EQ(name.status, 429) << name.text;
    const int after = std::stoi(name.headers.find("Retry-After")->second);
    EXPECT_GT(after, 50);
    EXPECT_LE(after, 60);
    EXPECT_EQ(Post(b, "two", junk).status, 422);
    EXPECT_EQ(Post(b, "three", junk).status, 429);
}

// Untars a ustar archive of plain files into a map of path to bytes; empty when it is not one.
std::map<std::string, std::string> Untar(const std::string& tar) {
    std::map<std::string, std::string> files;
    for (size_t at = 0; at + 512 <= tar.size();) {
        const std::string name = tar.substr(at, 100).c_str();
        if (name.empty()) return files;
        const size_t size = std::stoul(tar.substr(at + 124, 12).c_str(), nullptr, 8);
        if (at + 512 + size > tar.size()) return {};
        files[name] = tar.substr(at + 512, size);
        at += 512 + (size + 511) / 512 * 512;
    }
    return {};
}

std::string Sha256(const std::string& bytes) {
    return board::Sha256Hex(bytes);
}

// A board's data outlives its host: an export taken while uploads go on is whole, and imported
// into an empty board it gives the same boards, ranks, dates and replay files. The hidden entry
// stays behind.
TEST_F(CommunityTest, AnExportImportedElsewhereGivesTheSameBoards) {
    Board a(FreshDatabase(), {"--near-copy-percent", "0"});
    ASSERT_TRUE(a.Up());
    const std::string p1 = Golden("practice1_easy.kvr"), p2 = Golden("practice2_normal.kvr");
    std::vector<std::string> files;
    for (int n = 0; n < 12; ++n)
        files.push_back(Twin(p1, 1, 4545, n));
    for (int n = 0; n < 12; ++n)
        files.push_back(Twin(p2, 2, 6157, n));
    for (int from = 296; from <= 300; ++from) {
        std::string weak = p2;
        std::fill(weak.begin() + static_cast<long>(At(2, from)), weak.begin() + 18 + 2 * 65536,
                  '\0');
        files.push_back(weak);
    }
    // Nine players, most with several entries on a board (only their best stands).
    std::vector<int64_t> ids;
    std::map<std::string, std::string> keys;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = "p" + std::to_string(i % 9);
        const Reply r = Post(a, name, files[i], keys[name]);
        ASSERT_EQ(r.status, 201) << r.text;
        if (r.body.contains("player_key")) keys[name] = r.body["player_key"];
        ids.push_back(r.body["id"]);
    }
    int status = 0;
    Admin(a, "hide " + std::to_string(ids[1]) + " --reason cheat", &status);
    ASSERT_EQ(status, 0);
    // An export over HTTP while uploads go on: every entry in it whole.
    std::atomic<bool> done{false};
    std::thread uploads([&] {
        for (int n = 12; n < 40 && !done; ++n)
            Post(a, "late" + std::to_string(n), Twin(p1, 1, 4545, n));
    });
    const auto tar = a.Client().Get("/api/export");
    done = true;
    uploads.join();
    ASSERT_TRUE(tar);
    EXPECT_EQ(tar->status, 200);
    const auto archive = Untar(tar->body);
    ASSERT_TRUE(archive.count("SHA256SUMS") && archive.count("entries.jsonl"));
    std::istringstream sums(archive.at("SHA256SUMS"));
    size_t summed = 0;
    for (std::string line; std::getline(sums, line); ++summed) {
        ASSERT_TRUE(archive.count(line.substr(66))) << line;
        EXPECT_EQ(Sha256(archive.at(line.substr(66))), line.substr(0, 64)) << line;
    }
    EXPECT_EQ(summed, archive.size() - 1);
    std::istringstream lines(archive.at("entries.jsonl"));
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const json e = json::parse(line);
        EXPECT_EQ(Sha256(archive.at(e["file"])), e["sha256"]);
        EXPECT_NE(e["id"], ids[1]);
    }
    EXPECT_EQ(json::parse(archive.at("manifest.json"))["entries"], count);
    // The folder export, imported into an empty board.
    const fs::path folder = Work() / ("export" + std::to_string(::getpid()));
    fs::remove_all(folder);
    std::string said = Shell(
        Env("KV_BOARD") + " export --db '" + a.Db() + "' '" + folder.string() + "' 2>&1", status);
    ASSERT_EQ(status, 0) << said;
    const std::string copy = FreshDatabase();
    said = Shell(Env("KV_BOARD") + " import --workers 2 --db '" + copy + "' '" + folder.string() +
                     "' 2>&1",
                 status);
    ASSERT_EQ(status, 0) << said;
    Board b(copy);
    ASSERT_TRUE(b.Up());
    for (const char* board : {"/api/boards/easy/stage1?limit=200", "/api/boards/normal/stage2"}) {
        SCOPED_TRACE(board);
        const json was = Get(a, board).body["entries"], is = Get(b, board).body["entries"];
        ASSERT_EQ(was.size(), is.size());
        for (size_t i = 0; i < was.size(); ++i) {
            for (const char* field : {"name", "rank", "final_score", "submitted_at", "sha256"})
                EXPECT_EQ(was[i][field], is[i][field]) << field << " of row " << i;
            EXPECT_EQ(Get(a, was[i]["file_url"]).text, Get(b, is[i]["file_url"]).text);
        }
    }
    EXPECT_EQ(Get(b, "/api/health").body["entries"],
              json::parse(ReadFile(folder / "manifest.json"))["entries"]);
    // The board's own facts: its entries and players, its version, the rule, the export.
    const std::string about = Get(b, "/about").text;
    EXPECT_NE(
        about.find("<dd id=\"entries\">" + Get(b, "/api/health").body["entries"].dump() + "</dd>"),
        std::string::npos)
        << about;
    EXPECT_NE(about.find("<dd id=\"players\">"), std::string::npos);
    EXPECT_NE(about.find("kv_board "), std::string::npos);
    EXPECT_NE(about.find("equal scores share a rank"), std::string::npos);
    EXPECT_NE(about.find("href=\"/api/export\""), std::string::npos);
    EXPECT_GE(Get(b, "/api/health").body["entries"], files.size() - 1);
    // A damaged export is refused before anything is added.
    std::ofstream(folder / "replays" /
                      fs::directory_iterator(folder / "replays")->path().filename(),
                  std::ios::binary | std::ios::app)
        << "x";
    said = Shell(Env("KV_BOARD") + " import --db '" + FreshDatabase() + "' '" + folder.string() +
                     "' 2>&1",
                 status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("checksum differs"), std::string::npos) << said;
    fs::remove_all(folder);
}

// The host's pages: off by default; behind the host key when on, and never acting on a request
// another site makes the host's browser send.
TEST_F(CommunityTest, TheHostPagesAreOffByDefaultAndRefuseOtherSites) {
    const std::string db = FreshDatabase();
    {
        Board off(db);
        ASSERT_TRUE(off.Up());
        EXPECT_EQ(Get(off, "/host").status, 404);
    }
    const fs::path keyFile = Work() / "host.key";
    std::ofstream(keyFile) << "a host key of some length\n";
    fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
    Board b(db, {"--host-key-file", keyFile.string()});
    ASSERT_TRUE(b.Up());
    const Reply entry = Post(b, "ace", Golden("practice2_normal.kvr"));
    ASSERT_EQ(entry.status, 201);
    const std::string id = std::to_string(entry.body["id"].get<int64_t>());
    auto c = b.Client();
    const auto login = [&](const std::string& key, const httplib::Headers& headers) {
        return c.Post("/host/login", headers,
                      httplib::MultipartFormDataItems{{"host_key", key, "", ""}});
    };
    EXPECT_EQ(login("not the key at all", {})->status, 403);
    EXPECT_EQ(login("a host key of some length", {{"Origin", "http://evil.example"}})->status, 403);
    const auto in = login("a host key of some length", {});
    ASSERT_EQ(in->status, 303);
    const std::string cookie = in->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    const std::string session = cookie.substr(0, cookie.find(';'));
    const auto page = c.Get("/host", {{"Cookie", session}});
    const size_t at = page->body.find("name=\"token\" value=\"");
    ASSERT_NE(at, std::string::npos) << page->body;
    const std::string token = page->body.substr(at + 20, 64);
    const auto hide = [&](const httplib::Headers& headers, const std::string& form) {
        return c
            .Post("/host/action", headers,
                  httplib::MultipartFormDataItems{{"token", form, "", ""},
                                                  {"action", "hide", "", ""},
                                                  {"id", id, "", ""},
                                                  {"reason", "from the web", "", ""}})
            ->status;
    };
    // Without the session, without the page's token, or from another site: refused.
    EXPECT_EQ(hide({}, token), 403);
    EXPECT_EQ(hide({{"Cookie", session}}, "0"), 403);
    EXPECT_EQ(hide({{"Cookie", session}, {"Origin", "http://evil.example"}}, token), 403);
    EXPECT_EQ(hide({{"Cookie", session}, {"Referer", "http://evil.example/x"}}, token), 403);
    EXPECT_EQ(Get(b, "/api/replays/" + id).status, 200);
    EXPECT_EQ(hide({{"Cookie", session}, {"Origin", b.Url()}}, token), 200);
    EXPECT_EQ(Get(b, "/api/replays/" + id).body["error"], "hidden by the host: from the web");
    EXPECT_NE(Get(b, "/moderation").text.find("host (web)"), std::string::npos);
}

} // namespace
