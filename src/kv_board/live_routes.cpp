/*
 * Puts the live board on HTTP. Fliers get JSON endpoints to create a flight, post frames and end
 * it. Anyone can list flights, read one, or read a flight's raw stream as a watcher, and there are
 * HTML pages and an Atom feed built from the same List and Info results. The handlers only parse
 * requests and shape replies: every status other than one for a malformed request comes from
 * LiveBoard. The page builders read the JSON fields by name and type, so they depend on List and
 * Info returning those fields.
 */
#include "kv_board/live_routes.h"

#include "kv_board/pages.h"

#include <cstdlib>

namespace board {

namespace {

void SendJson(http::Response& res, int status, const nlohmann::json& body, int retryAfter = 0) {
    res.status = status;
    // Retry-After is sent only when it is positive. LiveBoard leaves it at 0 when the client need
    // not wait.
    if (retryAfter > 0) res.SetHeader("Retry-After", std::to_string(retryAfter));
    // Every JSON reply is marked no-store, because a flight changes from one request to the next.
    res.SetHeader("Cache-Control", "no-store");
    res.SetBody(body.dump(), "application/json");
}

void SendReply(http::Response& res, const LiveBoard::Reply& r) {
    SendJson(res, r.status, r.body, r.retryAfter);
}

// "Authorization: Bearer TOKEN".
std::string TokenOf(const http::Request& req) {
    const std::string& a = req.Header("Authorization");
    // Without the exact "Bearer " prefix the token is empty, and that empty token is passed on to
    // LiveBoard as it is.
    return a.rfind("Bearer ", 0) == 0 ? a.substr(7) : "";
}

bool ParseFrame(const std::string& text, int64_t& value) {
    // Only 1 to 12 decimal digits are taken. This keeps stoll from overflowing and lets no sign,
    // space or other text through.
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoll(text);
    return true;
}

std::string LiveDocument(const std::string& title, const std::string& body,
                         const std::string& head = "") {
    // The title is escaped here. `head` and `body` are put in exactly as the callers built them.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           HtmlEscape(title) +
           " – KORVANTH score board</title>\n<link rel=\"stylesheet\" href=\"/static/board.css\">\n"
           "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Flights in the air\" "
           "href=\"/feeds/live.atom\">\n" +
           head +
           "</head>\n<body>\n<header><a class=\"logo\" href=\"/\" aria-label=\"KORVANTH score "
           "board\"></a><nav class=\"site\"><a href=\"/\">Boards</a> · <a href=\"/live\">Live</a> "
           "· <a href=\"/recent\">Recent</a> · <a href=\"/players\">Players</a></nav></header>\n"
           "<main>\n" +
           body + "</main>\n</body>\n</html>\n";
}

std::string Time(double seconds) {
    // Whole seconds shown as minutes:seconds, with the fraction dropped: 125.7 gives 2:05.
    const int64_t s = static_cast<int64_t>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
    return text;
}

std::string ListPage(const nlohmann::json& list) {
    std::string body = "<h1>Flights in the air</h1>\n";
    // With no flights the page says so and still reloads every five seconds, so a new flight shows
    // up.
    if (list["flights"].empty())
        return LiveDocument("Live", body + "<p>None just now.</p>\n",
                            "<meta http-equiv=\"refresh\" content=\"5\">\n");
    body += "<table class=\"board\">\n<thead><tr><th>Player</th><th>Difficulty</th><th>Board</th>"
            "<th>Stage</th><th>Score</th><th>Flown</th><th>Watchers</th></tr></thead>\n<tbody>\n";
    // Each cell reads one field of List's JSON with get, which throws if the field is missing or
    // of another type.
    for (const auto& f : list["flights"]) {
        const std::string url = f["url"].get<std::string>();
        body += "<tr><td><a href=\"" + url + "\">" + HtmlEscape(f["name"].get<std::string>()) +
                "</a></td><td>" + f["difficulty"].get<std::string>() + "</td><td>" +
                f["board"].get<std::string>() + "</td><td>" +
                std::to_string(f["stage"].get<int>()) + "</td><td>" +
                Thousands(f["score"].get<int64_t>()) + "</td><td>" +
                Time(f["time_flown"].get<double>()) + "</td><td>" +
                std::to_string(f["watchers"].get<int>()) + "</td></tr>\n";
    }
    return LiveDocument("Live", body + "</tbody></table>\n",
                        "<meta http-equiv=\"refresh\" content=\"5\">\n");
}

std::string FlightPage(const nlohmann::json& f, bool web) {
    const int64_t id = f["id"].get<int64_t>();
    // A flight that is still ending counts as in the air, so its page keeps reloading until it has
    // been ranked.
    const bool flying = f["state"] == "flying" || f["state"] == "ending";
    std::string body = "<h1>" + HtmlEscape(f["name"].get<std::string>()) + " · " +
                       f["difficulty"].get<std::string>() + " · " + f["board"].get<std::string>() +
                       "</h1>\n";
    if (flying) {
        body += "<p>In the air: stage " + std::to_string(f["stage"].get<int>()) + ", score " +
                Thousands(f["score"].get<int64_t>()) + ", " + Time(f["time_flown"].get<double>()) +
                " flown.</p>\n";
        // The watch link is shown only when the routes were set up with webBuild.
        if (web)
            body += "<p><a class=\"button\" href=\"/play/?live=" + std::to_string(id) +
                    "\">Watch live</a></p>\n";
    } else {
        body += "<p>The flight has ended";
        // An ended flight links its entry and says whether it was flown live. Failing that it
        // gives the error that left it unranked, and failing that it says only that it ended.
        if (f.contains("entry_url"))
            body += ": <a href=\"" + f["entry_url"].get<std::string>() + "\">its entry</a>, " +
                    (f.value("flown_live", false) ? "flown live" : "not flown live") + ".";
        else if (f.contains("error"))
            body += " unranked: " + HtmlEscape(f["error"].get<std::string>());
        else
            body += ".";
        body += "</p>\n";
        if (f.contains("live_reason"))
            body += "<p>Not live: " + HtmlEscape(f["live_reason"].get<std::string>()) + "</p>\n";
    }
    // Pause time is shown in whole seconds: 2500 ms gives 2 s.
    body += "<p>Pauses: " + std::to_string(f["pauses"].get<int>()) + " (" +
            std::to_string(f["pause_ms"].get<int64_t>() / 1000) +
            " s). <a href=\"/live\">All "
            "flights in the air</a></p>\n";
    // Only the page of a flight in the air refreshes itself.
    return LiveDocument("Live flight", body,
                        flying ? "<meta http-equiv=\"refresh\" content=\"5\">\n" : "");
}

std::string LiveFeed(const nlohmann::json& list) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed "
                      "xmlns=\"http://www.w3.org/2005/Atom\">\n<title>KORVANTH: flights in the "
                      "air</title>\n<id>urn:korvanth:live</id>\n<link href=\"/live\"/>\n";
    int64_t newest = 0;
    // The feed is dated by the newest start among the flights. With no flights, IsoDate is given
    // 0.
    for (const auto& f : list["flights"])
        newest = std::max(newest, f["started_at"].get<int64_t>());
    xml += "<updated>" + IsoDate(newest) + "</updated>\n";
    for (const auto& f : list["flights"]) {
        const std::string id = std::to_string(f["id"].get<int64_t>());
        xml += "<entry><id>urn:korvanth:live:" + id + "</id><title>" +
               HtmlEscape(f["name"].get<std::string>()) + " flies " +
               f["board"].get<std::string>() + "</title><updated>" +
               IsoDate(f["started_at"].get<int64_t>()) + "</updated><link href=\"/live/" + id +
               "\"/><author><name>" + HtmlEscape(f["name"].get<std::string>()) +
               "</name></author></entry>\n";
    }
    return xml + "</feed>\n";
}

} // namespace

void SetUpLiveRoutes(http::Server& server, LiveBoard& live, bool webBuild) {
    server.Post("/api/live", [&live](const http::Request& req, http::Response& res) {
        // Parsing with exceptions turned off gives a discarded value for bad JSON. That value is
        // not an object, so any body that cannot be parsed gets a 400.
        const nlohmann::json j = nlohmann::json::parse(req.body, nullptr, false);
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
            return SendJson(res, 400,
                            {{"error", "send JSON with name, mode, difficulty and "
                                       "practice_stage"}});
        live::Header h;
        // A field of another type is a bad board, never an error of the server.
        h.fullScreen = j.contains("mode") && j["mode"] == "full screen";
        // Difficulty may be an integer or one of three names, and is 1 when absent. Anything else
        // becomes -1, which Create then receives.
        const nlohmann::json d = j.value("difficulty", nlohmann::json(1));
        h.difficulty = d.is_number_integer() ? d.get<int32_t>()
                       : d == "EASY"         ? 0
                       : d == "NORMAL"       ? 1
                       : d == "HARD"         ? 2
                                             : -1;
        const nlohmann::json p = j.value("practice_stage", nlohmann::json(0));
        // With no practice_stage the flight is a whole run (0). A value that is not an integer
        // becomes -1.
        h.practiceStage = p.is_number_integer() ? p.get<int32_t>() : -1;
        SendReply(res, live.Create(j["name"].get<std::string>(), h, req.clientAddress));
    });
    server.Get("/api/live", [&live](const http::Request&, http::Response& res) {
        SendJson(res, 200, live.List());
    });
    server.Get("/api/live/{id:number}", [&live](const http::Request& req, http::Response& res) {
        const auto f = live.Info(std::stoll(req.Segment("id")));
        if (!f) return SendJson(res, 404, {{"error", "no such flight"}});
        SendJson(res, 200, *f);
    });
    server.Post("/api/live/{id:number}/frames", [&live](const http::Request& req,
                                                        http::Response& res) {
        int64_t from = 0;
        // A post must give `from`, because Append keeps the frames only when `from` is the next
        // frame.
        if (!ParseFrame(req.Param("from"), from))
            return SendJson(res, 400, {{"error", "from must name the first frame"}});
        SendReply(res, live.Append(std::stoll(req.Segment("id")), TokenOf(req), from, req.body));
    });
    server.Get("/api/live/{id:number}/frames",
               [&live](const http::Request& req, http::Response& res) {
                   int64_t from = 0;
                   // A watcher may leave out `from`, and then reads from frame 0.
                   if (req.HasParam("from") && !ParseFrame(req.Param("from"), from))
                       return SendJson(res, 400, {{"error", "from must be a frame"}});
                   // The watcher key is the client address plus the watcher parameter, cut to 100
                   // bytes. Readers at one address with different parameters are therefore kept
                   // apart.
                   const std::string watcher = req.clientAddress + " " + req.Param("watcher");
                   const LiveBoard::Watch w =
                       live.Frames(std::stoll(req.Segment("id")), from, watcher.substr(0, 100));
                   // A failed read is answered in JSON with Retry-After set to 5 seconds.
                   if (w.status != 200) return SendJson(res, w.status, {{"error", w.error}}, 5);
                   res.SetHeader("Cache-Control", "no-store");
                   // The frame range and the ended flag go in headers, so the body can be the raw
                   // stream bytes.
                   res.SetHeader("X-Live-From", std::to_string(w.from));
                   res.SetHeader("X-Live-To", std::to_string(w.to));
                   res.SetHeader("X-Live-Ended", w.ended ? "1" : "0");
                   res.SetBody(w.bytes, "application/octet-stream");
               });
    server.Post("/api/live/{id:number}/end",
                [&live](const http::Request& req, http::Response& res) {
                    SendReply(res, live.End(std::stoll(req.Segment("id")), TokenOf(req)));
                });
    server.Get("/live", [&live](const http::Request&, http::Response& res) {
        res.SetBody(ListPage(live.List()), "text/html; charset=utf-8");
    });
    server.Get(
        "/live/{id:number}", [&live, webBuild](const http::Request& req, http::Response& res) {
            const auto f = live.Info(std::stoll(req.Segment("id")));
            if (!f) {
                res.status = 404;
                // An unknown flight gets the site's 404 page instead of JSON, since this route
                // serves HTML.
                return res.SetBody(ErrorPage(404, "no such flight"), "text/html; charset=utf-8");
            }
            res.SetBody(FlightPage(*f, webBuild), "text/html; charset=utf-8");
        });
    server.Get("/feeds/live.atom", [&live](const http::Request&, http::Response& res) {
        res.SetBody(LiveFeed(live.List()), "application/atom+xml; charset=utf-8");
    });
}

} // namespace board
