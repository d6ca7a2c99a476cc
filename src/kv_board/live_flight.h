#pragma once
// A live flight's stream as the board reads it, apart from the HTTP and the database: the bytes a
// flier posts, the replay they make, and the rule that marks a flight "flown live".
//
// The stream is one byte a frame, the controls of that frame (bits 0 to 5, as a replay holds them:
// 0x00 to 0x3f), with a few marks between frames, each a letter and its fields (little-endian):
//   'S' stage seed   a stage's first frame follows: the stage (1 byte, 1 to 4), its seed (4 bytes)
//   'P' ms           the game was paused this long (4 bytes, milliseconds) before the next frame
//   'T'              a practice tool (a rewind, slow motion) was used: the flight is not ranked
// A post carries whole frames and marks; frames are counted from the flight's first, marks
// count as none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace board::live {

constexpr char kStageMark = 'S', kPauseMark = 'P', kToolMark = 'T';
// The most frames a flight runs: four whole stages and their clears, as a replay plays them.
constexpr int64_t kMostFrames = 4 * 65536 + 4 * 1000;

// What one post holds.
struct ChunkSummary {
    int32_t frames = 0;
    int32_t pauses = 0;
    int64_t pauseMs = 0;
    bool tool = false;
    std::string error; // why the bytes are no stream, else ""
};
ChunkSummary ReadChunk(const std::string& bytes);

struct Header {
    bool fullScreen = false;
    int32_t difficulty = 0;    // 0 EASY, 1 NORMAL, 2 HARD
    int32_t practiceStage = 0; // 0 a whole run, 1..4 the practice of that stage
};

// The replay file of the stream (393,262 bytes, as the game writes it): the controls of each
// stage's frames in its slot, its seed, the difficulty. nullopt and `error` when the stream
// cannot be one (stages out of order, a frame before the first stage, a stage too long).
std::optional<std::string> ReplayOf(const Header& header, const std::string& stream,
                                    std::string& error);

// One post as kept: the frames it carried, when it arrived (Unix milliseconds), its bytes.
struct Chunk {
    int64_t first = 0;
    int32_t frames = 0;
    int64_t arrivedMs = 0;
    std::string bytes;
};

// What the rule allows, as the board is started with it.
struct Pace {
    double framesPerSecond = 40; // the game's pace (tests run the board faster)
    int64_t earlyMs = 1000;      // a frame may come this much before its time (clocks, buffers)
    int64_t allowanceMs = 5000;  // the network: the whole flight may arrive this much late...
    double slackPercent = 2;     // ...and this share of its play time (the game's frame timing)
};

// What broke the rule, kept with the flight as it happens.
enum Flag : int32_t {
    kTwice = 1,      // a frame was sent again
    kOutOfOrder = 2, // a frame came before the ones ahead of it
    kEarly = 4,      // refused: sent too far ahead of the pace
    kTool = 8,       // a practice tool was used
};

struct Judgement {
    bool live = false;
    std::string reason; // why not, else ""
    int64_t frames = 0;
    int32_t pauses = 0;
    int64_t pauseMs = 0;
    int64_t flownMs = 0; // from the flight's start to its last frame's arrival
};

// The rule: every frame once and in order (no flag), none earlier than the pace allows from
// `startMs` (less `earlyMs`, after the pauses before it), the last within the play time and the
// pauses plus the allowance.
Judgement Judge(const std::vector<Chunk>& chunks, int64_t startMs, int32_t flags, const Pace& pace);

} // namespace board::live
