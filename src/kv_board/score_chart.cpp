#include "kv_board/score_chart.h"

#include "player/ship.h"
#include "records/play_state.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

namespace board {

void ChartRecorder::Attach(RunOptions& options) {
    *this = ChartRecorder();
    auto chained = options.afterLogic;
    options.afterLogic = [this, chained] {
        AfterLogic();
        if (chained) chained();
    };
}

void ChartRecorder::AfterLogic() {
    const int32_t frame = frame_++;
    const bool newStage = Stage != stage_;
    if (newStage) {
        stage_ = Stage;
        stageStarts_.push_back(frame);
    } else {
        // A hit takes shield points, or on EASY takes the stage's one guard instead; a restore
        // or a continue only ever gives points back.
        const bool guardTaken = easyGuard_ != 0 && PlayerShip.EasyGuard == 0;
        if (PlayerShip.Shields < shields_ || guardTaken) hits_.push_back(frame);
    }
    shields_ = PlayerShip.Shields;
    easyGuard_ = PlayerShip.EasyGuard;
    if (frame == 0 || Score != score_) changes_.push_back({frame, Score});
    score_ = Score;
}

ScoreChart ChartRecorder::Take() {
    ScoreChart chart;
    std::vector<ScoreChart::Point> points = std::move(changes_);
    if (frame_ > 0 && (points.empty() || points.back().frame != frame_ - 1))
        points.push_back({frame_ - 1, score_});
    chart.points = ThinChart(points, kMaxChartPoints);
    chart.stageStarts = std::move(stageStarts_);
    chart.hits = std::move(hits_);
    *this = ChartRecorder();
    return chart;
}

std::vector<ScoreChart::Point> ThinChart(const std::vector<ScoreChart::Point>& points,
                                         size_t limit) {
    if (points.size() <= limit || limit < 8) return points;
    // Equal spans of frames; each span keeps its lowest and highest point in frame order, so a
    // continue's halving and the peak before it both survive. The last point closes the chart.
    const int64_t first = points.front().frame, last = points.back().frame;
    // Spans 0..spans can all occur, two points each, plus the first and the last point.
    const int64_t spans = static_cast<int64_t>((limit - 4) / 2);
    const int64_t width = std::max<int64_t>(1, (last - first + spans) / spans);
    std::vector<ScoreChart::Point> out{points.front()};
    size_t i = 1;
    while (i + 1 < points.size()) {
        const int64_t span = (points[i].frame - first) / width;
        size_t lo = i, hi = i, j = i;
        for (; j + 1 < points.size() && (points[j].frame - first) / width == span; ++j) {
            if (points[j].score < points[lo].score) lo = j;
            if (points[j].score > points[hi].score) hi = j;
        }
        out.push_back(points[std::min(lo, hi)]);
        if (lo != hi) out.push_back(points[std::max(lo, hi)]);
        i = j;
    }
    out.push_back(points.back());
    return out;
}

std::string ChartToJson(const ScoreChart& chart) {
    nlohmann::json points = nlohmann::json::array();
    for (const ScoreChart::Point& p : chart.points)
        points.push_back({p.frame, p.score});
    const nlohmann::json j = {
        {"points", points}, {"stage_starts", chart.stageStarts}, {"hits", chart.hits}};
    return j.dump();
}

ScoreChart ChartFromJson(const std::string& text) {
    ScoreChart chart;
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return {};
    // Whole numbers that fit, nothing else: the library would cut a larger one down silently.
    auto Whole = [](const nlohmann::json& v, int32_t& out) {
        if (!v.is_number_integer()) return false;
        const int64_t n = v.get<int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) return false;
        out = static_cast<int32_t>(n);
        return true;
    };
    auto List = [&](const char* key, std::vector<int32_t>& out) {
        const auto at = j.find(key);
        if (at == j.end() || !at->is_array()) return false;
        for (const auto& v : *at)
            if (!Whole(v, out.emplace_back())) return false;
        return true;
    };
    const auto points = j.find("points");
    if (points == j.end() || !points->is_array()) return {};
    for (const auto& p : *points) {
        ScoreChart::Point& point = chart.points.emplace_back();
        if (!p.is_array() || p.size() != 2 || !Whole(p[0], point.frame) ||
            !Whole(p[1], point.score))
            return {};
    }
    if (!List("stage_starts", chart.stageStarts) || !List("hits", chart.hits)) return {};
    return chart;
}

} // namespace board
