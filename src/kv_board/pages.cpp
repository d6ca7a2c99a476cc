/*
 * Renders the score board's HTML pages, its two Atom feeds and its one static style sheet, all as
 * strings put together by concatenation. Each page builder makes a body from small helpers:
 * separated numbers, UTC dates, board and player links, the score chart and the page links. It
 * then hands the body to Document, which adds the shared head, the site navigation and the footer.
 * Text that comes from players or the database goes through HtmlEscape, and parts of URLs go
 * through UrlEncode. LinkPlayPage sets a process-wide flag that Document reads, so the Play link
 * only shows in pages rendered after it was set to true.
 */
#include "kv_board/pages.h"

#include "kv_board/page_pictures.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace board {

namespace {

// Indexed by difficulty 0 to 2. DifficultyName gives "?" for any other value.
const char* const kDifficultyNames[] = {"EASY", "NORMAL", "HARD"};
// Every time shown is a frame count divided by this: 2,400 frames are 60 s, shown as "1:00".
constexpr int kFramesPerSecond = 40;

std::string DifficultyName(int32_t d) {
    return d >= 0 && d <= 2 ? kDifficultyNames[d] : "?";
}

// A practiceStage of 0 is the whole run. Any other value is named as a practice stage, even one
// outside 1 to 4.
std::string CategoryName(const Category& c) {
    return c.practiceStage == 0 ? "whole run"
                                : "practice of stage " + std::to_string(c.practiceStage);
}

std::string BoardTitle(const Category& c) {
    return DifficultyName(c.difficulty) + " · " + CategoryName(c);
}

// Category {1, 2} gives "/boards/normal/stage2". The slugs map a difficulty outside 0–2 to
// "normal" and a stage outside 1–4 to "run", so a URL always names one of the fifteen boards, even
// where the title shows "?".
std::string BoardUrl(const Category& c) {
    return "/boards/" + DifficultySlug(c.difficulty) + "/" + CategorySlug(c);
}

} // namespace

// A name of dots only ("." or "..") goes in a query instead of the path. So does the empty name,
// for which find_first_not_of also gives npos, giving "/player?name=". Other names become a path
// segment, so "Ann Lee" gives "/players/Ann%20Lee".
std::string PlayerUrl(const std::string& name) {
    // A path segment of "." or ".." (however encoded) is taken away by the browser itself.
    if (name.find_first_not_of('.') == std::string::npos) return "/player?name=" + UrlEncode(name);
    return "/players/" + UrlEncode(name);
}

namespace {
std::string ReplayUrl(int64_t id) {
    return "/replays/" + std::to_string(id);
}
std::string FileUrl(int64_t id) {
    return "/api/replays/" + std::to_string(id) + "/file";
}

// A number as text with thousands separators ("1,721,400"): read aloud, searched and copied as it
// is shown; its plain value in data-value.
std::string Number(int64_t value, const char* extraClass = "") {
    const std::string text = std::to_string(value);
    std::string html = "<span class=\"num";
    if (*extraClass) html += std::string(" ") + extraClass;
    return html + "\" data-value=\"" + text + "\">" + Thousands(value) + "</span>";
}

// Times are in UTC. When gmtime_r cannot convert the value, the cell is left empty. 0 gives
// datetime "1970-01-01T00:00:00Z", shown as "1970-01-01 00:00".
std::string Date(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return "";
    char iso[32], shown[32];
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M", &tm);
    return std::string("<time datetime=\"") + iso + "\">" + shown + "</time>";
}

// The first and last stage in the entry's order, such as "2–4", or one number when they are the
// same. An entry without stages shows a dash.
std::string StagesReached(const Entry& e) {
    if (e.stages.empty()) return "–";
    const int32_t first = e.stages.front().stage, last = e.stages.back().stage;
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "–" + std::to_string(last);
}

// Cut down to whole seconds, never rounded: 4,850 frames are 121 s, shown as "2:01".
std::string Duration(int64_t frames) {
    const int64_t seconds = frames / kFramesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// A state hash as 16 lower-case hex digits, padded with zeros. The buffer holds exactly those 16
// digits and the terminator.
std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Set only through LinkPlayPage and read by Document each time a page is made.
bool PlayLinked = false;

// The title is escaped here, but the body goes in as it is, so every builder escapes its own
// player-given text before passing it.
std::string Document(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" +
           HtmlEscape(title) +
           " – KORVANTH score board</title>\n"
           "<link rel=\"stylesheet\" href=\"/static/board.css\">\n"
           "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New entries\" "
           "href=\"/feeds/entries.atom\">\n"
           "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New records\" "
           "href=\"/feeds/records.atom\">\n</head>\n<body>\n"
           "<header><a class=\"logo\" href=\"/\" aria-label=\"KORVANTH score board\"></a>"
           "<p class=\"tagline\">Score board · every score re-played by the server</p>"
           "<nav class=\"site\"><a href=\"/\">Boards</a> · <a href=\"/recent\">Recent</a> · <a "
           "href=\"/records\">Records</a> · <a href=\"/players\">Players</a>" +
           std::string(PlayLinked ? " · <a href=\"/play/\">Play</a>" : "") +
           "</nav></header>\n"
           "<main>\n" +
           body +
           "</main>\n<footer><p>A score here is what the game's own rules give to the inputs in "
           "its replay, played again by this server. It shows that the run was played by the "
           "game's rules, not who flew it.</p></footer>\n</body>\n</html>\n";
}

// The other boards of the same kind, so a phone needs no back button.
std::string BoardNav(const Category& current) {
    // Three rows, one per difficulty, each with five links: the whole run ("RUN") and stages 1–4
    // ("ST1"…"ST4"). The link of the board being shown carries aria-current, which the style sheet
    // marks in gold.
    std::string html = "<nav class=\"boards\" aria-label=\"Boards\">";
    for (int32_t d = 0; d < 3; ++d) {
        html += "<ul>";
        for (int32_t s = 0; s <= 4; ++s) {
            const Category c{d, s};
            const bool here =
                c.difficulty == current.difficulty && c.practiceStage == current.practiceStage;
            html += "<li><a href=\"" + BoardUrl(c) + "\"" + (here ? " aria-current=\"page\"" : "") +
                    ">" + DifficultyName(d) + " " +
                    (s == 0 ? std::string("RUN") : "ST" + std::to_string(s)) + "</a></li>";
        }
        html += "</ul>";
    }
    return html + "</nav>\n";
}

// Finds a player's place on a board: the page that holds it.
std::string FindForm(const std::string& boardUrl) {
    // Sends the searched name as `player` in a GET to the board's own URL, so the board's handler
    // is the one that finds the page.
    return "<form class=\"find\" method=\"get\" action=\"" + boardUrl +
           "\"><label>Find a player's rank <input type=\"search\" name=\"player\" "
           "maxlength=\"64\"></label> <button type=\"submit\">Go</button></form>\n";
}

// Posts `name`, `replay` and `key` as multipart form data to /api/replays. The length and required
// attributes only guide the browser.
std::string UploadForm() {
    return "<section class=\"upload\"><h2>Submit a replay</h2>\n"
           "<form method=\"post\" action=\"/api/replays\" enctype=\"multipart/form-data\">\n"
           "<label>Name (1–16 characters)<input type=\"text\" name=\"name\" required "
           "minlength=\"1\" maxlength=\"16\" autocomplete=\"nickname\"></label>\n"
           "<label>Replay file (replay_w.kvr or replay_f.kvr)<input type=\"file\" "
           "name=\"replay\" required accept=\".kvr\"></label>\n"
           "<label>Player key (from your name's first entry; none for a new name)<input "
           "type=\"password\" name=\"key\" autocomplete=\"off\"></label>\n"
           "<button type=\"submit\">Submit</button>\n"
           "</form>\n<p class=\"note\">The server plays the replay again and ranks the score "
           "it finds. The same from the command line: <code>kv_replay --submit URL --name NAME "
           "FILE</code></p></section>\n";
}

std::string ChartSvg(const Entry& e) {
    const ScoreChart& c = e.chart;
    // The early return also makes the calls to c.points.front() below safe to reach.
    if (c.points.empty()) return "<p class=\"note\">No chart was kept for this replay.</p>\n";
    constexpr int kW = 640, kH = 260, kLeft = 78, kRight = 12, kTop = 14, kBottom = 30;
    // Both start at 1, so X and Y never divide by zero, even when every point stands at frame 0
    // with score 0.
    int64_t lastFrame = 1, top = 1;
    for (const auto& p : c.points) {
        lastFrame = std::max<int64_t>(lastFrame, p.frame);
        top = std::max<int64_t>(top, p.score);
    }
    for (int32_t f : c.stageStarts)
        lastFrame = std::max<int64_t>(lastFrame, f);
    for (int32_t f : c.hits)
        lastFrame = std::max<int64_t>(lastFrame, f);
    // A round top: 1, 2 or 5 times a power of ten.
    int64_t scale = 1;
    // `scale` ends as the largest power of ten whose tenfold is not below `top`. Top 1,721,400
    // gives scale 1,000,000 and yTop 2,000,000. Top 37 gives scale 10 and yTop 50. Top 1 gives
    // yTop 1.
    while (scale * 10 < top)
        scale *= 10;
    const int64_t yTop = top <= scale       ? scale
                         : top <= 2 * scale ? 2 * scale
                         : top <= 5 * scale ? 5 * scale
                                            : 10 * scale;
    // The plot is 550 × 216 units inside the 640 × 260 view box. The margins leave room for the
    // score labels on the left and the times below.
    const double plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
    // Frame 0 falls on the left edge of the plot and lastFrame on its right edge. Score 0 falls on
    // the bottom and yTop on the top.
    auto X = [&](int64_t f) { return kLeft + plotW * static_cast<double>(f) / lastFrame; };
    auto Y = [&](int64_t s) { return kTop + plotH * (1.0 - static_cast<double>(s) / yTop); };
    auto Fmt = [](double v) {
        char t[32];
        std::snprintf(t, sizeof t, "%.1f", v);
        return std::string(t);
    };
    // The score in effect at `frame`: that of the last point at or before it, with the points
    // taken in frame order. A frame before every point gets the first point's score.
    auto ScoreAt = [&](int32_t frame) {
        int32_t s = c.points.front().score;
        for (const auto& p : c.points) {
            if (p.frame > frame) break;
            s = p.score;
        }
        return s;
    };
    std::string svg = "<figure class=\"chart\"><svg id=\"score-chart\" viewBox=\"0 0 " +
                      std::to_string(kW) + " " + std::to_string(kH) +
                      "\" role=\"img\" aria-labelledby=\"chart-caption\">\n";
    // The grid: four score lines, and the time at a round step that gives a run of any length a
    // few marks (every 5 s for a short practice, every minute or more for a whole run).
    for (int i = 0; i <= 4; ++i) {
        // Integer steps of a quarter: yTop 2,000,000 gives lines at 0, 500,000, 1,000,000,
        // 1,500,000 and 2,000,000.
        const int64_t s = yTop * i / 4;
        svg += "<line class=\"grid\" x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
               std::to_string(kW - kRight) + "\" y1=\"" + Fmt(Y(s)) + "\" y2=\"" + Fmt(Y(s)) +
               "\"/><text class=\"axis\" x=\"" + std::to_string(kLeft - 6) + "\" y=\"" +
               Fmt(Y(s) + 4) + "\" text-anchor=\"end\">" + std::to_string(s) + "</text>\n";
    }
    // The first step in the list that splits the run into fewer than 8 parts. A 10 s run (400
    // frames) is marked every 5 s. A 10 min run (24,000 frames) goes through 5, 10, 15, 30 and 60
    // s, and 120 s (5 parts) is the first to fit. A run too long for any of them keeps 1,200 s.
    int64_t step = 0;
    for (const int64_t seconds : {5, 10, 15, 30, 60, 120, 300, 600, 1200}) {
        step = seconds * kFramesPerSecond;
        if (lastFrame / step < 8) break;
    }
    for (int64_t f = 0; f <= lastFrame; f += step)
        svg += "<text class=\"axis time\" x=\"" + Fmt(X(f)) + "\" y=\"" + std::to_string(kH - 10) +
               "\" text-anchor=\"middle\">" + Duration(f) + "</text>\n";
    // The i-th stage start is named after the entry's i-th stage when it has one, else it is
    // numbered i + 1.
    for (size_t i = 0; i < c.stageStarts.size(); ++i) {
        const int32_t f = c.stageStarts[i];
        const int32_t stage = i < e.stages.size() ? e.stages[i].stage : static_cast<int32_t>(i) + 1;
        const std::string x = Fmt(X(f));
        svg += "<g class=\"stage-start\" id=\"stage-start-" + std::to_string(stage) +
               "\" data-frame=\"" + std::to_string(f) + "\"><line x1=\"" + x + "\" x2=\"" + x +
               "\" y1=\"" + std::to_string(kTop) + "\" y2=\"" + std::to_string(kH - kBottom) +
               "\"/><text x=\"" + Fmt(X(f) + 4) + "\" y=\"" + std::to_string(kTop + 12) +
               "\">STAGE " + std::to_string(stage) + "</text><title>Stage " +
               std::to_string(stage) + " starts at " + Duration(f) + "</title></g>\n";
    }
    // A step line: each H runs at the old score to the next point's frame, and each V then jumps
    // to its score. So the score stays level between points, as it does in the game.
    svg += "<path class=\"score\" d=\"M" + Fmt(X(c.points.front().frame)) + " " +
           Fmt(Y(c.points.front().score));
    for (size_t i = 1; i < c.points.size(); ++i)
        svg += " H" + Fmt(X(c.points[i].frame)) + " V" + Fmt(Y(c.points[i].score));
    svg += "\"/>\n";
    // Each hit sits on the score line at its frame, numbered from 1 in its id, with its time and
    // frame in its tooltip.
    for (size_t i = 0; i < c.hits.size(); ++i) {
        const int32_t f = c.hits[i];
        svg += "<circle class=\"hit\" id=\"hit-" + std::to_string(i + 1) + "\" data-frame=\"" +
               std::to_string(f) + "\" cx=\"" + Fmt(X(f)) + "\" cy=\"" + Fmt(Y(ScoreAt(f))) +
               "\" r=\"5\"><title>Hit at " + Duration(f) + " (frame " + std::to_string(f) +
               ")</title></circle>\n";
    }
    svg += "</svg><figcaption id=\"chart-caption\">Score over the run: dashed lines mark where "
           "each stage starts, red rings where the ship was hit (" +
           std::to_string(c.hits.size()) + (c.hits.size() == 1 ? " hit" : " hits") +
           ").</figcaption></figure>\n";
    return svg;
}

// The links to the other pages of a list: the one before and after, and page numbers (the first,
// the last, and two either side of this one). `url` ends in "?" or "&".
std::string PageLinks(const std::string& url, int64_t offset, int64_t shown, int64_t total,
                      int64_t rows, const char* before, const char* after) {
    // When everything fits on the page at offset 0, there are no links at all.
    const int64_t shownEnd = offset + shown;
    if (offset == 0 && shownEnd >= total) return "";
    std::string html = "<nav class=\"pages\" aria-label=\"Pages\">";
    // The page before never starts below 0: offset 30 with 50 rows links to offset 0.
    if (offset > 0)
        html += "<a rel=\"prev\" href=\"" + url +
                "offset=" + std::to_string(std::max<int64_t>(0, offset - rows)) + "\">" + before +
                "</a>";
    // Shown as 1-based positions, such as "51–100 of 1,234". An empty page shows "offset–offset".
    html += "<span>" + Thousands(shown == 0 ? offset : offset + 1) + "–" + Thousands(shownEnd) +
            " of " + Thousands(total) + "</span>";
    // Pages are counted by rounding up: 1,234 rows at 50 a page make 25 pages. `here` is the page
    // holding `offset`.
    const int64_t pages = (total + rows - 1) / rows, here = offset / rows;
    if (pages > 1) {
        html += "<span class=\"numbers\">Page";
        int64_t last = -1;
        for (int64_t p = 0; p < pages; ++p) {
            // Only the first page, the last page and two pages either side of this one are linked,
            // and a gap is shown as "…". With offset 500 and 50 rows (here 10), pages 1, 9–13 and
            // 25 are shown, with an ellipsis before 9 and before 25.
            if (p != 0 && p != pages - 1 && (p < here - 2 || p > here + 2)) continue;
            if (last >= 0 && p > last + 1) html += " …";
            // A page is shown in bold as the current one only when `offset` falls exactly on its
            // start. With an offset of 75, every page is a link, its own too.
            html += p == here && offset == p * rows
                        ? " <b aria-current=\"page\">" + Thousands(p + 1) + "</b>"
                        : " <a href=\"" + url + "offset=" + std::to_string(p * rows) + "\">" +
                              Thousands(p + 1) + "</a>";
            last = p;
        }
        html += "</span>";
    }
    // The next page starts right after the last row shown, so a list can go on from any offset.
    if (shownEnd < total && shown > 0)
        html += "<a rel=\"next\" href=\"" + url + "offset=" + std::to_string(shownEnd) + "\">" +
                after + "</a>";
    return html + "</nav>\n";
}

// A rank of 0 or below is shown as a dash whose tooltip tells that a better entry of the same
// player is ranked instead.
std::string RankCell(const Entry& e) {
    return e.rank > 0 ? Number(e.rank, "rank")
                      : std::string("<span title=\"a better entry of "
                                    "this player stands on the "
                                    "board\">–</span>");
}

} // namespace

// Both kinds of quote are escaped, so the result can go inside attribute values as well as text.
// Bytes from 0x80 up are kept, so UTF-8 names pass unchanged.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (unsigned char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Control characters would be invisible or break the line: shown as U+FFFD.
            if (c < 0x20 || c == 0x7f)
                out += "\xEF\xBF\xBD";
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}

// Only the unreserved characters of RFC 3986 are kept. Every other byte becomes %XX in upper case:
// a space gives "%20", never "+", and "Zoë" gives "Zo%C3%AB".
std::string UrlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Commas go before each digit that has a multiple of three digits after it. For −1234567, the
// digits "1234567" get commas before their second and fifth digit, giving "-1,234,567".
std::string Thousands(int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Stages 1–4 give "stage1"…"stage4". Every other value, 0 included, gives "run".
std::string CategorySlug(const Category& c) {
    return c.practiceStage >= 1 && c.practiceStage <= 4 ? "stage" + std::to_string(c.practiceStage)
                                                        : "run";
}

// Any difficulty outside 0–2 becomes "normal".
std::string DifficultySlug(int32_t d) {
    static const char* const kSlugs[] = {"easy", "normal", "hard"};
    return d >= 0 && d <= 2 ? kSlugs[d] : "normal";
}

// "f" marks a full-screen replay and "w" a window one, followed by the entry's id, so entry 42 in
// a window gives "replay_w-42.kvr".
std::string ReplayFileName(const Entry& e) {
    return std::string("replay_") + (e.fullScreen ? "f" : "w") + "-" + std::to_string(e.id) +
           ".kvr";
}

// `rows` are the entries of this one page, `offset` is the position of the first of them, and
// `total` is the number of players on the board.
std::string BoardPage(const Category& category, const std::vector<Entry>& rows, int64_t offset,
                      int64_t total) {
    std::string body = BoardNav(category);
    body += "<h1>" + HtmlEscape(BoardTitle(category)) + "</h1>\n";
    body += "<p class=\"count\">" + Number(total) + (total == 1 ? " player" : " players") +
            " · each player's best</p>\n";
    if (rows.empty()) {
        body += "<p class=\"empty\">No replay on this board yet.</p>\n";
    } else {
        body += "<table class=\"board\" id=\"board\">\n<thead><tr><th>Rank</th><th>Name</th>"
                "<th>Score</th><th>Stages</th><th class=\"date\">Date</th><th>Replay</th>"
                "</tr></thead>\n<tbody>\n";
        for (const Entry& e : rows)
            body += "<tr class=\"entry\" id=\"entry-" + std::to_string(e.id) + "\" data-id=\"" +
                    std::to_string(e.id) + "\"><td>" + RankCell(e) +
                    "</td><td class=\"name\"><a href=\"" + PlayerUrl(e.name) + "\">" +
                    HtmlEscape(e.name) + "</a></td><td class=\"score\"><a href=\"" +
                    ReplayUrl(e.id) + "\">" + Number(e.finalScore) + "</a></td><td>" +
                    StagesReached(e) + "</td><td class=\"date\">" + Date(e.submittedAt) +
                    "</td><td><a class=\"download\" href=\"" + FileUrl(e.id) + "\" download=\"" +
                    ReplayFileName(e) + "\">" + ReplayFileName(e) + "</a></td></tr>\n";
        body += "</tbody></table>\n";
    }
    // The board URL has no query of its own, so "?" starts the one PageLinks adds.
    body += PageLinks(BoardUrl(category) + "?", offset, static_cast<int64_t>(rows.size()), total,
                      kBoardPageRows, "« better", "more »");
    body += FindForm(BoardUrl(category));
    body += UploadForm();
    return Document(BoardTitle(category), body);
}

// A negative `total` means the count is unknown. It is then taken to be the entries up to this
// page's end, so PageLinks offers no page after this one.
std::string PlayerPage(const std::string& name, const std::vector<Entry>& entries, int64_t offset,
                       int64_t total) {
    if (total < 0) total = offset + static_cast<int64_t>(entries.size());
    std::string body = "<h1>" + HtmlEscape(name) + "</h1>\n<p class=\"count\">" + Thousands(total) +
                       (total == 1 ? " entry" : " entries") + "</p>\n";
    if (entries.empty()) {
        body += "<p class=\"empty\">No replay of this name yet.</p>\n";
        // An empty page returns here, with no page links, even when `offset` is past 0.
        return Document(name, body);
    }
    body += "<table class=\"board\" id=\"entries\">\n<thead><tr><th>Board</th><th>Rank</th>"
            "<th>Score</th><th>Stages</th><th class=\"date\">Date</th><th>Replay</th></tr>"
            "</thead>\n<tbody>\n";
    for (const Entry& e : entries)
        body += "<tr class=\"entry\" data-id=\"" + std::to_string(e.id) + "\"><td><a href=\"" +
                BoardUrl(e.category) + "\">" + HtmlEscape(BoardTitle(e.category)) +
                "</a></td><td>" + RankCell(e) + "</td><td class=\"score\"><a href=\"" +
                ReplayUrl(e.id) + "\">" + Number(e.finalScore) + "</a></td><td>" +
                StagesReached(e) + "</td><td class=\"date\">" + Date(e.submittedAt) +
                "</td><td><a class=\"download\" href=\"" + FileUrl(e.id) + "\" download=\"" +
                ReplayFileName(e) + "\">" + ReplayFileName(e) + "</a></td></tr>\n";
    body += "</tbody></table>\n";
    const std::string url = PlayerUrl(name);
    // A name of dots only already has "?name=" in its URL, so the offset is joined with "&"
    // instead.
    body += PageLinks(url + (url.find('?') == std::string::npos ? "?" : "&"), offset,
                      static_cast<int64_t>(entries.size()), total, kPlayerPageRows, "« newer",
                      "older »");
    body += "<p class=\"note\">A board shows each player's best; the other entries stay "
            "here.</p>\n";
    return Document(name, body);
}

namespace {

// The video's part of a replay's page: its player, or the button that asks for it.
std::string VideoSection(const Entry& e, VideoOffer video, const std::string& problem) {
    // The same URL takes the POST that asks for the video and serves the video itself.
    const std::string url = "/api/replays/" + std::to_string(e.id) + "/video";
    const std::string form = "<form method=\"post\" action=\"" + url +
                             "\"><button type=\"submit\">Make a video</button></form>\n";
    switch (video) {
    case VideoOffer::kOff:
        return "";
    case VideoOffer::kCanMake:
        return form;
    case VideoOffer::kOnItsWay:
        return "<p class=\"note\" id=\"video-making\">The video is being made: reload the page in "
               "a minute or two.</p>\n";
    case VideoOffer::kFailed:
        return "<p class=\"note\">The video could not be made: " + HtmlEscape(problem) + "</p>\n" +
               form;
    // Only kReady leaves the switch. It goes on to the video player and its download link.
    case VideoOffer::kReady:
        break;
    }
    const std::string name = "replay-" + std::to_string(e.id) + ".mp4";
    return "<video controls preload=\"metadata\" src=\"" + url +
           "\" width=\"640\"></video>\n<p><a class=\"download\" href=\"" + url + "\" download=\"" +
           name + "\">Download the video</a></p>\n";
}

} // namespace

namespace {

// A difference shown with its sign: "+12,300", "−4,000", "±0".
std::string Signed(int64_t v) {
    // A negative value is written with U+2212, the minus sign, and zero as "±0": −4000 gives
    // "−4,000".
    return v > 0 ? "+" + Thousands(v) : v < 0 ? "−" + Thousands(-v) : "±0";
}

// Frames as a signed time to the tenth of a second: "+0:03.2", "−1:10.0".
std::string SignedTime(int64_t frames) {
    // Cut down to tenths of a second: 130 frames are 32 tenths, which is 0 minutes, 3 seconds and
    // 2 tenths, shown as "+0:03.2".
    const int64_t tenths = (frames < 0 ? -frames : frames) * 10 / kFramesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld:%02lld.%lld",
                  frames > 0   ? "+"
                  : frames < 0 ? "−"
                               : "±",
                  static_cast<long long>(tenths / 600), static_cast<long long>(tenths / 10 % 60),
                  static_cast<long long>(tenths % 10));
    return text;
}

// How the run ended, as far as the board knows it.
std::string Ending(const Entry& e) {
    // A negative gameOver means the board does not know how the run ended. A negative shields
    // count is left out of the list.
    if (e.gameOver < 0)
        return "<dt>Ending</dt><dd>not kept (verified before the board kept it)</dd>";
    std::string html = std::string("<dt>Ending</dt><dd class=\"ending\">") +
                       (e.gameOver ? "game over" : "cleared") + "</dd>";
    if (e.shields >= 0)
        html += "<dt>Shields at the end</dt><dd class=\"shields\">" + std::to_string(e.shields) +
                " of 8</dd>";
    return html;
}

// Each stage: its time and score, what it added, and its split against the board's record at
// the end of the same stage (the score and the time so far).
std::string StageTable(const Entry& e, const Entry* record) {
    // Splits are only shown against a record that is another entry and that has stages.
    const bool splits = record && record->id != e.id && !record->stages.empty();
    std::string html = "<table class=\"board\" id=\"stages\">\n<thead><tr><th>Stage</th>"
                       "<th>Time</th><th>Score</th><th>Added</th>";
    if (splits) html += "<th>Against the record</th>";
    html += "<th class=\"hash\">State hash</th></tr></thead>\n<tbody>\n";
    int32_t before = 0;
    int64_t frames = 0;
    for (const StageScore& s : e.stages) {
        frames += s.frames;
        html += "<tr class=\"stage\"><td>" + Number(s.stage) + "</td><td>" + Duration(s.frames) +
                " <small>(" + std::to_string(s.frames) + " frames)</small></td><td>" +
                Number(s.score) + "</td><td class=\"added\">" + Signed(s.score - before) + "</td>";
        before = s.score;
        if (splits) {
            // The record's frames are added up to and including its stage with the same number, so
            // the two times compare the play so far. When the record never reached that stage, its
            // cell shows a dash.
            int64_t recordFrames = 0;
            const StageScore* same = nullptr;
            for (const StageScore& r : record->stages) {
                recordFrames += r.frames;
                if (r.stage == s.stage) {
                    same = &r;
                    break;
                }
            }
            html += same ? "<td class=\"split\">" + Signed(s.score - same->score) + " · " +
                               SignedTime(frames - recordFrames) + "</td>"
                         : std::string("<td class=\"split\">–</td>");
        }
        html += "<td class=\"hash\"><code>" + Hex(s.hash) + "</code></td></tr>\n";
    }
    html += "</tbody></table>\n";
    if (splits)
        html += "<p class=\"note\">Against the record: the score and the time at the end of each "
                "stage, beside those of the board's first place, <a href=\"" +
                ReplayUrl(record->id) + "\">" + HtmlEscape(record->name) + "</a> (" +
                Thousands(record->finalScore) + ").</p>\n";
    return html;
}

} // namespace

// `record` is the board's first place, or null. `watch` adds a link that opens the file's URL in
// the page at /play/.
std::string ReplayPage(const Entry& e, VideoOffer video, const std::string& videoProblem,
                       const Entry* record, bool watch) {
    const std::string file = ReplayFileName(e);
    std::string body = "<p class=\"crumbs\"><a href=\"" + BoardUrl(e.category) + "\">" +
                       HtmlEscape(BoardTitle(e.category)) + "</a></p>\n";
    body += "<h1><a href=\"" + PlayerUrl(e.name) + "\" class=\"name\">" + HtmlEscape(e.name) +
            "</a></h1>\n<p class=\"final\">" + Number(e.finalScore, "big") + "</p>\n";
    body += "<dl class=\"facts\"><dt>Rank</dt><dd>" + RankCell(e) + "</dd><dt>Mode</dt><dd>" +
            (e.fullScreen ? "full screen" : "window") + "</dd><dt>Submitted</dt><dd>" +
            Date(e.submittedAt) + "</dd>" + Ending(e) +
            "<dt>SHA-256</dt><dd><code class=\"hash\">" + HtmlEscape(e.sha256) +
            "</code></dd></dl>\n";
    body += ChartSvg(e);
    body += StageTable(e, record);
    body += "<section class=\"play\"><h2>Watch it</h2>\n<p><a class=\"download button\" href=\"" +
            FileUrl(e.id) + "\" download=\"" + file + "\">Download " + file + "</a></p>\n" +
            (watch ? "<p><a class=\"watch button\" href=\"/play/?replay=" + FileUrl(e.id) +
                         "\">Watch</a></p>\n"
                   : "") +
            VideoSection(e, video, videoProblem) +
            "<p>Watch it in the game:</p><pre><code>kv --play " + file +
            "</code></pre>\n<p>Check the score yourself:</p><pre><code>kv_replay " + file +
            "</code></pre>\n</section>\n";
    // Document escapes this title, so the raw name goes in here.
    return Document(e.name + " – " + BoardTitle(e.category), body);
}

void LinkPlayPage(bool linked) {
    PlayLinked = linked;
}

std::string PageDocument(const std::string& title, const std::string& body) {
    return Document(title, body);
}

// Codes not listed become "Server error" from 500 up and "Request refused" below it. 503 is tested
// before the general 500 rule, so it keeps "Busy".
std::string ErrorPage(int status, const std::string& message) {
    const std::string title = status == 404   ? "Not found"
                              : status == 405 ? "Method not allowed"
                              : status == 413 ? "Too large"
                              : status == 422 ? "Not a replay the game can play"
                              : status == 409 ? "Already on the board"
                              : status == 503 ? "Busy"
                              : status >= 500 ? "Server error"
                                              : "Request refused";
    return Document(title, "<h1 class=\"error\">" + std::to_string(status) + " · " + title +
                               "</h1>\n<p class=\"message\">" + HtmlEscape(message) +
                               "</p>\n<p><a href=\"/\">Back to the boards</a></p>\n");
}

namespace {

// A list of entries of any board, newest first.
std::string EntryList(const std::vector<Entry>& entries) {
    std::string html = "<table class=\"board\" id=\"entries\">\n<thead><tr><th>Date</th>"
                       "<th>Name</th><th>Board</th><th>Rank</th><th>Score</th><th>Stages</th>"
                       "</tr></thead>\n<tbody>\n";
    for (const Entry& e : entries)
        html += "<tr class=\"entry\" id=\"entry-" + std::to_string(e.id) +
                "\"><td class=\"date\">" + Date(e.submittedAt) +
                "</td><td class=\"name\"><a href=\"" + PlayerUrl(e.name) + "\">" +
                HtmlEscape(e.name) + "</a></td><td><a href=\"" + BoardUrl(e.category) + "\">" +
                HtmlEscape(BoardTitle(e.category)) + "</a></td><td>" + RankCell(e) +
                "</td><td class=\"score\"><a href=\"" + ReplayUrl(e.id) + "\">" +
                Number(e.finalScore) + "</a></td><td>" + StagesReached(e) + "</td></tr>\n";
    return html + "</tbody></table>\n";
}

} // namespace

// The total is not known here. A page that is exactly full is taken as a sign that older entries
// may follow, so the older link is shown whenever `shown` equals kRecentRows.
std::string RecentPage(const std::vector<Entry>& entries, bool records, int64_t offset) {
    const std::string title = records ? "New records" : "Recent entries";
    const std::string url = records ? "/records" : "/recent";
    std::string body = "<h1>" + title + "</h1>\n<p class=\"note\">" +
                       (records ? "Each entry that set a new first place on its board, newest "
                                  "first."
                                : "The newest entries of every board.") +
                       " Also as a feed: <a href=\"/feeds/" + (records ? "records" : "entries") +
                       ".atom\">Atom</a>.</p>\n";
    if (entries.empty())
        body += "<p class=\"empty\">Nothing here yet.</p>\n";
    else
        body += EntryList(entries);
    const int64_t shown = static_cast<int64_t>(entries.size());
    if (offset > 0 || shown == kRecentRows) {
        body += "<nav class=\"pages\" aria-label=\"Pages\">";
        if (offset > 0)
            body += "<a rel=\"prev\" href=\"" + url +
                    "?offset=" + std::to_string(std::max<int64_t>(0, offset - kRecentRows)) +
                    "\">« newer</a>";
        if (shown == kRecentRows)
            body += "<a rel=\"next\" href=\"" + url + "?offset=" + std::to_string(offset + shown) +
                    "\">older »</a>";
        body += "</nav>\n";
    }
    return Document(title, body);
}

// The search is escaped where it is shown and URL-encoded in the page links, so every page of the
// result keeps the same search.
std::string PlayersPage(const std::vector<PlayerSummary>& players, const std::string& search,
                        int64_t offset, int64_t total) {
    std::string body = "<h1>Players</h1>\n<form class=\"find\" method=\"get\" "
                       "action=\"/players\"><label>Name holds <input type=\"search\" "
                       "name=\"q\" maxlength=\"64\" value=\"" +
                       HtmlEscape(search) +
                       "\"></label> <button type=\"submit\">Search</button></form>\n";
    body += "<p class=\"count\">" + Thousands(total) + (total == 1 ? " player" : " players") +
            (search.empty() ? "" : " whose name holds “" + HtmlEscape(search) + "”") + "</p>\n";
    if (!players.empty()) {
        body += "<table class=\"board\" id=\"players\">\n<thead><tr><th>Name</th>"
                "<th>Entries</th><th>Best score</th><th class=\"date\">Last entry</th></tr>"
                "</thead>\n<tbody>\n";
        for (const PlayerSummary& p : players)
            body += "<tr class=\"player\"><td class=\"name\"><a href=\"" + PlayerUrl(p.name) +
                    "\">" + HtmlEscape(p.name) + "</a></td><td>" + Number(p.entries) +
                    "</td><td class=\"score\">" + Number(p.bestScore) + "</td><td class=\"date\">" +
                    Date(p.lastAt) + "</td></tr>\n";
        body += "</tbody></table>\n";
    }
    body +=
        PageLinks("/players?" + (search.empty() ? "" : "q=" + UrlEncode(search) + "&"), offset,
                  static_cast<int64_t>(players.size()), total, kPlayersRows, "« before", "after »");
    return Document("Players", body);
}

// The reason, name and hash are all shown escaped. Refusals have no page links.
std::string RefusalPage(const Refusal& r) {
    std::string body = "<h1 class=\"error\">Refused</h1>\n<p class=\"message\" "
                       "id=\"reason\">" +
                       HtmlEscape(r.reason) + "</p>\n";
    body += "<dl class=\"facts\"><dt>Name</dt><dd>" + HtmlEscape(r.name) +
            "</dd><dt>Sent</dt><dd>" + Date(r.submittedAt) +
            "</dd><dt>SHA-256 of the file</dt><dd><code class=\"hash\">" + HtmlEscape(r.sha256) +
            "</code></dd></dl>\n<p class=\"note\">The board played the file again with the "
            "game's own rules and could not rank it, for the reason above. <code>kv_replay "
            "FILE</code> gives the same answer on any machine.</p>\n<p><a href=\"/\">Back to the "
            "boards</a></p>\n";
    return Document("Refused", body);
}

// The feed's updated time is that of its first entry, the newest of a list ordered newest first,
// or 0 when the list is empty. Names go through HtmlEscape, whose entities &amp;, &lt;, &gt;,
// &quot; and &#39; are also valid XML.
std::string AtomFeed(const std::vector<Entry>& entries, bool records) {
    const std::string title =
        records ? "KORVANTH score board: new records" : "KORVANTH score board: new entries";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed "
        "xmlns=\"http://www.w3.org/2005/Atom\">\n<title>" +
        title + "</title>\n<id>tag:korvanth-board,2026:" + (records ? "records" : "entries") +
        "</id>\n<link rel=\"self\" href=\"/feeds/" + (records ? "records" : "entries") +
        ".atom\"/>\n<link rel=\"alternate\" type=\"text/html\" href=\"/" +
        (records ? "records" : "recent") + "\"/>\n<updated>" +
        IsoDate(entries.empty() ? 0 : entries.front().submittedAt) +
        "</updated>\n<author><name>KORVANTH score board</name></author>\n";
    for (const Entry& e : entries) {
        const std::string what = HtmlEscape(e.name) + ": " + Thousands(e.finalScore) + " on " +
                                 HtmlEscape(BoardTitle(e.category));
        xml += "<entry>\n<title>" + (records ? "New record · " + what : what) +
               "</title>\n<id>tag:korvanth-board,2026:entry-" + std::to_string(e.id) +
               "</id>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + ReplayUrl(e.id) +
               "\"/>\n<updated>" + IsoDate(e.submittedAt) + "</updated>\n<author><name>" +
               HtmlEscape(e.name) + "</name></author>\n<summary>" + what + ", stages " +
               StagesReached(e) + (e.rank > 0 ? ", rank " + std::to_string(e.rank) : "") +
               "</summary>\n</entry>\n";
    }
    return xml + "</feed>\n";
}

// `samePlay` tells a play the game replays identically, which is a copy, from a file already on
// the board.
std::string CopyPage(const Entry& there, bool samePlay) {
    const std::string title = samePlay ? "A copy of a play on the board" : "Already on the board";
    std::string body = "<h1 class=\"error\">409 · " + title + "</h1>\n<p class=\"message\">";
    body += samePlay ? "The game plays this replay exactly as it plays entry "
                     : "This replay is on the board already: it is entry ";
    body += "<a href=\"" + ReplayUrl(there.id) + "\">" + std::to_string(there.id) +
            "</a> by <a href=\"" + PlayerUrl(there.name) + "\">" + HtmlEscape(there.name) +
            "</a>, " + HtmlEscape(BoardTitle(there.category)) + ", score " +
            Number(there.finalScore) + ".";
    if (samePlay)
        body += " A copy is not a new entry: only the inputs the game plays count, not the rest "
                "of the file.";
    body += "</p>\n<p><a href=\"/\">Back to the boards</a></p>\n";
    return Document(title, body);
}

// Boards missing from `boards` count 0, so all fifteen cells are always shown. The rows are the
// whole run and stages 1–4, and the columns are the three difficulties.
std::string IndexPage(const std::vector<std::pair<Category, int64_t>>& boards) {
    auto CountOf = [&](const Category& c) -> int64_t {
        for (const auto& [b, n] : boards)
            if (b.difficulty == c.difficulty && b.practiceStage == c.practiceStage) return n;
        return 0;
    };
    std::string body = "<h1>Boards</h1>\n<table class=\"board index\" id=\"boards\">\n<thead>"
                       "<tr><th></th>";
    for (int32_t d = 0; d < 3; ++d)
        body += "<th>" + DifficultyName(d) + "</th>";
    body += "</tr></thead>\n<tbody>\n";
    for (int32_t s = 0; s <= 4; ++s) {
        // Only the stage matters for the row's name, so difficulty 0 is just a filler.
        body += "<tr><th>" + CategoryName({0, s}) + "</th>";
        for (int32_t d = 0; d < 3; ++d) {
            const Category c{d, s};
            const int64_t n = CountOf(c);
            body += "<td><a href=\"" + BoardUrl(c) + "\" aria-label=\"" +
                    HtmlEscape(BoardTitle(c)) + "\">" + Number(n) + "</a></td>";
        }
        body += "</tr>\n";
    }
    body += "</tbody></table>\n<p class=\"note\">Players on each board.</p>\n";
    body += UploadForm();
    return Document("Boards", body);
}

// The style sheet is built on the first request and kept for the life of the process, so the
// returned pointer stays valid. Any other name gives null and leaves contentType as it was.
const char* StaticFile(const std::string& name, std::string& contentType) {
    if (name == "board.css") {
        static const std::string css = BoardStyleSheet();
        contentType = "text/css; charset=utf-8";
        return css.c_str();
    }
    return nullptr;
}

// UTC in the form YYYY-MM-DDTHH:MM:SSZ, which Atom's updated elements take.
std::string IsoDate(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char iso[32];
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return iso;
}

} // namespace board
