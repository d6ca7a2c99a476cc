/*
 * Declares the board's HTML pages, their URL slugs and a score chart with a JSON round trip.
 * ChartRecorder hooks a run's afterLogic step to log the frames where the score or stage changes,
 * Take hands the chart over, and ChartToJson and ChartFromJson convert it to and from text.
 */
#pragma once
// A plain stand-in for the board's pages and score chart, used only while they are missing.
#include "tools/board/entry.h"
#include "tools/replay/replay_run.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace board {

class ChartRecorder {
  public:
    void Attach(RunOptions& options);
    ScoreChart Take();

  private:
    ScoreChart chart_;
    // frame_ counts logic steps from 0; stage_ and score_ start at -1, so the first step logs a
    // stage start and usually a point.
    int32_t frame_ = 0, stage_ = -1, score_ = -1;
};
std::string ChartToJson(const ScoreChart& chart);
ScoreChart ChartFromJson(const std::string& json);

std::string BoardPage(const Category& category, const std::vector<Entry>& rows, int64_t offset,
                      int64_t total);
std::string PlayerPage(const std::string& name, const std::vector<Entry>& entries);
std::string ReplayPage(const Entry& entry);
std::string ErrorPage(int status, const std::string& message);
std::string IndexPage(const std::vector<std::pair<Category, int64_t>>& boards);
const char* StaticFile(const std::string& name, std::string& contentType);
std::string CategorySlug(const Category& category);
std::string DifficultySlug(int32_t difficulty);

} // namespace board
