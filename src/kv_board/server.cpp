/*
 * Builds the board's HTTP routes over a Store, a Verifier, an optional VideoMaker and an optional
 * LiveBoard: HTML pages, the JSON API under /api, replay files, videos and submissions.
 * SetUpRoutes first sets the body limit, an early check that refuses a body before it is read, and
 * error and exception handlers that answer through SendError in the kind of the route. The board
 * pages and the board JSON share one PageCache, whose text is given again for kPagesFreshFor and
 * is invalidated when a submission adds an entry, a live ranking ends, or the community or host
 * routes change something. Each route registered here is paired with MethodNotAllowed for the
 * methods it does not take.
 */
#include "kv_board/server.h"

#include "kv_board/community_pages.h"
#include "kv_board/entry_json.h"
#include "kv_board/listings.h"
#include "kv_board/live_routes.h"
#include "kv_board/page_cache.h"
#include "kv_board/pages.h"
#include "kv_board/replay_blob.h"
#include "kv_board/score_chart.h"
#include "kv_board/submission.h"
#include "kv_board/upload.h"
#include "kv_board/web_folder.h"

#include "records/replay.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

namespace board {

namespace {

// A board's JSON page holds kDefaultRows entries unless ?limit= asks for 1 to kMaxRows.
constexpr int64_t kDefaultRows = 50, kMaxRows = 200;
// How long a rendered board is given again: the delay before entries that other kv_board
// processes add to a shared database show here (this process's own show at once).
constexpr auto kPagesFreshFor = std::chrono::seconds(1);

// The page's form (a browser asks for HTML) gets a redirect; anything else JSON.
bool WantsHtml(const http::Request& req) {
    // A client that accepts both HTML and JSON is treated as an API client and gets JSON.
    const std::string accept = req.Header("Accept");
    return accept.find("text/html") != std::string::npos &&
           accept.find("application/json") == std::string::npos;
}

bool IsApi(const http::Request& req) {
    // Matches /api itself and everything below /api/, but not a path such as /apis.
    return req.path.rfind("/api/", 0) == 0 || req.path == "/api";
}

void SendJson(http::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.SetBody(body.dump(), "application/json");
}

// An error in the kind of the route: JSON under /api, a page elsewhere.
void SendError(const http::Request& req, http::Response& res, int status,
               const std::string& message) {
    res.status = status;
    if (IsApi(req) && !WantsHtml(req))
        res.SetBody(nlohmann::json{{"error", message}}.dump(), "application/json");
    else
        res.SetBody(ErrorPage(status, message), "text/html; charset=utf-8");
}

// Asks the client to end the connection after the answer: the body that follows is never read
// (the server reads and drops what still comes for a moment before it lets the connection go).
void CloseAfter(http::Response& res) {
    res.SetHeader("Connection", "close");
}

bool ParseCount(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    // At most 12 digits keeps stoll inside int64_t, so it cannot throw here; a sign, a space or
    // empty text is refused. Example: "050" gives 50 and passes for 0 to 1000000000, "-1" is
    // refused before any parse.
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoll(text);
    return value >= low && value <= high;
}

bool ParseCategory(const std::string& difficulty, const std::string& kind, Category& c) {
    // Tries each difficulty 0 to 2 with each second field 0 to 4 and keeps the pair whose two
    // slugs match the path, so only those 15 combinations name a board.
    for (int32_t d = 0; d < 3; ++d)
        for (int32_t p = 0; p <= 4; ++p) {
            const Category candidate{d, p};
            if (DifficultySlug(d) == difficulty && CategorySlug(candidate) == kind) {
                c = candidate;
                return true;
            }
        }
    return false;
}

void MethodNotAllowed(http::Server& server, const std::string& pattern, bool get, bool post) {
    // HEAD is listed with GET; the refusal is registered for GET or POST only when the route lacks
    // it, and for PUT, PATCH, DELETE and OPTIONS every time.
    const std::string allow = get && post ? "GET, HEAD, POST" : get ? "GET, HEAD" : "POST";
    const auto refuse = [allow](const http::Request& req, http::Response& res) {
        res.SetHeader("Allow", allow);
        SendError(req, res, 405, "method " + req.method + " is not allowed here (" + allow + ")");
    };
    if (!get) server.Get(pattern, refuse);
    if (!post) server.Post(pattern, refuse);
    server.Put(pattern, refuse);
    server.Patch(pattern, refuse);
    server.Delete(pattern, refuse);
    server.Options(pattern, refuse);
}

} // namespace

// kBusy leaves the switch and reaches the return below, which also answers for any value outside
// the listed states.
const char* StateName(VideoMaker::State state) {
    switch (state) {
    case VideoMaker::State::kNone:
        return "none";
    case VideoMaker::State::kQueued:
        return "queued";
    case VideoMaker::State::kMaking:
        return "making";
    case VideoMaker::State::kReady:
        return "ready";
    case VideoMaker::State::kFailed:
        return "failed";
    case VideoMaker::State::kBusy:
        break;
    }
    return "busy";
}

// Both URLs come from the id: for id 7, status_url is /api/replays/7/video/status, and video_url,
// set only when the video is ready, is /api/replays/7/video.
nlohmann::json VideoJson(int64_t id, const VideoMaker::Status& status) {
    const std::string url = "/api/replays/" + std::to_string(id) + "/video";
    nlohmann::json j = {{"status", StateName(status.state)}, {"status_url", url + "/status"}};
    if (status.state == VideoMaker::State::kReady) {
        j["video_url"] = url;
        j["content_type"] = VideoMaker::ContentType();
    }
    if (!status.message.empty()) j["error"] = status.message;
    return j;
}

// Without a VideoMaker the page offers no video; otherwise the maker's state for this file's hash
// decides, and its message is passed back through problem. The states not listed, kNone and kBusy,
// leave the offer to make one.
VideoOffer OfferOf(VideoMaker* videos, const std::string& sha256, std::string& problem) {
    if (!videos) return VideoOffer::kOff;
    const VideoMaker::Status s = videos->Of(sha256);
    problem = s.message;
    switch (s.state) {
    case VideoMaker::State::kReady:
        return VideoOffer::kReady;
    case VideoMaker::State::kQueued:
    case VideoMaker::State::kMaking:
        return VideoOffer::kOnItsWay;
    case VideoMaker::State::kFailed:
        return VideoOffer::kFailed;
    default:
        return VideoOffer::kCanMake;
    }
}

// The routes of the videos: asked for with a POST, followed at .../status, served when made.
void SetUpVideoRoutes(http::Server& server, Store& store, VideoMaker& videos) {
    // The three video routes look the entry up by id and then work only with its sha256, the key
    // the maker holds videos under.
    const std::string base = "/api/replays/{id:number}/video";
    server.Post(base, [&store, &videos](const http::Request& req, http::Response& res) {
        const auto e = store.Get(std::stoll(req.Segment("id")), false);
        if (!e) return SendError(req, res, 404, "no such replay");
        // Starts as ready and stays so when the video already exists, so a video already made is
        // never requested again.
        VideoMaker::State state = VideoMaker::State::kReady;
        if (!videos.Path(e->sha256)) {
            const auto packed = store.File(e->sha256);
            // The stored file is unpacked and refused as damaged when its frame declares more than
            // a whole replay or fails to decompress.
            const auto file = packed ? Decompress(*packed, kReplayFileSize) : std::nullopt;
            if (!file) return SendError(req, res, 500, "the stored file is damaged");
            int64_t frames = 0;
            // The length passed to the maker is the stages' frames summed and divided by 40: 2400
            // frames give 60.0.
            for (const StageScore& s : e->stages)
                frames += s.frames;
            state = videos.Request(e->sha256, DownloadName(*e), *file,
                                   static_cast<double>(frames) / 40.0);
        }
        // Only a busy maker is refused; a queued, making or ready state all go on to the answer
        // below.
        if (state == VideoMaker::State::kBusy) {
            res.SetHeader("Retry-After", "30");
            return SendError(req, res, 503, "videos are being made for others: try again later");
        }
        const std::string page = "/replays/" + std::to_string(e->id);
        // A browser's form is sent back to the replay's page with 303, so a reload does not post
        // again; an API client gets the status URL in Location, with 200 when the video is ready
        // and 202 while it is on its way.
        if (WantsHtml(req)) {
            res.status = 303;
            res.SetHeader("Location", page);
            return;
        }
        const std::string statusUrl = "/api/replays/" + std::to_string(e->id) + "/video/status";
        res.SetHeader("Location", statusUrl);
        SendJson(res, state == VideoMaker::State::kReady ? 200 : 202,
                 VideoJson(e->id, {state, ""}));
    });
    MethodNotAllowed(server, base, true, true);
    server.Get(base + "/status", [&store, &videos](const http::Request& req, http::Response& res) {
        const auto e = store.Get(std::stoll(req.Segment("id")), false);
        if (!e) return SendError(req, res, 404, "no such replay");
        SendJson(res, 200, VideoJson(e->id, videos.Of(e->sha256)));
    });
    MethodNotAllowed(server, base + "/status", true, false);
    server.Get(base, [&store, &videos](const http::Request& req, http::Response& res) {
        const auto e = store.Get(std::stoll(req.Segment("id")), false);
        if (!e) return SendError(req, res, 404, "no such replay");
        const auto path = videos.Path(e->sha256);
        std::error_code ec;
        // A missing path and a file whose size cannot be read both answer as not made.
        const uint64_t size = path ? std::filesystem::file_size(*path, ec) : 0;
        if (!path || ec) return SendError(req, res, 404, "the video of this replay is not made");
        videos.Watched(e->sha256);
        // Streamed from the file, which is only ever replaced whole.
        auto in = std::make_shared<std::ifstream>(*path, std::ios::binary);
        if (!*in) return SendError(req, res, 404, "the video of this replay is not made");
        res.SetHeader("Content-Disposition", "inline; filename=\"replay-" + std::to_string(e->id) +
                                                 "." + VideoMaker::Extension() + "\"");
        // The body is read on demand: each call seeks to the offset asked for and reads at most 64
        // KB, so a long video is never held in memory whole, and a read of nothing ends the
        // stream. The lambda holds the shared ifstream, so the file stays open as long as the body
        // is being sent.
        res.SetBodySource(static_cast<size_t>(size), VideoMaker::ContentType(),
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
}

// The handlers capture store, verifier and the live board by reference, so these must outlive
// every request the server answers.
void SetUpRoutes(http::Server& server, Store& store, Verifier& verifier, VideoMaker* videos,
                 const std::string& webFolder, const CommunityOptions& rules, LiveBoard* live) {
    LinkPlayPage(!webFolder.empty());
    // One Community shared by the replay routes, the submission route and the community routes;
    // each lambda holds it, so it lives as long as they do.
    auto community = std::make_shared<Community>(store, rules.caps);
    // The body a submission may send; the server's other limits (headers, deadlines,
    // connections) are its own.
    server.limits.bodyBytes = MaxUploadBytes();

    // A declared length past the limit is refused before a byte of the body is read.
    server.SetEarlyCheck([](const http::Request& req, http::Response& res) {
        // A length that is not plain digits, or has more than 12 of them, is refused as too large
        // as well: 413 rather than 400, with the connection closed so the unread body is dropped.
        const std::string length = req.Header("Content-Length");
        int64_t n = 0;
        if (!length.empty() && (!ParseCount(length, 0, INT64_C(999999999999), n) ||
                                static_cast<uint64_t>(n) > MaxUploadBytes())) {
            CloseAfter(res);
            SendError(req, res, 413,
                      "the request is larger than a replay (at most " +
                          std::to_string(MaxUploadBytes()) + " bytes)");
            return true;
        }
        // A body without a declared length (chunked) would be read before its size is known.
        if (req.method == "POST" && length.empty()) {
            CloseAfter(res);
            SendError(req, res, 411, "send the request with its length (Content-Length)");
            return true;
        }
        return false;
    });

    server.SetErrorHandler([](const http::Request& req, http::Response& res) {
        // A handler that already wrote a body keeps it; only bare statuses raised by the server
        // itself get a message, in the route's kind.
        if (!res.body.empty()) return;
        const int status = res.status;
        SendError(req, res, status,
                  status == 404   ? "nothing here: " + req.path
                  : status == 413 ? "the request is larger than a replay"
                  : status == 400 ? "a request that cannot be read"
                  : status == 411 ? "send the request with its length (Content-Length)"
                  : status == 414 ? "the request's address is longer than 8 KB"
                  : status == 416 ? "the range asked for is past the file's end"
                  : status == 431 ? "the request's headers are larger than 64 KB"
                                  : "the request failed");
    });
    // A DbError answers 503 with Retry-After; anything else is logged to stderr with its method
    // and path and answers 500 with the exception's text, or "unknown" when the thrown object is
    // not a std::exception.
    server.SetExceptionHandler(
        [](const http::Request& req, http::Response& res, std::exception_ptr ep) {
            std::string why = "unknown";
            try {
                std::rethrow_exception(ep);
            } catch (const DbError& e) {
                // The database restarting, away or slow: nothing the request did, and it may be
                // sent again in a moment.
                res.SetHeader("Retry-After", "5");
                return SendError(req, res, 503,
                                 std::string("the database cannot be reached just now (") +
                                     e.what() + "): try again later");
            } catch (const std::exception& e) {
                why = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "kv_board: %s %s: %s\n", req.method.c_str(), req.path.c_str(),
                         why.c_str());
            SendError(req, res, 500, "the server failed: " + why);
        });

    // The pages.
    auto cache = std::make_shared<PageCache>(kPagesFreshFor);
    // The body and its ETag come from the cache; IndexPage runs only when the key "/" holds no
    // copy fresh within kPagesFreshFor.
    server.Get("/", [&store, cache](const http::Request&, http::Response& res) {
        std::string etag;
        res.SetBody(*cache->Get(
                        "/", [&] { return IndexPage(store.Counts()); }, &etag),
                    "text/html; charset=utf-8");
        res.SetHeader("ETag", etag);
    });
    MethodNotAllowed(server, "/", true, false);
    server.Get("/boards/{difficulty:word}/{category:slug}",
               [&store, cache](const http::Request& req, http::Response& res) {
                   Category c;
                   int64_t offset = 0;
                   if (!ParseCategory(req.Segment("difficulty"), req.Segment("category"), c))
                       return SendError(req, res, 404, "no such board");
                   // Without ?offset= the page starts at 0; with it, the text must be digits from
                   // 0 to 1000000000, so "abc" or "-5" answers 400.
                   if (req.HasParam("offset") &&
                       !ParseCount(req.Param("offset"), 0, INT64_C(1000000000), offset))
                       return SendError(req, res, 400, "offset must be a whole number from 0");
                   // ?player= skips the page: the player's place on this board is looked up and
                   // the client is sent there with 303, or given 404 when the name has no entry
                   // here.
                   if (req.HasParam("player")) {
                       const std::string name = req.Param("player");
                       const auto place = PlaceUrl(store, c, name);
                       if (!place) return SendError(req, res, 404, name + " is not on this board");
                       res.status = 303;
                       return res.SetHeader("Location", *place);
                   }
                   // The key holds everything the page depends on, so each board and each offset
                   // is cached on its own: offset 50 of a board never gets the body of offset 0.
                   const std::string key = "board " + DifficultySlug(c.difficulty) + " " +
                                           CategorySlug(c) + " " + std::to_string(offset);
                   std::string etag;
                   res.SetBody(*cache->Get(
                                   key, [&] { return BoardPageAt(store, c, offset); }, &etag),
                               "text/html; charset=utf-8");
                   res.SetHeader("ETag", etag);
               });
    MethodNotAllowed(server, "/boards/{difficulty:word}/{category:slug}", true, false);
    // A player's page; /player?name= for names a path cannot hold ("..").
    const auto player = [&store](const http::Request& req, http::Response& res,
                                 const std::string& name) {
        int64_t offset = 0;
        if (req.HasParam("offset") &&
            !ParseCount(req.Param("offset"), 0, INT64_C(1000000000), offset))
            return SendError(req, res, 400, "offset must be a whole number from 0");
        // No page means the store has no entries under this name, which answers 404; the HTML
        // player page is not cached.
        const auto page = PlayerPageAt(store, name, offset);
        if (!page) return SendError(req, res, 404, "no entries of this player");
        res.SetBody(*page, "text/html; charset=utf-8");
    };
    server.Get("/players/{name:rest}", [player](const http::Request& req, http::Response& res) {
        player(req, res, req.Segment("name"));
    });
    server.Get("/player", [player](const http::Request& req, http::Response& res) {
        player(req, res, req.Param("name"));
    });
    MethodNotAllowed(server, "/player", true, false);
    MethodNotAllowed(server, "/players/{name:rest}", true, false);
    server.Get("/replays/{id:number}", [&store, videos, webFolder,
                                        community](const http::Request& req, http::Response& res) {
        // A hidden entry gets its hidden page in place of the replay page, before any video state
        // is looked up.
        const auto e = store.Get(std::stoll(req.Segment("id")));
        if (!e) return SendError(req, res, 404, "no such replay");
        if (const auto hidden = community->Hidden(e->id))
            return res.SetBody(HiddenPage(*e, *hidden), "text/html; charset=utf-8");
        std::string problem;
        const VideoOffer offer = OfferOf(videos, e->sha256, problem);
        res.SetBody(ReplayPageOf(store, *e, offer, problem, !webFolder.empty()),
                    "text/html; charset=utf-8");
    });
    MethodNotAllowed(server, "/replays/{id:number}", true, false);
    // Finding things: the newest entries and records (pages and feeds), the players, refusals.
    const auto offsetOf = [](const http::Request& req, int64_t& offset) {
        // An absent offset leaves 0; a present one must pass the same check as on the boards.
        return !req.HasParam("offset") ||
               ParseCount(req.Param("offset"), 0, INT64_C(1000000000), offset);
    };
    // Two passes: false registers /recent and /feeds/entries.atom, true registers /records and
    // /feeds/records.atom; records is captured by value so each handler keeps its own.
    for (const bool records : {false, true}) {
        const std::string page = records ? "/records" : "/recent";
        server.Get(
            page, [&store, offsetOf, records](const http::Request& req, http::Response& res) {
                int64_t offset = 0;
                if (!offsetOf(req, offset))
                    return SendError(req, res, 400, "offset must be a whole number from 0");
                res.SetBody(RecentPageAt(store, records, offset), "text/html; charset=utf-8");
            });
        MethodNotAllowed(server, page, true, false);
        const std::string feed = records ? "/feeds/records.atom" : "/feeds/entries.atom";
        server.Get(feed, [&store, records](const http::Request&, http::Response& res) {
            res.SetBody(FeedOf(store, records), "application/atom+xml; charset=utf-8");
        });
        MethodNotAllowed(server, feed, true, false);
    }
    server.Get("/players", [&store, offsetOf](const http::Request& req, http::Response& res) {
        int64_t offset = 0;
        if (!offsetOf(req, offset))
            return SendError(req, res, 400, "offset must be a whole number from 0");
        const std::string search = req.Param("q");
        // The search is refused above 256 bytes before it reaches the store.
        if (search.size() > 256) return SendError(req, res, 400, "the search is too long");
        res.SetBody(PlayersPageAt(store, search, offset), "text/html; charset=utf-8");
    });
    MethodNotAllowed(server, "/players", true, false);
    server.Get("/refusals/{id:number}", [&store](const http::Request& req, http::Response& res) {
        const auto r = store.GetRefusal(std::stoll(req.Segment("id")));
        if (!r) return SendError(req, res, 404, "no such refusal");
        res.SetBody(RefusalPage(*r), "text/html; charset=utf-8");
    });
    MethodNotAllowed(server, "/refusals/{id:number}", true, false);
    server.Get("/api/refusals/{id:number}",
               [&store](const http::Request& req, http::Response& res) {
                   const auto r = store.GetRefusal(std::stoll(req.Segment("id")));
                   if (!r) return SendError(req, res, 404, "no such refusal");
                   SendJson(res, 200,
                            {{"id", r->id},
                             {"name", r->name},
                             {"status", r->status},
                             {"reason", r->reason},
                             {"sha256", r->sha256},
                             {"submitted_at", r->submittedAt},
                             {"url", "/refusals/" + std::to_string(r->id)}});
               });
    MethodNotAllowed(server, "/api/refusals/{id:number}", true, false);
    server.Get("/static/{name:file}", [](const http::Request& req, http::Response& res) {
        std::string type;
        const char* data = StaticFile(req.Segment("name"), type);
        if (!data) return SendError(req, res, 404, "no such file");
        // The file's text and type come from StaticFile; clients may keep it for an hour.
        res.SetHeader("Cache-Control", "public, max-age=3600");
        res.SetBody(data, type);
    });
    MethodNotAllowed(server, "/static/{name:file}", true, false);

    // The JSON API. Health is asked by monitors and proxies: it goes ahead of the queue.
    server.AnswerFirst("/api/health");
    server.Get("/api/health", [&store, &verifier](const http::Request&, http::Response& res) {
        nlohmann::json j;
        j["database"] = store.Kind();
        // Only DbError is caught here: with the database away the answer still lists the queue,
        // and a full disk or read-only database reports degraded yet answers 200.
        try {
            const Store::Health h = store.CheckHealth();
            j["schema"] = h.schema;
            j["entries"] = h.entries;
            // Pages are read while entries cannot be written (a full disk, a read-only database).
            j["status"] = h.writeProblem.empty() ? "ok" : "degraded";
            if (!h.writeProblem.empty()) j["writes"] = h.writeProblem;
        } catch (const DbError& e) {
            j["status"] = "database unreachable";
            j["error"] = e.what();
        }
        j["workers"] = verifier.Workers();
        j["queue"] = {{"running", verifier.Running()},
                      {"waiting", verifier.Waiting()},
                      {"limit", verifier.QueueLimit()}};
        // Only an unreachable database gives 503 and Retry-After, so a monitor sees a degraded
        // board as up.
        const bool unreachable = j["status"] == "database unreachable";
        if (unreachable) res.SetHeader("Retry-After", "5");
        SendJson(res, unreachable ? 503 : 200, j);
    });
    MethodNotAllowed(server, "/api/health", true, false);
    server.Get("/api/boards/{difficulty:word}/{category:slug}", [&store, cache,
                                                                 live](const http::Request& req,
                                                                       http::Response& res) {
        Category c;
        int64_t offset = 0, limit = kDefaultRows;
        if (!ParseCategory(req.Segment("difficulty"), req.Segment("category"), c))
            return SendError(req, res, 404, "no such board");
        if (req.HasParam("offset") &&
            !ParseCount(req.Param("offset"), 0, INT64_C(1000000000), offset))
            return SendError(req, res, 400, "offset must be a whole number from 0");
        if (req.HasParam("limit") && !ParseCount(req.Param("limit"), 1, kMaxRows, limit))
            return SendError(req, res, 400,
                             "limit must be a whole number from 1 to " + std::to_string(kMaxRows));
        // Keyed apart from the HTML board, with offset and limit in the key, so the page and the
        // API never share a cached body.
        const std::string key = "api " + DifficultySlug(c.difficulty) + " " + CategorySlug(c) +
                                " " + std::to_string(offset) + " " + std::to_string(limit);
        std::string etag;
        const auto body = cache->Get(
            key,
            [&] {
                int64_t total = 0;
                auto rows = store.Board(c, offset, limit, total);
                // Mark runs inside the render, so the marks become part of the cached text and
                // change only when the cache renders the key again.
                if (live) live->Mark(rows);
                nlohmann::json j;
                j["difficulty"] = DifficultySlug(c.difficulty);
                j["category"] = CategorySlug(c);
                j["total"] = total;
                j["offset"] = offset;
                j["limit"] = limit;
                j["entries"] = nlohmann::json::array();
                for (const Entry& e : rows)
                    j["entries"].push_back(EntryObject(e, false));
                return j.dump();
            },
            &etag);
        res.SetBody(*body, "application/json");
        res.SetHeader("ETag", etag);
    });
    MethodNotAllowed(server, "/api/boards/{difficulty:word}/{category:slug}", true, false);
    server.Get("/api/replays/{id:number}", [&store, community, live](const http::Request& req,
                                                                     http::Response& res) {
        auto e = store.Get(std::stoll(req.Segment("id")));
        if (!e) return SendError(req, res, 404, "no such replay");
        // A hidden entry answers 410 with its id and the reason in JSON, in place of the entry.
        if (const auto hidden = community->Hidden(e->id))
            return SendJson(res, 410,
                            {{"id", e->id}, {"hidden", true}, {"error", HiddenText(*hidden)}});
        if (live) live->Mark(*e);
        SendJson(res, 200, EntryObject(*e, true));
    });
    MethodNotAllowed(server, "/api/replays/{id:number}", true, false);
    server.Get("/api/replays/{id:number}/file", [&store, community](const http::Request& req,
                                                                    http::Response& res) {
        const auto e = store.Get(std::stoll(req.Segment("id")), false);
        if (!e) return SendError(req, res, 404, "no such replay");
        if (const auto hidden = community->Hidden(e->id))
            return SendError(req, res, 410, "this entry is " + HiddenText(*hidden));
        const auto packed = store.File(e->sha256);
        // Unpacked in full, and refused as damaged when the frame declares more than
        // kReplayFileSize bytes or fails to decompress.
        const auto file = packed ? Decompress(*packed, kReplayFileSize) : std::nullopt;
        if (!file) return SendError(req, res, 500, "the stored file is damaged");
        res.SetHeader("Content-Disposition", "attachment; filename=\"" + DownloadName(*e) + "\"");
        res.SetBody(*file, "application/octet-stream");
    });
    MethodNotAllowed(server, "/api/replays/{id:number}/file", true, false);
    // Video routes exist only with a VideoMaker; without one, OfferOf gives kOff and the replay
    // page offers no video.
    if (videos) SetUpVideoRoutes(server, store, *videos);
    if (live) {
        // A finished live ranking clears the cached pages, so its result shows at once instead of
        // after kPagesFreshFor.
        live->OnRanked([cache] { cache->Invalidate(); });
        SetUpLiveRoutes(server, *live, !webFolder.empty());
    }

    // The near-copy share is copied into the handler, since rules is only borrowed for this call.
    server.Post("/api/replays", [&store, &verifier, cache, community, share = rules.nearCopyShare](
                                    const http::Request& req, http::Response& res) {
        // A nonzero status from ReadUpload is sent as it is; otherwise TakeSubmission builds the
        // whole answer (status, headers, body), and the cache is cleared only when an entry was
        // added.
        Upload u = ReadUpload(req);
        if (u.status != 0) return SendError(req, res, u.status, u.message);
        const Answer a = TakeSubmission(store, *community, verifier, u, WantsHtml(req), share);
        if (a.added) cache->Invalidate();
        res.status = a.status;
        for (const auto& [name, value] : a.headers)
            res.SetHeader(name, value);
        if (!a.body.empty()) res.SetBody(a.body, a.contentType);
    });
    MethodNotAllowed(server, "/api/replays", false, true);
    SetUpCommunityRoutes(server, store, *community, [cache, community] { cache->Invalidate(); });
    // The host routes are set up only when a host key is configured.
    if (!rules.hostKey.empty())
        SetUpHostRoutes(server, *community, rules.hostKey, [cache] { cache->Invalidate(); });
    SetUpWebRoutes(server, webFolder);
}

} // namespace board
