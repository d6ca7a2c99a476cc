/*
 * Plays one replay file through the game with no window and reports what happened, then renders
 * that report as text or as JSON. ReadReplayBytes checks the file's size and DecodeReplay fills
 * ReplayData. PlayReplayFile then picks the difficulty and whether it is a practice run, sets the
 * game's globals through PrepareReplayMachine, and runs PreparePlay, PlayFrames and EndPlay.
 * PlayFrames records an outcome for each stage and fills the probes as their frames come round.
 * All of this goes through the game's globals, such as Stage, Score, FrameCounter, ReplayData and
 * ReplayFileImage, so only one replay can be played at a time.
 */
#include "tools/replay/replay_run.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "base/shell_flags.h"
#include "base/system.h"
#include "persist/binary_file.h"
#include "persist/config.h"
#include "platform/headless/headless.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "play/stage_state.h"
#include "player/ship.h"
#include "screens/play_frame.h"
#include "screens/play_screen.h"
#include "tools/replay/state_hash.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Indexed by difficulty. PlayReplayFile sets played only after it has checked that the level is 0
// to 2, and both formatters index this only for a played outcome.
const char* const kLevelNames[] = {"EASY", "NORMAL", "HARD"};

// Gives 16 lower-case hex digits, zero padded, so hashes line up in columns: 255 becomes
// "00000000000000ff". The buffer holds those 16 digits plus the terminator.
std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Builds an outcome that stops here. Every field apart from status and message keeps
// ReplayOutcome's default, and played is set only further on in PlayReplayFile.
ReplayOutcome Failed(int status, std::string message) {
    ReplayOutcome out;
    out.status = status;
    out.message = std::move(message);
    return out;
}

// Reads the file whole, once, or says in one line why it cannot be a replay. Only a regular file
// is opened: a FIFO or a device would hold the check forever.
ReplayOutcome ReadReplayBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    // Asks for one byte more than a replay can hold, so a file that is too long shows up as got >
    // kReplayFileSize without reading all of it.
    const int e = fileio::ReadFileStart(path, kReplayFileSize + 1, bytes);
    // The folder and not-a-file cases are tested before the general error so that they get their
    // own messages; any other errno is reported through strerror.
    if (e == EISDIR) return Failed(kReplayUnreadable, "cannot read: it is a folder");
    if (e == fileio::kNotARegularFile)
        return Failed(kReplayUnreadable, "cannot read: not a file (a FIFO, a device or a socket)");
    if (e != 0) return Failed(kReplayUnreadable, std::string("cannot read: ") + std::strerror(e));
    const size_t got = bytes.size();
    if (got == 0) return Failed(kReplayDamaged, "not a replay: the file is empty");
    if (got > kReplayFileSize)
        return Failed(kReplayDamaged, "not a replay: longer than a replay's " +
                                          std::to_string(kReplayFileSize) + " bytes");
    if (got < kReplayFileSize)
        return Failed(kReplayDamaged, "not a replay: " + std::to_string(got) +
                                          " bytes, a replay has " +
                                          std::to_string(kReplayFileSize));
    // A default outcome, which PlayReplayFile takes as kReplayOk because it carries on only when
    // status equals kReplayOk.
    return {};
}

// Decides whether stage slot `stage` (1 to 4) holds a recording. It does if its seed is nonzero or
// if any of its kReplayFrames input bytes is nonzero. Seeds are indexed by the stage, while inputs
// are indexed by stage − 1.
bool StageHoldsRecording(int32_t stage) {
    if (ReplayData.Seeds[static_cast<size_t>(stage)] != 0) return true;
    for (int32_t f = 0; f < kReplayFrames; ++f)
        if (ReplayInputByte(f, stage - 1) != 0) return true;
    return false;
}

// Declared here because it is used by PlayReplayFile but defined after it.
void PlayFrames(const RunOptions& options, ReplayOutcome& out);

} // namespace

// Resets the headless platform, then sets the globals so the game runs as a release build with no
// joystick, no pending quit, and the given screen mode and difficulty. The flags use -1 for on, as
// FullScreen does.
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

// This is a starts-with test on the file name only, not the folders: "replay_f2.kvr" is full
// screen, while "replay_w.kvr" and "replay_x/replay_w.kvr" are not.
bool ReplayNameIsFullScreen(const std::string& path) {
    return std::filesystem::path(path).filename().string().rfind("replay_f", 0) == 0;
}

// Plays in fixed steps: read and check the bytes, decode them, check the level, choose the mode,
// prepare the machine, play the frames, then end the play. Every check before the play returns an
// unplayed outcome with its own message.
ReplayOutcome PlayReplayFile(const std::string& path, const RunOptions& options) {
    std::vector<uint8_t> bytes;
    ReplayOutcome out = ReadReplayBytes(path, bytes);
    if (out.status != kReplayOk) return out;
    if (!DecodeReplay(bytes))
        return Failed(kReplayDamaged,
                      "damaged replay: its bounds are not 65536 frames by 6 stage slots");
    if (ReplayData.Level < 0 || ReplayData.Level > 2)
        return Failed(kReplayDamaged, "damaged replay: difficulty " +
                                          std::to_string(ReplayData.Level) + " is not 0, 1 or 2");

    out.fullScreen = ReplayNameIsFullScreen(path);
    out.difficulty = ReplayData.Level;
    // practiceStage > 0 forces a practice run of that stage. With 0, the mode is read from the
    // recording: if only stage 3 holds input, the run is a practice of stage 3; if stages 1 and 2
    // both do, it is a normal run from stage 1. A negative value takes neither branch and leaves
    // both fields as they were.
    if (options.practiceStage > 0) {
        out.practice = true;
        out.startStage = options.practiceStage;
    } else if (options.practiceStage == 0) {
        int32_t recorded = 0, only = 0;
        for (int32_t s = 1; s <= 4; ++s)
            if (StageHoldsRecording(s)) {
                ++recorded;
                only = s;
            }
        out.practice = recorded == 1;
        out.startStage = out.practice ? only : 1;
    }
    // The probes are copied into the outcome so that PlayFrames can mark them there as it reaches
    // them.
    out.probes = options.probes;
    // Set before the play starts, so a play that throws still reports as played, with its own
    // status and message.
    out.played = true;

    // Runs before the beforePlay hook, so the hook can change these settings. The practice and
    // replay globals that follow are set after the hook, so the hook cannot change those.
    PrepareReplayMachine(out.fullScreen, out.difficulty);
    if (options.beforePlay) options.beforePlay();
    PracticeMode = out.practice ? -1 : 0;
    StartStage = out.practice ? out.startStage : 0;
    ReplayMode = kReplayPlayback;
    // PreparePlay reads the replay from this image. The image is cleared afterwards on both the
    // normal path and the error path.
    ReplayFileImage = std::move(bytes);
    // Any std::exception from preparing or playing becomes kReplayPlayError. A KvError keeps its
    // own number and text, and any other exception is converted by AsKvError.
    try {
        PreparePlay();
        ReplayFileImage.clear();
        PlayFrames(options, out);
    } catch (const std::exception& caught) {
        const KvError e = dynamic_cast<const KvError*>(&caught)
                              ? *dynamic_cast<const KvError*>(&caught)
                              : AsKvError(caught);
        ReplayFileImage.clear();
        out.status = kReplayPlayError;
        out.message =
            "the game stopped with error " + std::to_string(e.Number()) + ": " + e.Description();
    }
    // Read even after an error, so the outcome shows the score the play had reached.
    out.finalScore = Score;
    // A recording of stage 1 alone plays the same as a practice run or as a normal run up to its
    // clear; only a practice run ends at the clear without recording stage 2.
    if (options.practiceStage == 0 && out.practice && out.startStage == 1 && Stage == 1)
        out.practice = false;
    // Reached on both the normal path and the error path, so each play that was prepared is also
    // ended.
    EndPlay();
    return out;
}

namespace {

// Runs one game frame per pass until FinishPlayFrame says the play is over, or until frameLimit
// passes have run, which gives kReplayNoEnd. lastHash keeps the last hash taken and is reused only
// on a frame that set `hashed`.
void PlayFrames(const RunOptions& options, ReplayOutcome& out) {
    uint64_t lastHash = 0;
    for (int64_t n = 0;; ++n) {
        if (n >= options.frameLimit) {
            out.status = kReplayNoEnd;
            out.message =
                "the play did not end within " + std::to_string(options.frameLimit) + " frames";
            break;
        }
        // Captured before the frame's logic runs, so each probe and each stage outcome is keyed by
        // the stage and frame that this pass started in.
        const int32_t stage = Stage;
        const int32_t frame = FrameCounter;
        headless::Advance(25);
        const uint32_t t0 = timeGetTime();
        // The frame as the play screen runs it, with the state read between logic and drawing,
        // where the HUD reads it.
        RunPlayLogic();
        // The hash is taken where it is needed: every frame for a trail or a probe, and where a
        // stage can end (its clear sequence, game over). Anything else that ended one is hashed
        // after the frame.
        const bool probed = std::any_of(out.probes.begin(), out.probes.end(), [&](const auto& p) {
            // A probe matches once, on the first pass that has its stage and frame, and then
            // counts as reached.
            return !p.reached && p.stage == stage && p.frame == frame;
        });
        const bool hashed = options.trail || probed || StageCleared || GameOver;
        if (hashed) lastHash = PlayStateHash();
        // The trail keeps only the low 32 bits of each frame's hash.
        if (options.trail) out.trail.push_back(static_cast<uint32_t>(lastHash));
        // Runs after the hash is taken and before the probes are filled, so a probe records the
        // score and shields as they stand after this hook.
        if (options.afterLogic) options.afterLogic();
        for (ReplayProbe& p : out.probes)
            if (!p.reached && p.stage == stage && p.frame == frame) {
                p.reached = true;
                p.score = Score;
                p.shields = PlayerShip.Shields;
                p.hash = lastHash;
            }
        DrawPlayFrame();
        const bool goesOn = FinishPlayFrame(t0);
        // A stage's outcome is recorded on the frame where Stage changes or the play ends. frames
        // is the starting counter plus one, so a last frame that began at FrameCounter 499 records
        // 500. If no hash was taken this frame, one is taken now, after drawing.
        if (Stage != stage || !goesOn)
            out.stages.push_back({stage, frame + 1, Score, hashed ? lastHash : PlayStateHash()});
        if (!goesOn) break;
    }
}

} // namespace

// An unplayed outcome gives one error line. A played one gives a header such as "r.kvr: window,
// NORMAL, normal run", then one line per stage and one per probe, then the message if the status
// is not OK, then the final score.
std::string FormatOutcome(const std::string& name, const ReplayOutcome& o) {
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
    if (o.status != kReplayOk) text += name + ": " + o.message + "\n";
    text += "final score: " + std::to_string(o.finalScore) + "\n";
    return text;
}

namespace {

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

// status, and error when there is a message, are always present. An unplayed outcome stops there.
// "at" appears only when there are probes, and a probe that was not reached carries only stage,
// frame and reached.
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
        // A comma comes before every object except the first, so the array stays valid JSON.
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
