/*
 * Sends replay files to a score board over HTTP as a multipart form, turns each answer into one
 * printed line and an exit status, and checks player names before that. SubmitReplays splits the
 * board's address into an origin and a submission path, builds one client for all files, and hands
 * each file to SubmitOne. SubmitOne reads the file, attaches any player key kept for that board
 * and name, posts the form, and maps the HTTP status and JSON body to a status. A player key the
 * board hands back is stored in a per-user key file, so later submissions under that name carry
 * it. Without KV_REPLAY_SUBMIT, the submission functions only report that this build cannot
 * submit.
 */
#include "kv_replay/submit.h"

#include "kv_replay/replay_run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#ifdef KV_REPLAY_SUBMIT
#include <httplib.h>
#include <nlohmann/json.hpp>
#endif

// Walks the name one UTF-8 sequence at a time, judging each length by its lead byte, and counts
// sequences rather than bytes, so the limit of 16 is in characters. For example, "弾" (E5 BC BE)
// has lead 0xE5, whose top four bits are 14, so it is one character of three bytes; a lone 0xFF
// fits no pattern and is refused.
std::string CheckPlayerName(const std::string& name) {
    size_t characters = 0;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4. Any other lead, including a stray continuation byte 10xxxxxx, gives 0.
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        // A sequence cut short by the end of the string is refused before its continuation bytes
        // are read, so the loop below never reads past the end.
        if (length == 0 || i + length > name.size()) return "the name is not valid UTF-8";
        // Every continuation byte must have the form 10xxxxxx.
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(name[i + k]) >> 6) != 2)
                return "the name is not valid UTF-8";
        // Only the lead byte is tested, which covers the ASCII controls 0x00 to 0x1F and DEL; a
        // tab is one of them.
        if (c < 0x20 || c == 0x7f) return "the name holds a control character";
        i += length;
        ++characters;
    }
    // An empty name leaves the loop with zero characters and is refused here.
    if (characters < 1 || characters > 16) return "the name must be 1 to 16 characters";
    return "";
}

// The environment's USER comes first, and the password entry of the real user id is the fallback.
// An empty result means neither gave a name.
std::string DefaultPlayerName() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
    return "";
}

#ifndef KV_REPLAY_SUBMIT

bool SubmitAvailable() {
    return false;
}

int SubmitReplays(const SubmitOptions& o, const std::vector<std::string>&) {
    // With no HTTP client, every submission is a usage error and no file is opened. Under --json
    // it is reported as one JSON line on stdout, otherwise on stderr.
    const char* why = "this kv_replay was built without --submit (it needs cpp-httplib)";
    if (o.json)
        std::fputs(JsonErrorLine("", kReplayUsage, why).c_str(), stdout);
    else
        std::fprintf(stderr, "kv_replay: %s\n", why);
    return kReplayUsage;
}

#else

bool SubmitAvailable() {
    return true;
}

namespace {

// The board's address in two parts: the client connects to the origin and posts to the path. The
// origin also keys the stored player keys and prefixes relative URLs in answers.
struct Target {
    std::string origin; // scheme://host:port
    std::string path;   // of the submission
};

// "http://127.0.0.1:8340", "http://host/board/" or ".../api/replays" all name one board.
bool ParseUrl(const std::string& url, Target& t) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    const std::string kind = url.substr(0, scheme);
    // Any other scheme, such as ftp, is refused, and SubmitReplays reports that as a usage error.
    if (kind != "http" && kind != "https") return false;
    const size_t slash = url.find('/', scheme + 3);
    t.origin = url.substr(0, slash);
    if (t.origin.size() <= scheme + 3) return false;
    std::string path = slash == std::string::npos ? "" : url.substr(slash);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // The suffix is appended only when the path does not already end in it, so an address naming
    // the endpoint itself is kept as it is.
    const std::string api = "/api/replays";
    if (path.size() < api.size() || path.compare(path.size() - api.size(), api.size(), api) != 0)
        path += api;
    t.path = path;
    return true;
}

// The player keys of the names this player took, one line per board and name ("ORIGIN<TAB>NAME
// <TAB>KEY"), in $XDG_CONFIG_HOME/korvanth/board_keys (~/.config/korvanth/board_keys), readable by
// the player alone.
std::filesystem::path KeyFile() {
    // A relative XDG_CONFIG_HOME is ignored, and so is a relative HOME. With neither, an empty
    // path tells callers there is nowhere to keep keys.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder;
    if (config && config[0] == '/')
        folder = config;
    else if (home && home[0] == '/')
        folder = std::filesystem::path(home) / ".config";
    else
        return {};
    return folder / "korvanth" / "board_keys";
}

// A missing or unreadable file yields no entries. Each line is split at its first two tabs; a line
// with fewer than two is skipped, and everything after the second tab, tabs included, is the key.
std::vector<std::array<std::string, 3>> ReadKeys(const std::filesystem::path& file) {
    std::vector<std::array<std::string, 3>> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        out.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return out;
}

// Returns "" when there is no key file location or no entry for this origin and name; the form
// then goes without a key.
std::string KeyOf(const std::string& origin, const std::string& name) {
    const auto file = KeyFile();
    if (file.empty()) return "";
    for (const auto& k : ReadKeys(file))
        if (k[0] == origin && k[1] == name) return k[2];
    return "";
}

// Keeps the key: a new file, owner-only from its creation, renamed over the old one.
std::string KeepKey(const std::string& origin, const std::string& name, const std::string& key) {
    const auto file = KeyFile();
    if (file.empty()) return "no home folder to keep it in";
    std::error_code ec;
    // Creates the folder and its parents when missing; a failure comes back as text rather than an
    // exception.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return file.parent_path().string() + ": " + ec.message();
    auto keys = ReadKeys(file);
    // Any earlier key for the same origin and name is dropped, so the file keeps one line per pair
    // and the newest key wins.
    std::erase_if(keys, [&](const auto& k) { return k[0] == origin && k[1] == name; });
    keys.push_back({origin, name, key});
    std::string text;
    for (const auto& k : keys)
        text += k[0] + "\t" + k[1] + "\t" + k[2] + "\n";
    const std::string temporary = file.string() + ".new";
    // A leftover .new file is truncated. O_CREAT's mode applies only to a file it creates, so the
    // fchmod below also narrows a leftover file to owner-only before the key is written.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return temporary + ": " + std::strerror(errno);
    // The whole text must go in one write and reach the disk before the rename, so the old file is
    // only ever replaced by a complete new one.
    const bool written =
        ::fchmod(fd, 0600) == 0 &&
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    // On any failure the partial .new file is removed, and the old key file stays as it was.
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return file.string() + ": " + std::strerror(errno);
    }
    return "";
}

// Reads one member as text: a missing or null member gives "", a string is taken as it is, and any
// other value gives its JSON form, so a rank of 2 reads "2".
std::string Field(const nlohmann::json& j, const char* key) {
    const auto v = j.find(key);
    if (v == j.end() || v->is_null()) return "";
    return v->is_string() ? v->get<std::string>() : v->dump();
}

// A string category is shown as it is. An object is joined into words with its difficulty first,
// so {"difficulty":"normal","board":"run"} reads "normal run". Any other value is shown as JSON,
// and a missing one as "".
std::string CategoryText(const nlohmann::json& answer) {
    const auto c = answer.find("category");
    if (c == answer.end()) return "";
    if (c->is_string()) return c->get<std::string>();
    if (c->is_object()) {
        // The difficulty first ("NORMAL run"), whatever order the object holds.
        std::string text = c->contains("difficulty") ? Field(*c, "difficulty") : "";
        for (const auto& [key, value] : c->items()) {
            if (key == "difficulty") continue;
            if (!text.empty()) text += ' ';
            text += value.is_string() ? value.get<std::string>() : value.dump();
        }
        return text;
    }
    return c->dump();
}

// The reason the board gave: its JSON "error" (or "message"), else the start of its answer.
std::string Reason(const httplib::Result& r, const nlohmann::json& answer) {
    // The first non-empty of "error" and "message" wins. A body that was not JSON has neither, so
    // its first 200 bytes stand in, put on one line.
    for (const char* key : {"error", "message"})
        if (const std::string s = Field(answer, key); !s.empty()) return s;
    std::string body = r->body.substr(0, 200);
    std::replace(body.begin(), body.end(), '\n', ' ');
    // An empty body still yields a reason: the bare status, such as "HTTP 500".
    return body.empty() ? "HTTP " + std::to_string(r->status) : body;
}

// A replay the board could not play gets kv_replay's own status when the board names it.
int PlayStatus(const nlohmann::json& answer) {
    // Only an integer within kv_replay's own play statuses is passed through, so the board's 422
    // with status 5 makes the program exit with 5. Anything else, or no status at all, counts as
    // damaged.
    const auto s = answer.find("status");
    if (s != answer.end() && s->is_number_integer()) {
        const int v = s->get<int>();
        if (v >= kReplayUnreadable && v <= kReplayPlayError) return v;
    }
    return kReplayDamaged;
}

int SubmitOne(httplib::Client& client, const Target& t, const SubmitOptions& o,
              const std::string& file) {
    // Prints the file's one line and returns its status, so each branch below ends in a single
    // call. Under --json the board's answer object, if any, is printed with the file and exit
    // status added, and an "error" is filled in only on failure when the board gave none. Output
    // is flushed per file, so each line appears as its submission ends.
    auto Say = [&](int status, const std::string& line, const nlohmann::json* answer) {
        if (o.json) {
            nlohmann::json j = answer && answer->is_object() ? *answer : nlohmann::json::object();
            j["file"] = file;
            j["exit_status"] = status;
            if (status != kReplayOk && !j.contains("error")) j["error"] = line;
            // A file name that is not UTF-8 is written with U+FFFD rather than refused.
            std::printf("%s\n",
                        j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        } else {
            std::printf("%s: %s\n", file.c_str(), line.c_str());
        }
        std::fflush(stdout);
        return status;
    };
    std::error_code ec;
    // The error_code overload keeps a missing path or a denied one from throwing. A directory or a
    // missing file is reported as unreadable.
    if (!std::filesystem::is_regular_file(file, ec))
        return Say(kReplayUnreadable, "error: not a readable file", nullptr);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A read that stopped before end of file is a read error. An empty file still goes to the
    // board.
    if (!in && !in.eof()) return Say(kReplayUnreadable, "error: cannot read it", nullptr);
    // The file's own name goes with it: the board reads the display mode from it, as the game.
    httplib::MultipartFormDataItems form = {
        {"name", o.name, "", ""},
        {"replay", bytes.str(), std::filesystem::path(file).filename().string(),
         "application/octet-stream"},
    };
    // The name's key, when this player took the name on this board.
    if (const std::string key = KeyOf(t.origin, o.name); !key.empty())
        form.push_back({"key", key, "", ""});
    // The client is shared across files, so with keep-alive one connection can serve every post.
    const httplib::Result r = client.Post(t.path.c_str(), form);
    // Getting no result at all (refused, timed out or a TLS failure) means the board is
    // unreachable. ConnectionProblem turns httplib's error into words.
    if (!r)
        return Say(kSubmitUnreachable,
                   "error: no answer from " + t.origin + " (" +
                       ConnectionProblem(static_cast<int>(r.error())) + ")",
                   nullptr);
    // Parsing without exceptions yields a discarded value for a body that is not JSON, so isJson
    // is false for an HTML page and the JSON branches are skipped.
    const nlohmann::json answer = nlohmann::json::parse(r->body, nullptr, false);
    const bool isJson = answer.is_object();
    // A 409 means the replay is already on the board; it counts as success, with a prefix on its
    // line. A 200 or 201 whose body is not a JSON object falls through to the last case, as an
    // answer that is not the board's.
    if ((r->status == 200 || r->status == 201 || r->status == 409) && isJson) {
        // A missing rank, or a rank of 0, is shown as "-".
        const std::string rank = Field(answer, "rank");
        std::string line = (r->status == 409 ? "already on the board: " : "") +
                           std::string("rank ") + (rank.empty() || rank == "0" ? "-" : rank) +
                           " on " + CategoryText(answer) + ", score " +
                           Field(answer, "final_score");
        if (const std::string url = Field(answer, "url"); !url.empty())
            line += ", " + (url.front() == '/' ? t.origin + url : url);
        // The first entry under a new name: its key, shown this once, kept for the next ones.
        if (const std::string key = Field(answer, "player_key"); !key.empty()) {
            // When the key cannot be stored, the line shows the key itself so the player can keep
            // it by hand.
            const std::string why = KeepKey(t.origin, o.name, key);
            line += why.empty() ? "; the name's player key is kept in " + KeyFile().string()
                                : "; keep the name's player key " + key +
                                      " (it could not be kept: " + why + ")";
        }
        return Say(kReplayOk, line, &answer);
    }
    const std::string why = Reason(r, answer);
    // A 422 is the board refusing the replay itself, so the exit status says why its play failed.
    if (r->status == 422) return Say(PlayStatus(answer), "refused: " + why, &answer);
    if (r->status == 503) {
        const std::string after = r->get_header_value("Retry-After");
        // Busy, or its own verification failed: never the file's fault, so never "damaged".
        return Say(kSubmitTryAgain,
                   "the board is busy" + (after.empty() ? "" : ", try again in " + after + " s") +
                       ": " + why,
                   &answer);
    }
    // The board's own failure (a 500, a database it cannot reach) or any server that names when
    // to come back: the file may well be good, so it is sent again later, not given up.
    if (r->status >= 500 && r->status < 600 && (r->status == 500 || r->has_header("Retry-After"))) {
        // Reached for any 500, and for other 5xx answers only when they carry Retry-After; its
        // value, when given, is shown in seconds.
        const std::string after = r->get_header_value("Retry-After");
        return Say(kSubmitTryAgain,
                   "the board cannot take it now (HTTP " + std::to_string(r->status) + ")" +
                       (after.empty() ? "" : ", try again in " + after + " s") + ": " + why,
                   &answer);
    }
    // Any other 4xx, such as 413 for a file that is too large, ends in kSubmitRefused.
    if (r->status >= 400 && r->status < 500)
        return Say(kSubmitRefused, "refused (HTTP " + std::to_string(r->status) + "): " + why,
                   &answer);
    // What remains is a 5xx other than 500 with no Retry-After, such as a gateway's 502 page, or a
    // status outside 4xx and 5xx, including a success without JSON.
    return Say(kSubmitUnreachable, "error: HTTP " + std::to_string(r->status) + ": " + why,
               &answer);
}

} // namespace

std::string ConnectionProblem(int error) {
    // The int is httplib's Error cast back. A failed certificate check points the player to
    // --cacert; every other error uses httplib's own text.
    const auto e = static_cast<httplib::Error>(error);
    if (e == httplib::Error::SSLServerVerification)
        return "its certificate could not be verified: a board with a certificate of its own "
               "(self-signed) is reached with --cacert FILE naming it";
    if (e == httplib::Error::SSLConnection) return "the TLS connection failed";
    return httplib::to_string(e);
}

// Returns the highest status of all files, so a busy board (11) outranks an unreadable file, and
// the result is 0 only when every file was accepted.
int SubmitReplays(const SubmitOptions& o, const std::vector<std::string>& files) {
    Target t;
    // A bad address stops everything before any file is read or any connection is made.
    if (!ParseUrl(o.url, t)) {
        const char* why = "--submit needs the board's address, such as http://127.0.0.1:8340";
        if (o.json)
            std::fputs(JsonErrorLine("", kReplayUsage, why).c_str(), stdout);
        else
            std::fprintf(stderr, "kv_replay: %s\n", why);
        return kReplayUsage;
    }
    httplib::Client client(t.origin);
    if (!o.caFile.empty()) client.set_ca_cert_path(o.caFile);
    // Certificates are checked over https, against the system's authorities or against the
    // --cacert file set above.
    client.enable_server_certificate_verification(true);
    // Connecting gets 10 seconds; reading and writing get the timeout from the options.
    client.set_connection_timeout(10);
    client.set_read_timeout(o.timeoutSeconds);
    client.set_write_timeout(o.timeoutSeconds);
    client.set_keep_alive(true);
    // Files are sent one after another in the given order, each printing its own line.
    int worst = kReplayOk;
    for (const std::string& file : files)
        worst = std::max(worst, SubmitOne(client, t, o, file));
    return worst;
}

#endif
