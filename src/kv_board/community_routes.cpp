// The community's routes: a player deletes their own entries and sets their contact with their
// key; anyone reads the host's log of actions.
#include "kv_board/community_pages.h"
#include "kv_board/export.h"
#include "kv_board/pages.h"
#include "kv_board/server.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace board {

namespace {

bool WantsPage(const http::Request& req) {
    const std::string accept = req.Header("Accept");
    return accept.find("text/html") != std::string::npos &&
           accept.find("application/json") == std::string::npos;
}

// Below 300 the message goes under "message", otherwise under "error". It is added to `body`,
// which may already hold the answer's other fields. A browser gets a page instead: PageDocument
// for success, ErrorPage for a refusal.
void Answer(const http::Request& req, http::Response& res, int status, const std::string& message,
            nlohmann::json body = nlohmann::json::object()) {
    res.status = status;
    if (WantsPage(req)) {
        res.SetBody(status < 300 ? PageDocument(message, "<h1>" + HtmlEscape(message) +
                                                             "</h1>\n<p><a href=\"/\">Back to "
                                                             "the boards</a></p>\n")
                                 : ErrorPage(status, message),
                    "text/html; charset=utf-8");
        return;
    }
    body[status < 300 ? "message" : "error"] = message;
    res.SetBody(body.dump(), "application/json");
}

// A form's field, from a multipart form or the query.
std::string Field(const http::Request& req, const std::string& name) {
    // When a field comes both as a multipart part and in the query, the part wins.
    if (req.IsMultipartForm() && req.parts.count(name)) return req.Part(name).content;
    return req.Param(name);
}

// The actor is sent as "by", and the Unix seconds as an ISO date.
nlohmann::json ActionJson(const ModerationAction& a) {
    return {{"id", a.id},         {"at", IsoDate(a.at)}, {"by", a.actor},
            {"action", a.action}, {"target", a.target},  {"reason", a.reason}};
}

bool Offset(const http::Request& req, int64_t& offset) {
    const std::string text = req.Param("offset");
    // No offset leaves the caller's 0 in place and is accepted.
    if (text.empty()) return true;
    // At most 12 digits keeps stoll from overflowing. "-1" or "1e3" returns false, which the
    // routes answer with 400.
    if (text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    offset = std::stoll(text);
    return true;
}

} // namespace

void SetUpCommunityRoutes(http::Server& server, Store& store, Community& community,
                          const std::function<void()>& changed) {
    // A player takes an entry of their own off the board for good, with their name's key.
    server.Post("/api/replays/{id:number}/delete",
                [&store, &community, changed](const http::Request& req, http::Response& res) {
                    const int64_t id = std::stoll(req.Segment("id"));
                    // An unknown id is answered with 404 before any key is asked for.
                    if (!store.Get(id, false)) return Answer(req, res, 404, "no such replay");
                    const std::string key = Field(req, "key");
                    if (key.empty())
                        return Answer(req, res, 403,
                                      "send the name's player key (the form field key)");
                    if (std::string why = community.DeleteOwn(id, key); !why.empty())
                        return Answer(req, res, why.rfind("no entry", 0) == 0 ? 404 : 403, why);
                    // Called only once the deletion is done.
                    changed();
                    Answer(req, res, 200, "entry " + std::to_string(id) + " is deleted",
                           {{"id", id}, {"deleted", true}});
                });
    server.Post("/api/players/contact", [&community](const http::Request& req,
                                                     http::Response& res) {
        const std::string name = Field(req, "name"), key = Field(req, "key");
        // Every refusal from SetContact, whether a wrong key or an unknown name, is answered with
        // 403.
        if (std::string why = community.SetContact(name, key, Field(req, "contact")); !why.empty())
            return Answer(req, res, 403, why);
        Answer(req, res, 200, "the contact of " + name + " is kept for the host");
    });
    // Every entry shown, with its replay, as a tar archive of the export's folder: written to a
    // file of its own first (one snapshot of the database), then sent from it as the client takes
    // it.
    server.Get("/api/export", [&store](const http::Request&, http::Response& res) {
        // Uses TMPDIR when it is set and non-empty, else /tmp. mkstemp creates a file with a
        // unique name, so exports running at once each get their own file. It is closed at once
        // because ExportToTar writes by path.
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_board_export.XXXXXX";
        const int fd = ::mkstemp(path.data());
        if (fd < 0) throw std::runtime_error("no room for the export");
        ::close(fd);
        // A failed export removes its file before the error goes on.
        try {
            ExportToTar(store, path);
        } catch (...) {
            ::unlink(path.c_str());
            throw;
        }
        // The stream is opened before the name is unlinked. The open stream keeps the data
        // readable, and the space is freed when the last copy of `in`, held by the body source,
        // goes.
        auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // The file is read through its open stream: its name goes at once.
        ::unlink(path.c_str());
        // Checked after the unlink, so a failure leaves no file behind.
        if (!*in || ec) throw std::runtime_error("the export could not be read back");
        res.SetHeader("Content-Disposition", "attachment; filename=\"korvanth-board.tar\"");
        // The callback seeks to `offset` on each call, so it does not depend on where the last
        // read ended. It reads at most 64 KiB at a time: offset 65536 with length 100000 appends
        // 65536 bytes. It returns false at the end of the file or on a read error.
        res.SetBodySource(static_cast<size_t>(size), "application/x-tar",
                          [in](size_t offset, size_t length, std::string& out) {
                              char buffer[65536];
                              in->seekg(static_cast<std::streamoff>(offset));
                              const auto n = in->read(buffer, static_cast<std::streamsize>(
                                                                  std::min(length, sizeof buffer)))
                                                 .gcount();
                              if (n <= 0) return false;
                              out.append(buffer, static_cast<size_t>(n));
                              return true;
                          });
    });
    // The board's own facts.
    server.Get("/about", [&store](const http::Request&, http::Response& res) {
        // Counts only the entries shown (hidden = 0), and players as distinct names among them.
        const auto counts = store.WithConnection([](DbConnection& c) {
            return c.Exec("SELECT COUNT(*), COUNT(DISTINCT name) FROM entries WHERE hidden = 0");
        });
        // COUNT never yields NULL, so the value is there. An empty result is shown as 0.
        const std::string entries = Thousands(counts.empty() ? 0 : std::stoll(*counts[0][0]));
        const std::string players = Thousands(counts.empty() ? 0 : std::stoll(*counts[0][1]));
        std::string body = "<h1>About this board</h1>\n<dl class=\"facts\" id=\"facts\">";
        body += "<dt>Entries</dt><dd id=\"entries\">" + entries +
                "</dd><dt>Players</dt><dd id=\"players\">" + players +
                "</dd><dt>Version</dt><dd id=\"version\">kv_board " + KV_VERSION_STRING +
                "</dd><dt>Database</dt><dd>" + store.Kind() + "</dd></dl>\n";
        body += "<h2>The rule that ranks</h2>\n<p>Every replay is played again by this server "
                "with the game's own rules; the score ranked is the one the play reaches. Each "
                "board shows each player's best; higher scores first, equal scores share a rank "
                "(1, 1, 3) and are listed by earlier submission. A copy of a play on the board, or "
                "a play from the same seeds whose controls differ on only a few of its frames, is "
                "refused.</p>\n";
        body += "<h2>Its data</h2>\n<p>Every entry shown, with its replay file, a manifest and "
                "checksums, in a form any board or script can read: <a href=\"/api/export\" "
                "id=\"export\">/api/export</a> (a tar archive; <code>kv_board import</code> takes "
                "its folder). The host's actions: <a href=\"/moderation\">the moderation "
                "log</a>.</p>\n";
        res.SetBody(PageDocument("About this board", body), "text/html; charset=utf-8");
    });
    server.Get("/moderation", [&community](const http::Request& req, http::Response& res) {
        int64_t offset = 0;
        if (!Offset(req, offset)) return Answer(req, res, 400, "offset must be a whole number");
        // One page of kModerationRows actions starting at `offset`. ModerationPage adds the Older
        // link when the page is full.
        res.SetBody(ModerationPage(community.Log(offset, kModerationRows), offset),
                    "text/html; charset=utf-8");
    });
    server.Get("/api/moderation", [&community](const http::Request& req, http::Response& res) {
        int64_t offset = 0;
        if (!Offset(req, offset)) return Answer(req, res, 400, "offset must be a whole number");
        // Echoes the offset. A client asks for the next page at offset plus the number of actions
        // it got, until fewer than kModerationRows come back.
        nlohmann::json j = {{"offset", offset}, {"actions", nlohmann::json::array()}};
        for (const ModerationAction& a : community.Log(offset, kModerationRows))
            j["actions"].push_back(ActionJson(a));
        res.SetBody(j.dump(), "application/json");
    });
}

} // namespace board
