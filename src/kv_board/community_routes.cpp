// The community's routes: a player deletes their own entries and sets their contact with their
// key; anyone reads the host's log of actions.
#include "kv_board/community_pages.h"
#include "kv_board/pages.h"
#include "kv_board/server.h"

#include <nlohmann/json.hpp>

namespace board {

namespace {

bool WantsPage(const http::Request& req) {
    const std::string accept = req.Header("Accept");
    return accept.find("text/html") != std::string::npos &&
           accept.find("application/json") == std::string::npos;
}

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
    if (req.IsMultipartForm() && req.parts.count(name)) return req.Part(name).content;
    return req.Param(name);
}

nlohmann::json ActionJson(const ModerationAction& a) {
    return {{"id", a.id},         {"at", IsoDate(a.at)}, {"by", a.actor},
            {"action", a.action}, {"target", a.target},  {"reason", a.reason}};
}

bool Offset(const http::Request& req, int64_t& offset) {
    const std::string text = req.Param("offset");
    if (text.empty()) return true;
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
                    if (!store.Get(id, false)) return Answer(req, res, 404, "no such replay");
                    const std::string key = Field(req, "key");
                    if (key.empty())
                        return Answer(req, res, 403,
                                      "send the name's player key (the form field key)");
                    if (std::string why = community.DeleteOwn(id, key); !why.empty())
                        return Answer(req, res, why.rfind("no entry", 0) == 0 ? 404 : 403, why);
                    changed();
                    Answer(req, res, 200, "entry " + std::to_string(id) + " is deleted",
                           {{"id", id}, {"deleted", true}});
                });
    server.Post("/api/players/contact", [&community](const http::Request& req,
                                                     http::Response& res) {
        const std::string name = Field(req, "name"), key = Field(req, "key");
        if (std::string why = community.SetContact(name, key, Field(req, "contact")); !why.empty())
            return Answer(req, res, 403, why);
        Answer(req, res, 200, "the contact of " + name + " is kept for the host");
    });
    server.Get("/moderation", [&community](const http::Request& req, http::Response& res) {
        int64_t offset = 0;
        if (!Offset(req, offset)) return Answer(req, res, 400, "offset must be a whole number");
        res.SetBody(ModerationPage(community.Log(offset, kModerationRows), offset),
                    "text/html; charset=utf-8");
    });
    server.Get("/api/moderation", [&community](const http::Request& req, http::Response& res) {
        int64_t offset = 0;
        if (!Offset(req, offset)) return Answer(req, res, 400, "offset must be a whole number");
        nlohmann::json j = {{"offset", offset}, {"actions", nlohmann::json::array()}};
        for (const ModerationAction& a : community.Log(offset, kModerationRows))
            j["actions"].push_back(ActionJson(a));
        res.SetBody(j.dump(), "application/json");
    });
}

} // namespace board
