/*
 * Loads a replay file, sets up the headless machine from the file and the options, then drives the
 * game frame by frame until the play ends, a stop point is reached or the frame limit runs out.
 * Per-stage results, probes and an optional hash trail are gathered into a ReplayOutcome.
 * PlayReplayFile fixes the order of the steps: load and check, prepare the machine, run the
 * beforePlay hook, set the practice and replay globals, PreparePlay, PlayFrames, then EndPlay.
 * FormatOutcome and FormatOutcomeJson turn the outcome into the checker's text or one JSON object,
 * and JsonString keeps any file name valid as JSON.
 */
#include "kv_replay/replay_run.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "base/shell_flags.h"
#include "kv_replay/state_hash.h"
#include "persist/binary_file.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "screens/play_frame.h"
#include "screens/replay_seek.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

const char* const kLevelNames[] = {"EASY", "NORMAL", "HARD"};

// Sixteen lowercase hex digits, zero-padded, so every hash prints at the same width; the buffer
// holds the 16 digits and the terminator.
std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// An outcome for a file that never played: played stays false, so both formatters print only the
// error.
ReplayOutcome Failed(int status, std::string message) {
    ReplayOutcome out;
    out.status = status;
    out.message = std::move(message);
    return out;
}

void PlayFrames(const RunOptions& options, ReplayOutcome& out);

} // namespace

// Writes every game global a play reads at its start, so each file begins on the same machine
// whatever an earlier play left behind; -1 is the game's true value, as FullScreen shows.
void PrepareReplayMachine(bool fullScreen, int32_t level) {
    headless::Reset();
    headless::SetQuiet(true);
    ReleaseMode = -1;
    DevelopmentMode = 0;
    JoystickPresent = 0;
    QuitRequested = 0;
    ReturnToTitle = 0;
    FullScreen = fullScreen ? -1 : 0;
    Difficulty = static_cast<int16_t>(level);
    // Neither changes the play: the stage-clear tune ends long before the clear's 500 frames.
    MusicOn = 0;
    SoundEffectsOn = 0;
}

bool ReplayNameIsFullScreen(const std::string& path) {
    return ReplayFileIsFullScreen(path);
}

// A load or check failure returns the loader's status at once. Otherwise a std::exception raised
// during setup or play becomes kReplayPlayError, and EndPlay runs on both paths, so the caller
// gets an outcome rather than an exception.
ReplayOutcome PlayReplayFile(const std::string& path, const RunOptions& options) {
    // Read once: playback takes this image rather than opening the file again.
    std::vector<uint8_t> bytes;
    const ReplayFileCheck check = LoadReplayFile(path, &bytes);
    if (check.status != 0) return Failed(check.status, check.message);
    ReplayOutcome out;

    out.fullScreen = ReplayNameIsFullScreen(path);
    out.difficulty = ReplayData.Level;
    // Above 0 forces that stage's practice run. 0 asks the recording: RecordedPracticeStage above
    // 0 picks that stage, else a normal run from stage 1. With -1 neither branch runs, and
    // practice and startStage keep their defaults, false and 1.
    if (options.practiceStage > 0) {
        out.practice = true;
        out.startStage = options.practiceStage;
    } else if (options.practiceStage == 0) {
        const int32_t only = RecordedPracticeStage();
        out.practice = only > 0;
        out.startStage = out.practice ? only : 1;
    }
    out.probes = options.probes;
    out.played = true;

    PrepareReplayMachine(out.fullScreen, out.difficulty);
    // Blits reach the watcher only when drawing is on, so quiet mode, which PrepareReplayMachine
    // has just set, is turned off again.
    if (options.watchBlits) {
        headless::SetQuiet(false);
        headless::WatchBlits(options.watchBlits);
    }
    if (options.beforePlay) options.beforePlay();
    // Assigned after beforePlay, so the hook cannot change the mode or the starting stage.
    PracticeMode = out.practice ? -1 : 0;
    StartStage = out.practice ? out.startStage : 0;
    ReplayMode = kReplayPlayback;
    // The image is handed to PreparePlay through this global and cleared on both the normal and
    // the error path, so it never outlives one play.
    ReplayFileImage = std::move(bytes);
    try {
        PreparePlay();
        ReplayFileImage.clear();
        PlayFrames(options, out);
    } catch (const std::exception& caught) {
        // A KvError keeps its own number and text; any other std::exception goes through
        // AsKvError.
        const KvError e = dynamic_cast<const KvError*>(&caught)
                              ? *dynamic_cast<const KvError*>(&caught)
                              : AsKvError(caught);
        ReplayFileImage.clear();
        out.status = kReplayPlayError;
        out.message =
            "the game stopped with error " + std::to_string(e.Number()) + ": " + e.Description();
    }
    out.finalScore = Score;
    // A recording of stage 1 alone plays the same as a practice run or as a normal run up to its
    // clear; only a practice run ends at the clear without recording stage 2.
    if (options.practiceStage == 0 && out.practice && out.startStage == 1 && Stage == 1)
        out.practice = false;
    // Runs after errors too, and the watcher is dropped, so the next file does not report its
    // blits to this one's callback.
    EndPlay();
    headless::WatchBlits({});
    return out;
}

namespace {

// Stage and FrameCounter are read before each frame runs, so probes match the frame that is
// starting and a change of stage is credited to the stage that ended. A stage is recorded with
// frame + 1 frames, which counts its last frame: a stage whose final frame starts at 999 reports
// 1000.
void PlayFrames(const RunOptions& options, ReplayOutcome& out) {
    uint64_t lastHash = 0;
    for (int64_t n = 0;; ++n) {
        // Checked first, so stopAfter 0 plays nothing. A stop records the current stage only if it
        // has run a frame; FrameCounter is the count then, because no frame is in progress.
        if (options.stopAfter >= 0 && n >= options.stopAfter) {
            if (FrameCounter > 0)
                out.stages.push_back({Stage, FrameCounter, Score, PlayStateHash()});
            break;
        }
        // The default limit is 4 * 65536 + 4 * 1000 = 266144 frames.
        if (n >= options.frameLimit) {
            out.status = kReplayNoEnd;
            out.message =
                "the play did not end within " + std::to_string(options.frameLimit) + " frames";
            break;
        }
        const int32_t stage = Stage;
        const int32_t frame = FrameCounter;
        headless::Advance(25);
        // The frame as the play screen runs it, through the same silent step as every seek of the
        // game's replay theatre, with the state read between logic and drawing, where the HUD
        // reads it.
        bool hashed = false;
        const bool goesOn = ReplayFrameSilently([&] {
            // The hash is taken where it is needed: every frame for a trail or a probe, and where
            // a stage can end (its clear sequence, game over). Anything else that ended one is
            // hashed after the frame.
            const bool probed =
                std::any_of(out.probes.begin(), out.probes.end(), [&](const auto& p) {
                    return !p.reached && p.stage == stage && p.frame == frame;
                });
            // Hashing only where needed keeps the check fast, but it means lastHash may belong to
            // an earlier frame. A stage that ends on an unhashed frame is therefore hashed again
            // after that frame.
            hashed = options.trail || probed || StageCleared || GameOver;
            if (hashed) lastHash = PlayStateHash();
            // The trail keeps only the low 32 bits of each hash.
            if (options.trail) out.trail.push_back(static_cast<uint32_t>(lastHash));
            if (options.afterLogic) options.afterLogic();
            // The reached flag makes the first matching frame fill a probe, and later matches
            // leave it as it is.
            for (ReplayProbe& p : out.probes)
                if (!p.reached && p.stage == stage && p.frame == frame) {
                    p.reached = true;
                    p.score = Score;
                    p.shields = PlayerShip.Shields;
                    p.hash = lastHash;
                }
        });
        if (Stage != stage || !goesOn)
            out.stages.push_back({stage, frame + 1, Score, hashed ? lastHash : PlayStateHash()});
        if (!goesOn) break;
    }
}

} // namespace

std::string FormatOutcome(const std::string& file, const ReplayOutcome& o) {
    // A name with a newline or ESC in it stays one line and never reaches the terminal raw.
    const std::string name = fileio::ForLine(file);
    // An unplayed outcome is a single error line, with no heading and no final score.
    if (!o.played) return name + ": error: " + o.message + "\n";
    std::string text = name + ": " + (o.fullScreen ? "full screen" : "window") + ", " +
                       kLevelNames[o.difficulty] + ", " +
                       (o.practice ? "practice of stage " + std::to_string(o.startStage)
                                   : std::string("normal run")) +
                       "\n";
    for (const StageOutcome& s : o.stages)
        text += "stage " + std::to_string(s.stage) + ": frames " + std::to_string(s.frames) +
                " score " + std::to_string(s.score) + " hash " + Hex(s.hash) + "\n";
    for (const ReplayProbe& p : o.probes) {
        text += "at stage " + std::to_string(p.stage) + " frame " + std::to_string(p.frame) + ": ";
        text += p.reached ? "score " + std::to_string(p.score) + " shields " +
                                std::to_string(p.shields) + " hash " + Hex(p.hash)
                          : std::string("not reached");
        text += "\n";
    }
    // A played outcome can still carry an error, such as hitting the frame limit; it follows the
    // stage and probe lines.
    if (o.status != kReplayOk) text += name + ": " + o.message + "\n";
    text += "final score: " + std::to_string(o.finalScore) + "\n";
    return text;
}

namespace {

// The length of the UTF-8 sequence at `at`, 0 when none starts there (a stray or overlong byte,
// a surrogate, beyond U+10FFFF, cut short).
size_t Utf8Length(const std::string& s, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(at);
    size_t n = 0;
    unsigned lowest = 0;
    if (c >= 0xc2 && c <= 0xdf)
        n = 2, lowest = 0x80;
    else if (c >= 0xe0 && c <= 0xef)
        n = 3, lowest = 0x800;
    else if (c >= 0xf0 && c <= 0xf4)
        n = 4, lowest = 0x10000;
    else
        return 0;
    if (at + n > s.size()) return 0;
    // The mask 0x7f >> n keeps the lead byte's payload bits: 0x1f, 0x0f or 0x07. For C3 A9: 0xC3 &
    // 0x1f = 0x03, then 0x03 << 6 | 0x29 = 0xE9, which is at least 0x80, so the length is 2.
    unsigned code = c & (0x7f >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3f);
    }
    // lowest rejects overlong forms: E0 80 80 decodes to 0, below 0x800. F4 90 80 80 passes the
    // lead-byte range but decodes above 0x10FFFF.
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return n;
}

} // namespace

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const size_t n = Utf8Length(s, i);
            out += n ? s.substr(i, n) : "\\ufffd";
            i += n ? n : 1;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

std::string JsonErrorLine(const std::string& file, int status, const std::string& error) {
    std::string j = "{";
    if (!file.empty()) j += "\"file\":" + JsonString(file) + ",";
    return j + "\"status\":" + std::to_string(status) + ",\"error\":" + JsonString(error) + "}\n";
}

// The error key appears whenever message is set, on played outcomes too. The "at" array appears
// only when probes were asked for, and an unreached probe carries only stage, frame and reached.
// No newline ends the object, unlike JsonErrorLine.
std::string FormatOutcomeJson(const std::string& name, const ReplayOutcome& o) {
    std::string j = "{\"file\":" + JsonString(name) + ",\"status\":" + std::to_string(o.status);
    if (!o.message.empty()) j += ",\"error\":" + JsonString(o.message);
    if (!o.played) return j + "}";
    j += std::string(",\"mode\":") + (o.fullScreen ? "\"full screen\"" : "\"window\"");
    j += ",\"difficulty\":\"" + std::string(kLevelNames[o.difficulty]) + "\"";
    j += std::string(",\"practice\":") + (o.practice ? "true" : "false");
    j += ",\"start_stage\":" + std::to_string(o.startStage) + ",\"stages\":[";
    for (size_t i = 0; i < o.stages.size(); ++i) {
        const StageOutcome& s = o.stages[i];
        // The comma goes before every object but the first.
        j += (i ? ",{" : "{") + std::string("\"stage\":") + std::to_string(s.stage) +
             ",\"frames\":" + std::to_string(s.frames) + ",\"score\":" + std::to_string(s.score) +
             ",\"hash\":\"" + Hex(s.hash) + "\"}";
    }
    j += "]";
    if (!o.probes.empty()) {
        j += ",\"at\":[";
        for (size_t i = 0; i < o.probes.size(); ++i) {
            const ReplayProbe& p = o.probes[i];
            j += (i ? ",{" : "{") + std::string("\"stage\":") + std::to_string(p.stage) +
                 ",\"frame\":" + std::to_string(p.frame) +
                 ",\"reached\":" + (p.reached ? "true" : "false");
            if (p.reached)
                j += ",\"score\":" + std::to_string(p.score) +
                     ",\"shields\":" + std::to_string(p.shields) + ",\"hash\":\"" + Hex(p.hash) +
                     "\"";
            j += "}";
        }
        j += "]";
    }
    return j + ",\"final_score\":" + std::to_string(o.finalScore) + "}";
}
