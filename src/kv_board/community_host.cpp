// The host's pages: moderation from a browser, on only when the host gives a key
// (--host-key-file). The key is asked once and turned into a session cookie (HttpOnly, SameSite
// Strict, only for /host); every action also needs a form token only the host's own page holds,
// and is refused when the browser says it comes from another site, so another site cannot make a
// logged-in host's browser act.
#include "kv_board/community_pages.h"
#include "kv_board/names.h"
#include "kv_board/pages.h"
#include "kv_board/server.h"
#include "kv_board/upload.h"

namespace board {

namespace {

// Gives the part's content only when the request is a multipart form that has this field; a field
// sent any other way, such as in the query, reads as "", so the host's key and form token count
// only when posted as multipart.
std::string FormField(const http::Request& req, const std::string& name) {
    return req.IsMultipartForm() && req.parts.count(name) ? req.Part(name).content : "";
}

// Walks the Cookie header's `;`-separated pairs, drops leading spaces and returns the value of the
// first pair that begins with `name=`. For example, "a=1; kv_host=abc" gives "abc" for kv_host,
// and a missing cookie gives "".
std::string Cookie(const http::Request& req, const std::string& name) {
    const std::string header = req.Header("Cookie");
    for (size_t at = 0; at < header.size();) {
        size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(at, end - at);
        while (!pair.empty() && pair.front() == ' ')
            pair.erase(0, 1);
        // A prefix test: the "=" keeps a cookie such as "kv_host2=x" from answering for "kv_host".
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        // Steps past the semicolon. After the last pair, `end` is the header's size, so `at`
        // passes it and the loop ends.
        at = end + 1;
    }
    return "";
}

// A request the browser says came from another site: its Origin (or else its Referer) names
// another host than the one asked.
bool CrossSite(const http::Request& req) {
    // Sec-Fetch-Site alone is enough to refuse. Otherwise Origin is used, but an Origin of "null"
    // falls back to Referer. With neither header the request goes on, unless Origin was "null".
    if (req.Header("Sec-Fetch-Site") == "cross-site") return true;
    std::string from = req.Header("Origin");
    if (from.empty() || from == "null") from = req.Header("Referer");
    if (from.empty()) return req.Header("Origin") == "null";
    const size_t scheme = from.find("://");
    // An Origin or Referer without a scheme cannot be checked against Host, so it is refused.
    if (scheme == std::string::npos) return true;
    std::string host = from.substr(scheme + 3);
    host = host.substr(0, host.find('/'));
    return host != req.Header("Host");
}

// no-store keeps the host's pages, with their form token or a new player key, out of caches. DENY
// keeps another site from framing the action forms.
void Page(http::Response& res, int status, const std::string& title, const std::string& body) {
    res.status = status;
    res.SetHeader("Cache-Control", "no-store");
    res.SetHeader("X-Frame-Options", "DENY");
    res.SetBody(PageDocument(title, body), "text/html; charset=utf-8");
}

// The problem text is escaped. The form posts as multipart because FormField reads nothing else.
std::string LoginForm(const std::string& problem) {
    return "<h1>The host's pages</h1>\n" +
           (problem.empty() ? "" : "<p class=\"message\">" + HtmlEscape(problem) + "</p>\n") +
           "<form method=\"post\" action=\"/host/login\" enctype=\"multipart/form-data\">"
           "<label>Host key<input type=\"password\" name=\"host_key\" required></label> "
           "<button type=\"submit\">Go in</button></form>\n";
}

// Each form carries the form token and its action's name as hidden fields. The action names are
// the ones /host/action branches on.
std::string ActionForms(const std::string& token, Community& community) {
    const auto form = [&](const std::string& action, const std::string& title,
                          const std::string& fields) {
        return "<form method=\"post\" action=\"/host/action\" enctype=\"multipart/form-data\">"
               "<input type=\"hidden\" name=\"token\" value=\"" +
               token + "\"><input type=\"hidden\" name=\"action\" value=\"" + action +
               "\"><fieldset><legend>" + title + "</legend>" + fields +
               " <button type=\"submit\">" + title + "</button></fieldset></form>\n";
    };
    const std::string id =
        "<label>Entry <input name=\"id\" inputmode=\"numeric\" required></label>";
    const std::string reason = "<label>Reason <input name=\"reason\" required></label>";
    const std::string name = "<label>Name <input name=\"name\" required></label>";
    std::string body = "<h1>The host's pages</h1>\n";
    body += form("hide", "Hide an entry", id + reason);
    body += form("show", "Show an entry again", id);
    body += form("rename", "Rename a player",
                 name + "<label>New name <input name=\"to\" required></label>");
    body += form("ban-name", "Ban a name", name + reason);
    body += form("ban-address", "Ban an address",
                 "<label>Address <input name=\"address\" required></label><label>Hours <input "
                 "name=\"hours\" inputmode=\"numeric\" required></label>" +
                     reason);
    body += form("reset-key", "Reset a name's key", name);
    body += "<h2>The latest actions</h2>\n<ul>\n";
    // Shows the newest 20 log entries. The actor, action, target and reason are escaped because
    // names and reasons come from players and the host.
    for (const ModerationAction& a : community.Log(0, 20))
        body += "<li>" + IsoDate(a.at) + " " + HtmlEscape(a.actor) + ": " + HtmlEscape(a.action) +
                " " + HtmlEscape(a.target) +
                (a.reason.empty() ? "" : " (" + HtmlEscape(a.reason) + ")") + "</li>\n";
    return body + "</ul>\n";
}

} // namespace

void SetUpHostRoutes(http::Server& server, Community& community, const std::string& hostKey,
                     const std::function<void()>& changed) {
    // The cookie's value and the form token are both computed once, when the routes are set up,
    // from the host key with two different labels; neither is stored anywhere.
    const std::string session = HmacHex(hostKey, "kv_board host session");
    const std::string token = HmacHex(hostKey, "kv_board host form");
    const auto signedIn = [session](const http::Request& req) {
        return SameSecret(Cookie(req, "kv_host"), session);
    };
    // The routes keep `community` by reference, so it must outlive the server.
    server.Get("/host",
               [&community, signedIn, token](const http::Request& req, http::Response& res) {
                   if (!signedIn(req)) return Page(res, 200, "The host's pages", LoginForm(""));
                   Page(res, 200, "The host's pages", ActionForms(token, community));
               });
    server.Post("/host/login", [hostKey, session](const http::Request& req, http::Response& res) {
        // Checked before the key, so another site's page cannot sign a browser in as host.
        if (CrossSite(req))
            return Page(res, 403, "Refused", LoginForm("a request from another site"));
        if (!SameSecret(FormField(req, "host_key"), hostKey))
            return Page(res, 403, "Refused", LoginForm("that is not the host key"));
        // The 303 sends the browser to /host with a GET, so reloading the page does not post the
        // key again. The cookie has no expiry, so it lasts for the browser session, and Path=/host
        // keeps it to the host's pages.
        res.status = 303;
        res.SetHeader("Location", "/host");
        res.SetHeader("Set-Cookie",
                      "kv_host=" + session + "; Path=/host; HttpOnly; SameSite=Strict");
    });
    server.Post("/host/action", [&community, signedIn, token, changed](const http::Request& req,
                                                                       http::Response& res) {
        // An action needs both the session cookie and the page's form token. The cookie alone is
        // sent by the browser, but the token only comes from the host's own page.
        if (!signedIn(req)) return Page(res, 403, "Refused", LoginForm("give the host key first"));
        if (CrossSite(req) || !SameSecret(FormField(req, "token"), token))
            return Page(res, 403, "Refused",
                        "<h1>Refused</h1><p>The action did not come from the host's own page.</p>");
        const std::string action = FormField(req, "action"), reason = FormField(req, "reason");
        const std::string actor = "host (web)";
        std::string why;
        // Accepts 1 to 15 digits only, so stoll neither throws nor overflows. "007" gives 7, while
        // "", "-3" and "1e3" are refused.
        const auto number = [](const std::string& text, int64_t& v) {
            if (text.empty() || text.size() > 15 ||
                text.find_first_not_of("0123456789") != std::string::npos)
                return false;
            v = std::stoll(text);
            return true;
        };
        int64_t id = 0, hours = 0;
        std::string said;
        if (action == "hide" || action == "show") {
            if (!number(FormField(req, "id"), id)) {
                why = "give the entry's number";
            } else {
                why = action == "hide" ? community.Hide(id, reason, actor)
                                       : community.Show(id, actor);
            }
        } else if (action == "rename") {
            std::string to = FormField(req, "to");
            // The new name must pass CheckName before Rename is asked; a non-empty answer is the
            // reason it was refused.
            why = CheckName(to);
            if (why.empty()) why = community.Rename(FormField(req, "name"), to, actor);
        } else if (action == "ban-name") {
            why = community.BanName(FormField(req, "name"), reason, actor);
        } else if (action == "ban-address") {
            // Hours run from 1 to 87599 (24 × 3650 is excluded) and are passed as seconds: 48
            // hours gives 172800.
            why = number(FormField(req, "hours"), hours) && hours > 0 && hours < 24 * 3650
                      ? community.BanAddress(FormField(req, "address"), hours * 3600, reason, actor)
                      : "give the hours of the ban";
        } else if (action == "reset-key") {
            std::string key;
            why = community.ResetKey(FormField(req, "name"), actor, key);
            // The new key appears only on this answer, and Page marks it no-store. The name and
            // key are escaped with the rest of the message.
            if (why.empty()) said = "The new key of " + FormField(req, "name") + ": " + key;
        } else {
            why = "no such action";
        }
        // Any refusal answers 400 and skips `changed`.
        if (!why.empty())
            return Page(res, 400, "Not done",
                        "<h1>Not done</h1><p class=\"message\">" + HtmlEscape(why) +
                            "</p><p><a href=\"/host\">Back</a></p>");
        // Called only after an action succeeded.
        changed();
        Page(res, 200, "Done",
             "<h1>Done</h1><p class=\"message\">" +
                 HtmlEscape(said.empty() ? action + " done" : said) +
                 "</p><p><a href=\"/host\">Back</a></p>");
    });
}

} // namespace board
