#pragma once
// Plays a replay file headless at full speed, as the game's own playback would, and reports its
// outcome: per stage the frames, the score at the stage's end and the state hash, and the final
// score. The replay has no end mark: the play runs on until the game ends it (game over, the end
// of a practice stage, the clear of stage 4).
#include "platform/headless/headless.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Exit statuses of a checked file; the checker exits with the highest of its files.
enum ReplayStatus : int {
    kReplayOk = 0,
    kReplayScoreDiffers = 1, // --expect-score was not met
    kReplayUsage = 2,
    kReplayUnreadable = 3, // missing, a folder, no permission
    kReplayDamaged = 4,    // empty, wrong size, bounds or level out of range
    kReplayNoEnd = 5,      // the play did not end within the frame limit
    kReplayPlayError = 6,  // the game raised an error while playing it
};

struct ReplayProbe {
    int32_t stage = 0, frame = 0; // asked for
    bool reached = false;
    int32_t score = 0, shields = 0; // as the HUD of that frame shows them
    uint64_t hash = 0;
};

struct StageOutcome {
    int32_t stage = 0;
    int32_t frames = 0; // frames the stage ran, its last one included
    int32_t score = 0;  // Score when the stage ended
    uint64_t hash = 0;  // state hash after the logic of its last frame
    bool operator==(const StageOutcome&) const = default;
};

struct ReplayOutcome {
    int status = kReplayOk;
    std::string message; // the one-line reason when status is not ok
    bool played = false; // the file was a replay and its play was run
    bool fullScreen = false;
    int32_t difficulty = 0;
    int32_t startStage = 1;
    bool practice = false;
    std::vector<StageOutcome> stages;
    int32_t finalScore = 0;
    std::vector<ReplayProbe> probes;
    // With RunOptions::trail: the low 32 bits of the state hash after the logic of every frame.
    std::vector<uint32_t> trail;
};

struct RunOptions {
    std::vector<ReplayProbe> probes;
    bool trail = false;
    // 0: a normal run from stage 1 unless only one stage holds a recording, which is then taken as
    // that stage's practice run (stage 1 alone plays the same either way until its clear, and is
    // named a practice run only when it ends there); -1 forces a normal run; 1..4 a practice run
    // of that stage.
    int32_t practiceStage = 0;
    int64_t frameLimit = 4 * 65536 + 4 * 1000;
    // From 0: the play stops after this many frames, as a flight that was quit there (a live
    // flight ended by F12 is ranked at the frame it ended, not on the idle frames a file would
    // play on); the stage it stopped in is reported with the frames it ran. -1: played to its end.
    int64_t stopAfter = -1;
    // Called after the logic of every frame, for tests that watch a play.
    std::function<void()> afterLogic;
    // Draws the play and hands every blit to this instead of painting it (the play is the same:
    // drawing changes nothing the game keeps).
    std::function<void(const headless::DrawCall&)> watchBlits;
    // Called once the headless machine is set up, before the play starts: a tool that wants the
    // pictures and sounds loads them here and leaves the quiet mode.
    std::function<void()> beforePlay;
};

// A fresh headless machine for a play in the given display mode and difficulty, drawing and
// sounding nothing, with music and sound effects off (neither changes the play).
void PrepareReplayMachine(bool fullScreen, int32_t level);

// The display mode a replay was made in follows from its name, as the game names them:
// "replay_f..." is full screen, anything else windowed.
bool ReplayNameIsFullScreen(const std::string& path);

// Checks the file (readable, a whole record with the right bounds and a known level) and plays it.
// Sets up the headless machine itself; leaves the game's state as the play ended it.
ReplayOutcome PlayReplayFile(const std::string& path, const RunOptions& options = {});

// The outcome as the checker prints it: a heading line, one line per stage, "final score: N"
// (or the one-line error), and the probes' lines.
std::string FormatOutcome(const std::string& name, const ReplayOutcome& outcome);
std::string FormatOutcomeJson(const std::string& name, const ReplayOutcome& outcome);
// A JSON string of `s`; bytes that are not UTF-8 (a file name may hold any) become U+FFFD, so
// the line stays JSON whatever it quotes.
std::string JsonString(const std::string& s);
// The one line `--json` answers an error with: {"file":...,"status":N,"error":...}, without
// "file" when `file` is empty (an error of the command line), ending in a newline.
std::string JsonErrorLine(const std::string& file, int status, const std::string& error);
