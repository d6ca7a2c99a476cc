/*
 * Builds the API's JSON form of one Entry and the file name its replay downloads under.
 * EntryObject maps each field to a key, turning the -1 "unknown" values of shields and gameOver
 * into null and each stage's hash into fixed-width hex. EntryJson only serialises that object, and
 * DownloadName also supplies the "file_name" key.
 */
#include "kv_board/entry_json.h"

#include "kv_board/pages.h"
#include "kv_board/score_chart.h"

#include <cstdio>

namespace board {

namespace {

const char* const kLevelNames[] = {"EASY", "NORMAL", "HARD"};

// The result is always sixteen lower-case hex digits, zero-padded: 255 gives "00000000000000ff".
// The buffer holds those sixteen digits and the terminating NUL.
std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

} // namespace

std::string DownloadName(const Entry& e) {
    // Example: entry 42 recorded in full screen downloads as "replay_f-42.kvr".
    return std::string(e.fullScreen ? "replay_f-" : "replay_w-") + std::to_string(e.id) + ".kvr";
}

nlohmann::json EntryObject(const Entry& e, bool withChart) {
    nlohmann::json j;
    j["id"] = e.id;
    j["name"] = e.name;
    // A difficulty outside 0..2 is shown as EASY rather than indexing past the three names.
    j["difficulty"] =
        kLevelNames[e.category.difficulty >= 0 && e.category.difficulty <= 2 ? e.category.difficulty
                                                                             : 0];
    j["category"] = DifficultySlug(e.category.difficulty) + "/" + CategorySlug(e.category);
    j["practice"] = e.category.practiceStage != 0;
    // A whole run starts at stage 1, so practiceStage 0 reports 1, while the practice of stage 3
    // reports 3.
    j["start_stage"] = e.category.practiceStage != 0 ? e.category.practiceStage : 1;
    j["mode"] = e.fullScreen ? "full screen" : "window";
    j["final_score"] = e.finalScore;
    // How the run ended (null for entries verified before the board kept it).
    j["ending"] =
        e.gameOver < 0 ? nlohmann::json() : nlohmann::json(e.gameOver ? "game over" : "cleared");
    j["shields"] = e.shields < 0 ? nlohmann::json() : nlohmann::json(e.shields);
    j["stages"] = nlohmann::json::array();
    for (const StageScore& s : e.stages)
        j["stages"].push_back(
            {{"stage", s.stage}, {"frames", s.frames}, {"score", s.score}, {"hash", Hex(s.hash)}});
    j["rank"] = e.rank;
    j["submitted_at"] = e.submittedAt;
    j["submitted"] = IsoDate(e.submittedAt);
    j["sha256"] = e.sha256;
    j["url"] = "/replays/" + std::to_string(e.id);
    j["file_url"] = "/api/replays/" + std::to_string(e.id) + "/file";
    j["file_name"] = DownloadName(e);
    j["flown_live"] = e.flownLive;
    if (e.liveFlight != 0)
        j["live"] = {{"flight", e.liveFlight},
                     {"url", "/live/" + std::to_string(e.liveFlight)},
                     {"pauses", e.livePauses},
                     {"pause_ms", e.livePauseMs}};
    // The chart is parsed without exceptions: text that is not valid JSON yields a discarded value
    // instead of throwing.
    if (withChart) j["chart"] = nlohmann::json::parse(ChartToJson(e.chart), nullptr, false);
    return j;
}

std::string EntryJson(const Entry& entry, bool withChart) {
    return EntryObject(entry, withChart).dump();
}

} // namespace board
