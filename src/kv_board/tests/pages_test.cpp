// The board's pages: what each shows, where it links, and that a player's name is only ever text.
#include "kv_board/pages.h"

#include <gtest/gtest.h>

namespace {

using board::Category;
using board::Entry;

// Counts overlapping occurrences too, since each search resumes one byte after the last match:
// Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Builds an entry whose parts agree. The stage starts {0, 5208} and the last chart point at 11261
// (5208 + 6054 - 1) match the two stages. The stage scores 280100 and 650700 are the chart's
// points at the stages' ends.
Entry MakeEntry(int64_t id, const std::string& name, int32_t score, int32_t rank) {
    Entry e;
    e.id = id;
    e.name = name;
    e.sha256 = std::string(64, 'a');
    // Category {1, 0} is difficulty 1 with no practice stage, the board labelled NORMAL RUN below.
    e.category = {1, 0};
    e.finalScore = score;
    e.rank = rank;
    e.submittedAt = 1700000000; // 2023-11-14 22:13:20 UTC
    e.stages = {{1, 5208, 280100, 0xc7c688ea64366affull}, {2, 6054, 650700, 0x9e1dde8be4ba8a41ull}};
    e.chart.points = {{0, 0}, {3000, 100000}, {5207, 280100}, {11261, 650700}};
    e.chart.stageStarts = {0, 5208};
    // Hits at 9000 and 9001 are one frame apart, yet the replay page must draw all three.
    e.chart.hits = {4100, 9000, 9001};
    return e;
}

// Names that would break a page if shown as they are, and what the page must show instead.
const struct {
    // The name as given to every page and to UrlEncode.
    const char* name;
    const char* raw;     // must never appear
    const char* escaped; // must appear
} kMarkup[] = {
    {"<script>x()</script>", "<script>", "&lt;script&gt;x()&lt;/script&gt;"},
    {"\"><img src=x>", "\"><img", "&quot;&gt;&lt;img src=x&gt;"},
    {"a&b", "a&b", "a&amp;b"},
    {"it's", "it's", "it&#39;s"},
    {"tab\there", "tab\there", "tab\xEF\xBF\xBDhere"},
};

// Each markup case goes through all four pages; each page must hold the escaped form and never the
// raw one.
TEST(Pages, NamesAreTextOnEveryPage) {
    for (const auto& c : kMarkup) {
        SCOPED_TRACE(c.name);
        const Entry e = MakeEntry(7, c.name, 1000, 1);
        // Index 0, the board page, is the one checked below for the player's link.
        const std::string pages[] = {
            board::BoardPage(e.category, {e}, 0, 1),
            board::PlayerPage(c.name, {e}),
            board::ReplayPage(e),
            board::ErrorPage(404, std::string("no player ") + c.name),
        };
        for (const std::string& page : pages) {
            EXPECT_EQ(page.find(c.raw), std::string::npos);
            EXPECT_NE(page.find(c.escaped), std::string::npos);
        }
        // The player's link carries the name percent-encoded.
        EXPECT_NE(pages[0].find("href=\"/players/" + board::UrlEncode(c.name) + "\""),
                  std::string::npos);
    }
}

// HtmlEscape replaces < > & " and ', the quote as &#39;, and leaves other text alone.
TEST(Pages, EscapingAndEncoding) {
    EXPECT_EQ(board::HtmlEscape("<a href='x'>\"&\"</a>"),
              "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
    EXPECT_EQ(board::HtmlEscape("ＫＯＲ 弾"), "ＫＯＲ 弾"); // UTF-8 passes as it is
    // A space becomes %20, and slash, question mark and angle brackets are encoded, so a name
    // stays one path segment.
    EXPECT_EQ(board::UrlEncode("Ace Pilot/2?<x>"), "Ace%20Pilot%2F2%3F%3Cx%3E");
    // Each UTF-8 byte of a non-ASCII character becomes its own %XX in uppercase hex.
    EXPECT_EQ(board::UrlEncode("弾"), "%E5%BC%BE");
    EXPECT_EQ(board::UrlEncode("a-b_c.d~e"), "a-b_c.d~e");
}

TEST(Pages, SlugsAndDownloadNames) {
    const struct {
        // Category is {difficulty, practice stage}: stage 0 gives "run", stage n gives "stageN",
        // and difficulties 0, 1, 2 give easy, normal, hard.
        Category category;
        const char* difficulty;
        const char* slug;
    } cases[] = {{{0, 0}, "easy", "run"},
                 {{1, 1}, "normal", "stage1"},
                 {{2, 2}, "hard", "stage2"},
                 {{1, 3}, "normal", "stage3"},
                 {{0, 4}, "easy", "stage4"}};
    for (const auto& c : cases) {
        EXPECT_EQ(board::DifficultySlug(c.category.difficulty), c.difficulty);
        EXPECT_EQ(board::CategorySlug(c.category), c.slug);
    }
    Entry e = MakeEntry(42, "p", 1, 1);
    // The f or w after "replay_" is the prefix ReadUpload reads back as full screen, so a
    // downloaded file sent again keeps its mode.
    EXPECT_EQ(board::ReplayFileName(e), "replay_w-42.kvr");
    e.fullScreen = true;
    EXPECT_EQ(board::ReplayFileName(e), "replay_f-42.kvr");
}

TEST(Pages, BoardShowsItsRowsAndPages) {
    std::vector<Entry> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(MakeEntry(100 + i, "pilot" + std::to_string(i), 900000 - i, 51 + i));
    rows[2].fullScreen = true;
    const std::string page = board::BoardPage({1, 0}, rows, 50, 120);
    EXPECT_EQ(Count(page, "<tr class=\"entry\""), 3u);
    for (const Entry& e : rows) {
        EXPECT_NE(page.find("href=\"/replays/" + std::to_string(e.id) + "\""), std::string::npos);
        EXPECT_NE(page.find("href=\"/api/replays/" + std::to_string(e.id) + "/file\" download=\"" +
                            board::ReplayFileName(e) + "\""),
                  std::string::npos);
        EXPECT_NE(page.find("data-value=\"" + std::to_string(e.finalScore) + "\""),
                  std::string::npos);
    }
    // Stages reached are written first–last with an en dash, from MakeEntry's stages 1 and 2.
    EXPECT_NE(page.find("<td>1–2</td>"), std::string::npos); // stages reached
    EXPECT_NE(page.find("2023-11-14 22:13"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"viewport\""), std::string::npos);
    EXPECT_NE(page.find("action=\"/api/replays\" enctype=\"multipart/form-data\""),
              std::string::npos);
    // The form's limits match CheckName's 1 to 16 characters.
    EXPECT_NE(page.find("name=\"name\" required minlength=\"1\" maxlength=\"16\""),
              std::string::npos);
    EXPECT_NE(page.find("name=\"replay\""), std::string::npos);
    EXPECT_NE(page.find("aria-current=\"page\">NORMAL RUN"), std::string::npos);

    // The links to the pages before and after: offset, rows shown, total.
    const struct {
        // `shown` rows are taken from the front of `rows`, so it never exceeds 3.
        int64_t offset, shown, total;
        const char* prev; // nullptr: none
        const char* next;
    } pages[] = {
        {0, 3, 3, nullptr, nullptr},
        {0, 3, 120, nullptr, "/boards/normal/run?offset=3"},
        {50, 3, 120, "/boards/normal/run?offset=0", "/boards/normal/run?offset=53"},
        {117, 3, 120, "/boards/normal/run?offset=67", nullptr},
        {500, 0, 120, "/boards/normal/run?offset=450", nullptr}, // past the end
    };
    // Next is offset + shown while that stays below total: 3, 53, but 117 + 3 reaches 120.
    // Previous goes 50 rows back, not below 0: 50 gives 0, 117 gives 67, 500 gives 450, and offset
    // 0 has none.
    for (const auto& p : pages) {
        SCOPED_TRACE(p.offset);
        const std::vector<Entry> shown(rows.begin(), rows.begin() + p.shown);
        const std::string html = board::BoardPage({1, 0}, shown, p.offset, p.total);
        // Presence must match the case exactly, so both a missing link and a surplus link fail.
        const size_t prev = html.find("rel=\"prev\""), next = html.find("rel=\"next\"");
        EXPECT_EQ(prev != std::string::npos, p.prev != nullptr);
        EXPECT_EQ(next != std::string::npos, p.next != nullptr);
        if (p.prev) {
            EXPECT_NE(html.find(std::string("href=\"") + p.prev + "\""), std::string::npos);
        }
        if (p.next) {
            EXPECT_NE(html.find(std::string("href=\"") + p.next + "\""), std::string::npos);
        }
    }
    // With no rows, board {2, 4} (hard, stage 4) still renders and says it is empty.
    EXPECT_NE(board::BoardPage({2, 4}, {}, 0, 0).find("No replay on this board yet"),
              std::string::npos);
}

TEST(Pages, ReplayPageChartsTheRun) {
    Entry e = MakeEntry(9, "Ace", 650700, 3);
    e.fullScreen = true;
    const std::string page = board::ReplayPage(e);
    EXPECT_NE(page.find("<svg id=\"score-chart\""), std::string::npos);
    // Draws one mark per stage start, with ids counted from 1 and data-frame holding the start
    // frame.
    EXPECT_EQ(Count(page, "class=\"stage-start\""), 2u);
    EXPECT_NE(page.find("id=\"stage-start-1\" data-frame=\"0\""), std::string::npos);
    EXPECT_NE(page.find("id=\"stage-start-2\" data-frame=\"5208\""), std::string::npos);
    EXPECT_EQ(Count(page, "<circle class=\"hit\""), 3u);
    // Hit ids also count from 1, so the third hit is frame 9001.
    EXPECT_NE(page.find("id=\"hit-3\" data-frame=\"9001\""), std::string::npos);
    EXPECT_EQ(Count(page, "<tr class=\"stage\""), 2u);
    // The second stage's hash appears as 16 lowercase hex digits.
    EXPECT_NE(page.find("9e1dde8be4ba8a41"), std::string::npos);
    // The commands and the download name follow ReplayFileName: id 9 in full screen gives
    // replay_f-9.kvr.
    EXPECT_NE(page.find("<code>kv --play replay_f-9.kvr</code>"), std::string::npos);
    EXPECT_NE(page.find("<code>kv_replay replay_f-9.kvr</code>"), std::string::npos);
    EXPECT_NE(page.find("download=\"replay_f-9.kvr\""), std::string::npos);
    // A score of 0 for the whole run and no chart kept are drawn without dividing by nothing.
    Entry flat = MakeEntry(10, "Flat", 0, 1);
    flat.chart.points = {{0, 0}};
    EXPECT_NE(board::ReplayPage(flat).find("<path class=\"score\" d=\"M78.0 230.0"),
              std::string::npos);
    // With no chart at all, the page shows a message.
    flat.chart = {};
    EXPECT_NE(board::ReplayPage(flat).find("No chart was kept"), std::string::npos);
}

TEST(Pages, PlayerAndIndexPages) {
    // `later` has rank 0 in another category; the page must still list both entries and carry the
    // phrase about a better entry.
    Entry best = MakeEntry(1, "Ace", 900, 1), later = MakeEntry(2, "Ace", 800, 0);
    later.category = {2, 3};
    const std::string player = board::PlayerPage("Ace", {best, later});
    EXPECT_EQ(Count(player, "<tr class=\"entry\""), 2u);
    EXPECT_NE(player.find("href=\"/boards/hard/stage3\""), std::string::npos);
    EXPECT_NE(player.find("a better entry of this player"), std::string::npos);

    const std::string index = board::IndexPage({{{0, 0}, 12}, {{2, 4}, 3456}});
    for (const char* link : {"/boards/easy/run", "/boards/normal/stage2", "/boards/hard/stage4"})
        EXPECT_NE(index.find(std::string("href=\"") + link + "\""), std::string::npos);
    // The index links every board, counted or not: 3 difficulties times 5 slugs (run, stage1 to
    // stage4) is 15.
    EXPECT_EQ(Count(index, "href=\"/boards/"), 15u);
    EXPECT_NE(index.find("data-value=\"3456\""), std::string::npos);
    EXPECT_NE(index.find("data-value=\"12\""), std::string::npos);

    const std::string error = board::ErrorPage(404, "No such replay");
    EXPECT_NE(error.find("404"), std::string::npos);
    EXPECT_NE(error.find("No such replay"), std::string::npos);
}

TEST(Pages, StyleSheetCarriesTheGamesPictures) {
    std::string type;
    // Returns the text or nullptr, and sets `type` through its second argument.
    const char* css = board::StaticFile("board.css", type);
    ASSERT_NE(css, nullptr);
    EXPECT_EQ(type, "text/css; charset=utf-8");
    const std::string text = css;
    // Two PNGs (their base64 signature), the digits' cells, and the phone's layout.
    EXPECT_EQ(Count(text, "data:image/png;base64,iVBORw0KGgo"), 2u);
    EXPECT_NE(text.find(".num i.d9{background-position-x:100.0000%}"), std::string::npos);
    EXPECT_NE(text.find("@media (max-width:600px)"), std::string::npos);
    EXPECT_EQ(text.find('@' + std::string("LOGO")), std::string::npos);
    // Only the exact name is found: empty, a trailing slash, a path, other names and other case
    // all give nullptr.
    for (const char* unknown : {"", "board.css/", "../board.css", "title.png", "BOARD.CSS"})
        EXPECT_EQ(board::StaticFile(unknown, type), nullptr) << unknown;
}

} // namespace

namespace {

TEST(Pages, ScoresAreTextWithThousandsSeparators) {
    // Puts commas every three digits from the right and keeps the minus sign in front.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1721400, "1,721,400"},
        {-1234, "-1,234"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(board::Thousands(value), text);
    const std::string page = board::ReplayPage(MakeEntry(3, "Ace", 1721400, 1));
    // The raw number goes in data-value; the separated text is what shows.
    EXPECT_NE(page.find("data-value=\"1721400\">1,721,400</span>"), std::string::npos);
}

TEST(Pages, APlayerOfDotsLinksToAPageABrowserKeeps) {
    // A name is percent-encoded into the path, but a name of dots alone goes in the query instead,
    // since a browser resolves . and .. segments of a path.
    EXPECT_EQ(board::PlayerUrl("alice"), "/players/alice");
    EXPECT_EQ(board::PlayerUrl("a b/c"), "/players/a%20b%2Fc");
    EXPECT_EQ(board::PlayerUrl(".."), "/player?name=..");
    EXPECT_EQ(board::PlayerUrl("."), "/player?name=.");
    EXPECT_EQ(board::PlayerUrl("..."), "/player?name=...");
}

// The time axis has a few marks at round times whatever the run's length: a short practice too.
TEST(Pages, TheChartsTimeAxisFitsTheRun) {
    const struct {
        // The frame counts use 40 frames a second, as the cases show: 20 * 40 is twenty seconds,
        // with a last mark of 0:20.
        int32_t lastFrame;
        std::vector<std::string> marks;
    } cases[] = {
        {20 * 40, {"0:00", "0:05", "0:10", "0:15", "0:20"}},
        {50 * 40, {"0:00", "0:10", "0:20", "0:30", "0:40", "0:50"}},
        {3 * 60 * 40, {"0:00", "0:30", "1:00", "1:30", "2:00", "2:30", "3:00"}},
        {16 * 60 * 40, {"0:00", "5:00", "10:00", "15:00"}},
    };
    // The step grows with the run: 5 s for 20 s, 10 s for 50 s, 30 s for 3 minutes and 5 minutes
    // for 16. Marks fall on multiples up to the last frame, so 16 minutes ends at 15:00.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastFrame);
        Entry e = MakeEntry(4, "Ace", 1000, 1);
        // Two points set the run's length; one stage start and no hits keep other marks out.
        e.chart.points = {{0, 0}, {c.lastFrame, 1000}};
        e.chart.stageStarts = {0};
        e.chart.hits = {};
        const std::string page = board::ReplayPage(e);
        std::vector<std::string> marks;
        const std::string tag = "class=\"axis time\"";
        // Each mark's text is what lies between the tag's closing '>' and the next '<'.
        for (size_t at = page.find(tag); at != std::string::npos; at = page.find(tag, at + 1)) {
            const size_t from = page.find('>', at) + 1;
            marks.push_back(page.substr(from, page.find('<', from) - from));
        }
        EXPECT_EQ(marks, c.marks);
    }
}

} // namespace
