// A plain stand-in for the board's pages and score chart, used only while they are missing.
#include "tools/board/pages_standin.h"

#include "play/play_state.h"

#include <nlohmann/json.hpp>

namespace board {

// Installs a hook that runs after each logic step. It captures this, so the recorder must outlive
// the run. A stage start is logged only on the frame where Stage changes, and a point only where
// Score changes. Because stage_ and score_ begin at -1, the first step logs both unless the value
// is -1: Score 0 at frame 0 gives the point {0, 0}.
void ChartRecorder::Attach(RunOptions& options) {
    options.afterLogic = [this] {
        if (Stage != stage_) {
            stage_ = Stage;
            chart_.stageStarts.push_back(frame_);
        }
        if (Score != score_) chart_.points.push_back({frame_, Score});
        score_ = Score;
        ++frame_;
    };
}

// Moves the chart out and leaves chart_ moved-from, while frame_, stage_ and score_ keep their
// values.
ScoreChart ChartRecorder::Take() {
    return std::move(chart_);
}

// Each point becomes a two-element array [frame, score], the form ChartFromJson reads back;
// stage_starts and hits become plain number arrays.
std::string ChartToJson(const ScoreChart& chart) {
    nlohmann::json j;
    j["points"] = nlohmann::json::array();
    for (const auto& p : chart.points) j["points"].push_back({p.frame, p.score});
    j["stage_starts"] = chart.stageStarts;
    j["hits"] = chart.hits;
    return j.dump();
}

ScoreChart ChartFromJson(const std::string& json) {
    ScoreChart chart;
    // Parses with exceptions off. Text that is not JSON, or JSON that is not an object, yields an
    // empty chart. Missing keys leave their list empty, and points entries that are not
    // two-element arrays are skipped.
    const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object()) return chart;
    for (const auto& p : j.value("points", nlohmann::json::array()))
        if (p.is_array() && p.size() == 2) chart.points.push_back({p[0].get<int32_t>(), p[1].get<int32_t>()});
    chart.stageStarts = j.value("stage_starts", std::vector<int32_t>{});
    chart.hits = j.value("hits", std::vector<int32_t>{});
    return chart;
}

namespace {
// Replaces the five characters that have meaning in HTML text and quoted attributes; every other
// byte, UTF-8 included, passes through unchanged.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}
// Escapes only the title; body is inserted as given, so each caller must escape its own text.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
           "</title></head><body>" + body + "</body></html>";
}
// Builds one row per entry: rank, then the name linked to /replays/ID, then the final score. Only
// the name is escaped, since the rest come from std::to_string.
std::string Rows(const std::vector<Entry>& rows) {
    std::string t = "<table>";
    for (const Entry& e : rows)
        t += "<tr><td>" + std::to_string(e.rank) + "</td><td><a href=\"/replays/" +
             std::to_string(e.id) + "\">" + Escape(e.name) + "</a></td><td>" +
             std::to_string(e.finalScore) + "</td></tr>";
    return t + "</table>";
}
} // namespace

std::string BoardPage(const Category& category, const std::vector<Entry>& rows, int64_t,
                      int64_t) {
    return Page(DifficultySlug(category.difficulty) + " " + CategorySlug(category), Rows(rows));
}
std::string PlayerPage(const std::string& name, const std::vector<Entry>& entries) {
    return Page(name, Rows(entries));
}
std::string ReplayPage(const Entry& entry) {
    return Page(entry.name, "<p>" + Escape(entry.name) + " " + std::to_string(entry.finalScore) +
                                "</p>");
}
std::string ErrorPage(int status, const std::string& message) {
    return Page(std::to_string(status), "<p>" + Escape(message) + "</p>");
}
// Lists each board with its entry count n and links it to /boards/DIFFICULTY/CATEGORY; the form's
// maxlength of 16 matches CheckName's limit.
std::string IndexPage(const std::vector<std::pair<Category, int64_t>>& boards) {
    std::string body =
        "<form method=\"post\" action=\"/api/replays\" enctype=\"multipart/form-data\">"
        "<input name=\"name\" maxlength=\"16\"><input type=\"file\" name=\"replay\">"
        "<button>Submit</button></form><ul>";
    for (const auto& [c, n] : boards)
        body += "<li><a href=\"/boards/" + DifficultySlug(c.difficulty) + "/" + CategorySlug(c) +
                "\">" + DifficultySlug(c.difficulty) + " " + CategorySlug(c) + "</a> " +
                std::to_string(n) + "</li>";
    return Page("Score board", body + "</ul>");
}
const char* StaticFile(const std::string&, std::string&) {
    return nullptr;
}
// Practice stage 0 means a full run: 0 gives "run" and 3 gives "stage3".
std::string CategorySlug(const Category& category) {
    return category.practiceStage == 0 ? "run" : "stage" + std::to_string(category.practiceStage);
}
std::string DifficultySlug(int32_t difficulty) {
    // Difficulties 0 to 2 map to names; any other value, negative ones included, gives "unknown".
    static const char* const kNames[] = {"easy", "normal", "hard"};
    return difficulty >= 0 && difficulty <= 2 ? kNames[difficulty] : "unknown";
}

} // namespace board
