// The HTTP server's own reading, without a socket: the routes' patterns against the regular
// expressions the board's routes once were (the same paths, the same segments), and raw requests
// through ParseRequest, as a connection reads them, to the status that refuses them.
#include "kv_board/http_server.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using board::http::Limits;
using board::http::Params;
using board::http::ParseRequest;
using board::http::Request;
using board::http::RoutePattern;

// Each route's pattern beside the expression it replaces, and the names of its segments in the
// order of the expression's groups.
struct Pair {
    // The route's own syntax: literal text with segments written as {name:type}, using the types
    // word, slug, rest, number, file and any.
    const char* pattern;
    // Matched with std::regex_match, so the expression must cover the whole path. The route's
    // pattern has to accept exactly the paths this accepts.
    const char* regex;
    // names[g] is the segment that must hold what the expression's group g+1 captured. Routes with
    // no groups leave it empty.
    std::vector<std::string> names;
};

// Every route is checked against every path in the test below, so adding a route here puts it
// under the same comparison with no other change.
const std::vector<Pair> kRoutes = {
    {"/", "/", {}},
    {"/boards/{difficulty:word}/{category:slug}",
     "/boards/([a-z]+)/([a-z0-9]+)",
     {"difficulty", "category"}},
    {"/api/boards/{difficulty:word}/{category:slug}",
     "/api/boards/([a-z]+)/([a-z0-9]+)",
     {"difficulty", "category"}},
    {"/players/{name:rest}", "/players/(.+)", {"name"}},
    {"/player", "/player", {}},
    {"/players", "/players", {}},
    {"/replays/{id:number}", "/replays/([0-9]{1,18})", {"id"}},
    {"/refusals/{id:number}", "/refusals/([0-9]{1,18})", {"id"}},
    {"/api/refusals/{id:number}", "/api/refusals/([0-9]{1,18})", {"id"}},
    {"/api/replays/{id:number}", "/api/replays/([0-9]{1,18})", {"id"}},
    {"/api/replays/{id:number}/file", "/api/replays/([0-9]{1,18})/file", {"id"}},
    {"/api/replays/{id:number}/video", "/api/replays/([0-9]{1,18})/video", {"id"}},
    {"/api/replays/{id:number}/video/status", "/api/replays/([0-9]{1,18})/video/status", {"id"}},
    {"/static/{name:file}", "/static/([A-Za-z0-9._-]{1,64})", {"name"}},
    {"/api/health", "/api/health", {}},
    {"/api/replays", "/api/replays", {}},
    {"/recent", "/recent", {}},
    {"/records", "/records", {}},
    {"/play", "/play", {}},
    {"/play/{path:any}", "/play/(.*)", {"path"}},
    // The feeds' names are whole: "." is a dot (the expressions took any character there).
    {"/feeds/entries.atom", "/feeds/entries\\.atom", {}},
    {"/feeds/records.atom", "/feeds/records\\.atom", {}},
};

// For each route and path, the pattern must agree with the expression on whether the path matches.
// On a match it must return the same captured text under each name; on a miss it must leave its
// Params empty.
TEST(RoutePattern, TakesTheSamePathsAndSegmentsAsTheExpressionsItReplaces) {
    // The edges sit beside ordinary paths: the empty path, doubled and trailing slashes, newline,
    // carriage return and non-ASCII bytes, upper case, 18 against 19 digits, and file names of 64
    // against 65 characters.
    std::vector<std::string> paths = {"",
                                      "/",
                                      "//",
                                      "/x",
                                      "/api",
                                      "/api/",
                                      "/player",
                                      "/players",
                                      "/players/",
                                      "/players/a",
                                      "/players/a/b",
                                      "/players/..",
                                      "/players/\xc3\xa9",
                                      "/players/a\nb",
                                      "/players/a\r",
                                      "/players/ ",
                                      "/boards/easy/run",
                                      "/boards/easy/stage1",
                                      "/boards/easy/",
                                      "/boards//run",
                                      "/boards/Easy/run",
                                      "/boards/easy/run/",
                                      "/boards/e1/run",
                                      "/boards/easy/run-2",
                                      "/api/boards/normal/stage4",
                                      "/api/boards/normal",
                                      "/replays/0",
                                      "/replays/1",
                                      "/replays/123456789012345678",
                                      "/replays/1234567890123456789",
                                      "/replays/",
                                      "/replays/1a",
                                      "/replays/-1",
                                      "/replays/+1",
                                      "/replays/1/",
                                      "/refusals/7",
                                      "/api/refusals/7",
                                      "/api/refusals/",
                                      "/api/replays",
                                      "/api/replays/",
                                      "/api/replays/5",
                                      "/api/replays/5/file",
                                      "/api/replays/5/file/",
                                      "/api/replays/5/files",
                                      "/api/replays//file",
                                      "/api/replays/123456789012345678/video",
                                      "/api/replays/1234567890123456789/video",
                                      "/api/replays/5/video/status",
                                      "/api/replays/5/video/",
                                      "/api/replays/5/videostatus",
                                      "/static/style.css",
                                      "/static/a_b-c.D9",
                                      "/static/../x",
                                      "/static/a/b",
                                      "/static/",
                                      "/static/" + std::string(64, 'a'),
                                      "/static/" + std::string(65, 'a'),
                                      "/static/a b",
                                      "/api/health",
                                      "/api/health/",
                                      "/API/health",
                                      "/recent",
                                      "/records",
                                      "/records/",
                                      "/play",
                                      "/play/",
                                      "/play/index.html",
                                      "/play/sub/",
                                      "/play/a\nb",
                                      "/play/\r",
                                      "/playx",
                                      "/play//",
                                      "/feeds/entries.atom",
                                      "/feeds/entriesXatom",
                                      "/feeds/records.atom",
                                      "/feeds/records_atom",
                                      "/feeds/records.atomx",
                                      "/feeds/"};
    // Each path with a character more and a character less.
    const size_t given = paths.size();
    // The bound is the original count, because the loop grows the vector; reading paths.size()
    // each time would keep visiting the new paths. For example, "/x" adds "/x9", "/x/" and "/".
    for (size_t i = 0; i < given; ++i) {
        paths.push_back(paths[i] + "9");
        paths.push_back(paths[i] + "/");
        // The empty path has no character to drop, so it only gains "9" and "/".
        if (!paths[i].empty()) paths.push_back(paths[i].substr(0, paths[i].size() - 1));
    }
    // Counts route and path pairs that matched, so the final check can tell whether the path list
    // still reaches the routes.
    int matched = 0;
    for (const Pair& route : kRoutes) {
        // Built once per route. A pattern the constructor refuses would throw here and fail the
        // test before any path is tried.
        const RoutePattern pattern(route.pattern);
        const std::regex regex(route.regex);
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::string(route.pattern) + " on " + path);
            std::smatch groups;
            const bool expected = std::regex_match(path, groups, regex);
            // Declared inside the loop, so each Match starts from an empty map and any leftover
            // entries come from this call alone.
            Params segments;
            // ASSERT stops the test at the first disagreement; the scoped trace names the route
            // and path that caused it.
            ASSERT_EQ(pattern.Match(path, segments), expected);
            if (!expected) {
                EXPECT_TRUE(segments.empty());
                continue;
            }
            ++matched;
            // Also catches a pattern that fills extra names, which the loop over route.names alone
            // would not notice.
            ASSERT_EQ(segments.size(), route.names.size());
            for (size_t g = 0; g < route.names.size(); ++g) {
                // Group 0 is the whole match, so segment g is compared with group g+1.
                EXPECT_EQ(segments.find(route.names[g])->second, groups[g + 1].str());
            }
        }
    }
    // Matches counted over all routes and paths; a floor of 40 keeps the comparison from passing
    // only because almost nothing matched.
    EXPECT_GT(matched, 40) << "the paths must reach most routes";
}

// Each input is 2,000,000 characters long. Every call must reach its answer, success or failure,
// within one test run.
TEST(RoutePattern, ALongPathCostsOnePassAndNoStack) {
    // Past what a recursive matcher's stack holds, on each type of segment.
    const std::string digits(2000000, '7'), letters(2000000, 'k');
    // Shared by every call below and never cleared, so the check on "c" reads what the successful
    // boards match stored.
    Params segments;
    // Fails because number, like its expression, takes at most 18 digits; file takes at most 64
    // characters; and the boards path lacks its second segment.
    EXPECT_FALSE(RoutePattern("/replays/{id:number}").Match("/replays/" + digits, segments));
    EXPECT_FALSE(RoutePattern("/static/{name:file}").Match("/static/" + letters, segments));
    EXPECT_FALSE(RoutePattern("/boards/{d:word}/{c:slug}").Match("/boards/" + letters, segments));
    EXPECT_TRUE(RoutePattern("/boards/{d:word}/{c:slug}")
                    .Match("/boards/" + letters + "/" + digits, segments));
    // The whole run of digits lands in the slug segment, since slug takes digits as well as
    // lower-case letters.
    EXPECT_EQ(segments.find("c")->second.size(), digits.size());
    EXPECT_TRUE(RoutePattern("/players/{name:rest}").Match("/players/" + letters, segments));
    // any takes slashes too, so "/x" after the letters stays inside the segment.
    EXPECT_TRUE(RoutePattern("/play/{path:any}").Match("/play/" + letters + "/x", segments));
}

// Every refused pattern is either malformed (empty, no leading slash, a segment with no type or no
// name, an unknown type, an unclosed or stray brace) or has a segment followed by text it could
// itself take. In the second case the matcher would have to go back to find where the segment
// ends.
TEST(RoutePattern, PatternsThatWouldNeedToGoBackAreRefused) {
    for (const char* bad : {"", "boards", "/a/{id}", "/a/{:number}", "/a/{id:numbers}",
                            "/a/{id:number", "/a/{x:word}{y:slug}", "/a/{x:number}9",
                            "/a/{x:slug}b", "/a/{x:rest}/b", "/a/}", "/a/{x:any}{y:any}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(RoutePattern{bad}, std::invalid_argument);
    }
    // Allowed because number never takes ".", so the segment's end is known the moment the dot is
    // read.
    EXPECT_NO_THROW(RoutePattern{"/a/{x:number}.json"});
}

// One raw request as a connection would have read it, and the status ParseRequest must report for
// it; what labels the trace.
struct RawCase {
    const char* what;
    std::string request;
    int status; // 0: read
};

// ParseRequest must return true exactly when the expected status is 0, and must write that status
// itself. The starting value of -1 shows up if it never does.
void ExpectStatuses(const std::vector<RawCase>& cases, const Limits& limits) {
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.what);
        Request req;
        int status = -1;
        EXPECT_EQ(ParseRequest(c.request, limits, req, status), c.status == 0);
        EXPECT_EQ(status, c.status);
    }
}

// Uses the default Limits, so the edge cases follow whatever lineBytes is set to.
TEST(ParseRequest, ARequestLinePastItsLimitIsRefusedAsTooLong) {
    Limits limits;
    // The target is "/players/" (9 bytes) plus targetBytes-9 letters, so it is exactly targetBytes
    // long. targetBytes must therefore be at least 9.
    const auto line = [](size_t targetBytes) {
        return "GET /players/" + std::string(targetBytes - 9, 'p') +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    };
    // "GET " and " HTTP/1.1" take 13 bytes of the line.
    ExpectStatuses(
        {{"a short line", line(100), 0},
         {"a line at the limit", line(limits.lineBytes - 13), 0},
         {"a byte more", line(limits.lineBytes - 12), 414},
         {"a line of 60 KB", line(60 * 1024), 414},
         {"a line of 60 KB, never ended", "GET /" + std::string(60 * 1024, 'a'), 414},
         {"headers past theirs",
          "GET / HTTP/1.1\r\nHost: a\r\nX: " + std::string(70000, 'x') + "\r\n\r\n", 431}},
        limits);
}

// An HTTP/1.1 request needs exactly one Host. Content-Length, if sent, must be a single unsigned
// number on its own, and chunked bodies are refused.
TEST(ParseRequest, HostAndLengthAreEachSentOnceAsHttpAsks) {
    // Carries no Host, so each case supplies its own headers.
    const std::string get = "GET /api/health HTTP/1.1\r\n";
    // Already carries its Host, so the cases vary only the body's framing.
    const std::string post = "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ExpectStatuses(
        {{"a Host", get + "Host: 127.0.0.1:8340\r\n\r\n", 0},
         {"a Host of a name and an IPv6 address", get + "Host: [::1]:80\r\n\r\n", 0},
         {"an empty Host", get + "Host:\r\n\r\n", 0},
         {"no Host", get + "Accept: */*\r\n\r\n", 400},
         {"no Host in HTTP/1.0", "GET /api/health HTTP/1.0\r\n\r\n", 0},
         {"two Hosts", get + "Host: a\r\nHost: a\r\n\r\n", 400},
         {"two Hosts in HTTP/1.0", "GET / HTTP/1.0\r\nHost: a\r\nhost: b\r\n\r\n", 400},
         {"a Host with a path", get + "Host: a/b\r\n\r\n", 400},
         {"a Host with a space", get + "Host: a b\r\n\r\n", 400},
         {"a length", post + "Content-Length: 4\r\n\r\nabcd", 0},
         {"two equal lengths", post + "Content-Length: 4\r\nContent-Length: 4\r\n\r\nabcd", 400},
         {"two lengths", post + "Content-Length: 4\r\nContent-Length: 5\r\n\r\nabcde", 400},
         {"a list of equal lengths", post + "Content-Length: 4, 4\r\n\r\nabcd", 400},
         {"a list of lengths", post + "Content-Length: 4,5\r\n\r\nabcd", 400},
         {"a signed length", post + "Content-Length: +4\r\n\r\nabcd", 400},
         {"chunks", post + "Transfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n", 411},
         {"a length beside chunks",
          post + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
          400},
         {"a body past the limit", post + "Content-Length: 2000000\r\n\r\n", 413},
         {"a broken escape in the path", "GET /players/%4 HTTP/1.1\r\nHost: a\r\n\r\n", 400}},
        Limits{});
}

// HttpDate writes only the first form. ParseHttpDate reads the three forms HTTP allows: the fixed
// GMT form, the dashed form with a two-digit year, and the asctime form with a space-padded day.
TEST(HttpDate, IsWrittenInOneFormAndReadInAllThree) {
    // All three texts below must read back to this same value.
    const std::time_t t = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT
    EXPECT_EQ(board::http::HttpDate(t), "Sun, 06 Nov 1994 08:49:37 GMT");
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(board::http::ParseHttpDate(text), std::optional<std::time_t>(t));
    }
    // Refused: empty or free text, a date without "GMT", a quoted date, and two dates joined as a
    // list.
    for (const char* text : {"", "yesterday", "Sun, 06 Nov 1994 08:49:37", "\"Sun, 06 Nov\"",
                             "Sun, 06 Nov 1994 08:49:37 GMT, Sun, 06 Nov 1994 08:49:37 GMT"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(board::http::ParseHttpDate(text));
    }
}

} // namespace

// The caps count an IPv6 client by its /64 (it usually holds the whole of it, so counting its
// addresses one by one would give it no limit), and an IPv4 client by its address however it comes.
TEST(ClientGroup, AnIpv6ClientIsItsSlash64AndAnIpv4OneItsAddress) {
    // Two addresses and whether ClientGroup must put them in the same group.
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The cases cover: interface bits past the first 64 ignored; a change in the fourth group
    // splitting them; link-local and loopback addresses following the same /64 rule; an
    // IPv4-mapped address joining its plain IPv4 form; and neighbouring IPv4 addresses kept apart
    // in either spelling.
    const Case cases[] = {
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"fe80::1", "fe80::2", true},
        {"127.0.0.2", "::ffff:127.0.0.2", true},
        {"127.0.0.2", "127.0.0.3", false},
        {"::ffff:127.0.0.2", "::ffff:127.0.0.3", false},
        {"::1", "::2", true},
    };
    // On failure the message prints both computed groups, so a wrong prefix length is visible at
    // once.
    for (const Case& c : cases)
        EXPECT_EQ(board::http::ClientGroup(c.a) == board::http::ClientGroup(c.b), c.same)
            << c.a << " and " << c.b << ": " << board::http::ClientGroup(c.a) << " / "
            << board::http::ClientGroup(c.b);
    // The group is written as the first four hex groups followed by "::/64", with the rest of the
    // address dropped.
    EXPECT_EQ(board::http::ClientGroup("2001:db8:1:2:3:4:5:6"), "2001:db8:1:2::/64");
    // A mapped address is written in dotted IPv4 form, the same string the plain IPv4 address
    // gives.
    EXPECT_EQ(board::http::ClientGroup("::ffff:127.0.0.9"), "127.0.0.9");
}
