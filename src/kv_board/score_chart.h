#pragma once
// The score over a run, collected while a replay is played for the board and kept beside its
// entry for the replay's chart.
#include "kv_board/entry.h"
#include "kv_replay/replay_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace board {

// The most points a chart keeps: enough for a chart a few hundred pixels wide, small in the
// database whatever the length of the run.
inline constexpr size_t kMaxChartPoints = 800;

// Watches a play through RunOptions::afterLogic. Attach it before the play, Take the chart after;
// the recorder must outlive the play.
class ChartRecorder {
  public:
    void Attach(RunOptions& options);
    ScoreChart Take();

  private:
    void AfterLogic();
    std::vector<ScoreChart::Point> changes_; // every frame where the score changed, and frame 0
    std::vector<int32_t> stageStarts_;
    std::vector<int32_t> hits_;
    int32_t frame_ = 0;
    int32_t stage_ = -1;
    int32_t score_ = 0;
    int32_t shields_ = 0;
    int16_t easyGuard_ = 0;
};

// Thins the points of a step chart to at most `limit` without losing the highs and lows of the
// frames each kept point stands for; the first and last points stay.
std::vector<ScoreChart::Point> ThinChart(const std::vector<ScoreChart::Point>& points,
                                         size_t limit);

std::string ChartToJson(const ScoreChart& chart);
// An empty chart when the text is not one (a damaged database row draws no chart, nothing worse).
ScoreChart ChartFromJson(const std::string& json);

} // namespace board
