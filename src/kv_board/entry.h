#pragma once
// One verified entry of the score board: what the verification of an uploaded replay found, as
// the database keeps it, the JSON API answers it and the pages show it. Nothing here comes from
// the upload but the player's name and the file itself.
#include <cstdint>
#include <string>
#include <vector>

namespace board {

// A stage the run reached, as kv_replay reports it.
struct StageScore {
    int32_t stage = 0;
    int32_t frames = 0; // frames the stage ran, its last one included
    int32_t score = 0;  // the score when the stage ended
    uint64_t hash = 0;  // the state hash after the logic of its last frame
};

// The score over the run for the replay's chart. Frames count over the whole run (the first
// frame of the first stage played is 0).
struct ScoreChart {
    struct Point {
        int32_t frame = 0;
        int32_t score = 0;
    };
    std::vector<Point> points;        // sampled, first and last frame included
    std::vector<int32_t> stageStarts; // the run frame where each stage played began
    std::vector<int32_t> hits;        // the run frames where the ship was hit
};

// The categories: a difficulty, and the whole run (practiceStage 0) or the practice of one stage.
struct Category {
    int32_t difficulty = 0;    // 0 EASY, 1 NORMAL, 2 HARD, as the replay holds it
    int32_t practiceStage = 0; // 0: whole run; 1..4: the practice of that stage
};

// A player as the list of players shows them.
struct PlayerSummary {
    std::string name;
    int64_t entries = 0;
    int32_t bestScore = 0; // their highest score on any board
    int64_t lastAt = 0;    // Unix seconds of their newest entry
};

// A submission the board refused, kept so that its reason can be shown at its own address.
struct Refusal {
    int64_t id = 0;
    std::string name;
    int status = 0; // the HTTP status it was answered
    std::string reason;
    std::string sha256;
    int64_t submittedAt = 0;
};

struct Entry {
    int64_t id = 0;
    std::string sha256; // of the file as uploaded, lower-case hex
    std::string play;   // what the game played (PlayIdentity): one entry per play
    std::string name;   // the player's name as given: escape it wherever it is shown
    Category category;
    bool fullScreen = false; // the display mode it was recorded in (names the download)
    int32_t finalScore = 0;
    int32_t shields = -1;  // the ship's shields when the play ended; -1 unknown (verified before
                           // the board kept it)
    int32_t gameOver = -1; // 1 the run ended in a game over, 0 it cleared its last stage; -1
                           // unknown
    std::vector<StageScore> stages;
    int64_t submittedAt = 0; // Unix seconds
    int32_t rank = 0;        // on its board (each player's best); 0 when another entry of the
                             // same player stands there instead
    ScoreChart chart;
    // A live flight's entry (LiveBoard::Mark): its flight, whether it was flown live, its pauses.
    int64_t liveFlight = 0;
    bool flownLive = false;
    int32_t livePauses = 0;
    int64_t livePauseMs = 0;
};

} // namespace board
