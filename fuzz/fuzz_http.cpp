// Any bytes as an HTTP request to the board: read by the server's request parser under its
// limits, then the decoded path through the routes' patterns. A refusal is a client's error (4xx);
// a read request holds a path no longer than the request line's limit; a pattern that matches
// gives segments of their own types that put back in the pattern give the path again, and for
// short paths it matches exactly when the regular expression of the same route does.
#include "kv_board/http_server.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Route {
    const char* pattern;
    const char* regex;
    std::vector<std::pair<std::string, std::string>> types; // each segment's name and characters
};

const std::string kDigits = "0123456789", kLower = "abcdefghijklmnopqrstuvwxyz";

const std::vector<Route>& Routes() {
    static const std::vector<Route> routes = {
        {"/", "/", {}},
        {"/boards/{difficulty:word}/{category:slug}",
         "/boards/([a-z]+)/([a-z0-9]+)",
         {{"difficulty", kLower}, {"category", kLower + kDigits}}},
        {"/players/{name:rest}", "/players/(.+)", {{"name", ""}}},
        {"/api/replays/{id:number}/video/status",
         "/api/replays/([0-9]{1,18})/video/status",
         {{"id", kDigits}}},
        {"/static/{name:file}",
         "/static/([A-Za-z0-9._-]{1,64})",
         {{"name", kLower + kDigits + "ABCDEFGHIJKLMNOPQRSTUVWXYZ._-"}}},
        {"/play/{path:any}", "/play/(.*)", {{"path", ""}}},
        {"/feeds/entries.atom", "/feeds/entries\\.atom", {}},
    };
    return routes;
}

void Route(const std::string& path) {
    // Made once: each run only matches.
    static std::vector<std::regex> regexes;
    static std::vector<board::http::RoutePattern> patterns;
    if (regexes.empty())
        for (const auto& route : Routes()) {
            regexes.emplace_back(route.regex);
            patterns.emplace_back(route.pattern);
        }
    for (size_t r = 0; r < Routes().size(); ++r) {
        const auto& route = Routes()[r];
        board::http::Params segments;
        const bool matched = patterns[r].Match(path, segments);
        // The expression recurses on its input: only short paths go through it.
        if (path.size() <= 512 && matched != std::regex_match(path, regexes[r])) std::abort();
        if (!matched) continue;
        if (segments.size() != route.types.size()) std::abort();
        std::string again = route.pattern;
        for (const auto& [name, characters] : route.types) {
            const auto it = segments.find(name);
            if (it == segments.end()) std::abort();
            const std::string& value = it->second;
            if (!characters.empty() && value.find_first_not_of(characters) != std::string::npos)
                std::abort();
            if (value.find_first_of("\r\n") != std::string::npos) std::abort();
            const size_t open = again.find('{' + name + ':');
            again.replace(open, again.find('}', open) - open + 1, value);
        }
        if (again != path) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    board::http::Limits limits;
    limits.headerBytes = 16 * 1024;
    limits.lineBytes = 2 * 1024;
    board::http::Request req;
    int status = 0;
    if (board::http::ParseRequest(input, limits, req, status)) {
        if (req.path.size() > limits.lineBytes) std::abort();
        Route(req.path);
    } else if (status < 400 || status > 499) {
        std::abort();
    }
    // The bytes as a path themselves, without the parser's limits.
    Route(input);
    return 0;
}
