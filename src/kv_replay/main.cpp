// kv_replay: plays replay files headless at full speed and prints their outcome, for players
// and score tables. Each file is checked in a process of its own, so files run side by side and
// one file can never disturb another.
#include "base/file_io.h"
#include "kv_replay/command_line.h"
#include "kv_replay/fly_live.h"
#include "kv_replay/replay_run.h"
#include "kv_replay/submit.h"
#include "kv_replay/video_run.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: kv_replay [options] FILE...\n"
    "Plays each replay headless at full speed, in the mode (from its name: replay_f... is full\n"
    "screen) and at the difficulty it was recorded with, and prints per stage reached its frames,\n"
    "the score at the stage's end and the state hash, then \"final score: N\".\n"
    "\n"
    "Options:\n"
    "  --at STAGE:FRAME   also print the score, shields and hash that the HUD of that frame\n"
    "                     shows (the frame whose \"frames\" line reads FRAME); may be repeated\n"
    "  --json             one JSON object per file, one a line; errors too are such lines\n"
    "  --expect-score N   exit with status 1 when a file's final score is not N\n"
    "  --practice STAGE   play it as a practice run of STAGE (1-4)\n"
    "  --normal           play it as a normal run from stage 1\n"
    "                     (without either: a replay that holds one stage only is that stage's\n"
    "                     practice run, any other a normal run)\n"
    "  -j N               check N files at a time, one process each (default: one per core)\n"
    "  --video OUT        also write the play as a video: OUT.mp4 (H.264, AAC), OUT.mkv\n"
    "                     (the same in Matroska) or OUT.webm (VP9, Opus); with several\n"
    "                     files OUT is a folder that gets one video per replay\n"
    "  --video-format EXT the type of the videos written into a folder (mp4, mkv, webm;\n"
    "                     default mp4)\n"
    "  --video-scale N    640N x 480N with sharp pixels (1-8, default 2)\n"
    "  --crf N            the video's quality, 1 (best) to 51, or 0 for lossless pictures\n"
    "                     (default 26)\n"
    "  --video-preset P   H.264's speed against size: ultrafast, superfast, veryfast\n"
    "                     (default), faster, fast, medium, slow, slower, veryslow\n"
    "  --no-music, --no-effects   leave the music or the sound effects out of the video\n"
    "  --submit URL       send the files to the score board at URL (such as\n"
    "                     http://127.0.0.1:8340) instead of checking them here: the board\n"
    "                     plays each again itself and ranks the score it finds; prints each\n"
    "                     file's rank or the board's refusal (with --json the board's answer)\n"
    "  --name NAME        the player's name on the board, 1 to 16 characters (default: the\n"
    "                     login name)\n"
    "  --fly-live URL     fly the play of FILE to the board at URL as a live flight, at the\n"
    "                     game's pace (watched at URL/live while it flies), and print its\n"
    "                     entry once the board has ranked it, as --submit does\n"
    "  --cacert FILE      with --submit or --fly-live over https: the board's certificate\n"
    "                     (PEM) when it is its own (self-signed), which is refused otherwise\n"
    "  --pace F           with --fly-live: F times the game's pace (default 1)\n"
    "  --fault twice|order  with --fly-live, for the board's tests: send one post twice, or\n"
    "                     one before the post ahead of it\n"
    "  --no-counters      leave the HUD's development counters (random seed, fps, frame\n"
    "                     count) out of the video's pictures\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: the highest of the files': 0 as expected, 1 final score differs from\n"
    "--expect-score, 2 usage, 3 unreadable file, 4 damaged file, 5 the play did not end,\n"
    "6 the game stopped with an error, 7 the check itself failed, 8 the video could not be\n"
    "written; with --submit 3 to 6 as the board found the file, 9 the board refused it (too\n"
    "large, a bad name), 10 no answer from the board, 11 the board cannot take it now (busy,\n"
    "its own failure or its database's, or any answer of 5xx that says when to come back):\n"
    "send it again later. A file already on the board is no error: its rank is printed.\n";

// The exit status 7 that the usage text gives for "the check itself failed".
constexpr int kCheckFailed = 7;

struct Options {
    RunOptions run;
    bool json = false;
    bool expectScore = false;
    long long expected = 0;
    long jobs = 0;
    std::vector<std::string> files;
    std::string video;               // empty: no video
    std::string videoFormat = "mp4"; // of the videos written into a folder
    bool videoFolder = false;
    VideoOptions videoOptions;
    SubmitOptions submit; // url empty: check the files here
    bool nameGiven = false;
    FlyLiveOptions fly; // url empty: no live flight
};

// The video of `file`: OUT itself, or the replay's name with the format's extension in OUT.
std::string VideoPathFor(const Options& o, const std::string& file) {
    // With a folder, the replay's stem and the chosen extension are used: for folder "out", replay
    // "a/run1.rpl" and mp4, the video is "out/run1.mp4".
    if (!o.videoFolder) return o.video;
    return (std::filesystem::path(o.video) /
            (std::filesystem::path(file).stem().string() + "." + o.videoFormat))
        .string();
}

// --json anywhere among the options: every answer, a refusal of the command line included, is
// then one JSON line on standard output.
bool JsonAnswers = false;

bool JsonAsked(int argc, char** argv) {
    // A first scan, before Parse, so that a refusal met before --json in the arguments still comes
    // out as JSON; after "--" every argument is a file name, so the scan stops there.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") return false;
        if (a == "--json") return true;
    }
    return false;
}

// A refusal of the command line: its line on standard error, or the JSON line.
int Refuse(const std::string& problem, const char* hint = "") {
    // The hint, such as the pointer to --help, is left out of the JSON line.
    if (JsonAnswers)
        std::fputs(JsonErrorLine("", kReplayUsage, problem).c_str(), stdout);
    else
        std::fprintf(stderr, "kv_replay: %s\n%s", problem.c_str(), hint);
    return kReplayUsage;
}

int UsageError(const std::string& problem) {
    return Refuse(problem, "Try 'kv_replay --help'.\n");
}

// Returns -1 when the options are good, else the exit status.
int Parse(int argc, char** argv, Options& o) {
    // Once "--" is seen, every later argument is a file, even if it starts with '-'.
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long long v = 0;
        // A lone "-" and anything not starting with '-' are file names.
        if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
            o.files.push_back(a);
        } else if (a == "--") {
            onlyFiles = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            // A status of 0 makes main end at once without checking any file.
            return 0;
        } else if (a == "--version") {
            std::printf("kv_replay %s\n", KV_VERSION_STRING);
            return 0;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--normal") {
            // practiceStage -1 forces a normal run, 1 to 4 a practice run, and 0 lets the replay
            // decide.
            o.run.practiceStage = -1;
        } else if (a == "--practice") {
            if (!ParseWhole(next, 1, 4, v)) return UsageError("--practice needs a stage, 1 to 4");
            o.run.practiceStage = static_cast<int32_t>(v);
            ++i;
        } else if (a == "--expect-score") {
            if (!ParseWhole(next, INT32_MIN, INT32_MAX, v))
                return UsageError("--expect-score needs a whole number");
            o.expectScore = true;
            o.expected = v;
            ++i;
        } else if (a == "-j" || a.rfind("-j", 0) == 0) {
            const char* n = a == "-j" ? next : argv[i] + 2;
            if (!ParseWhole(n, 1, 256, v))
                return UsageError("-j needs a number of files, 1 to 256");
            o.jobs = static_cast<long>(v);
            if (a == "-j") ++i;
        } else if (a == "--video") {
            if (!next || !*next) return UsageError("--video needs a file or folder name");
            o.video = next;
            ++i;
        } else if (a == "--video-format") {
            if (!next || !kvvideo::KnownVideoExtension(next))
                return UsageError("--video-format needs mp4, mkv or webm");
            o.videoFormat = next;
            ++i;
        } else if (a == "--video-scale") {
            if (!ParseWhole(next, 1, 8, v)) return UsageError("--video-scale needs 1 to 8");
            o.videoOptions.scale = static_cast<int>(v);
            ++i;
        } else if (a == "--crf") {
            if (!ParseWhole(next, 0, kvvideo::kMaxCrf, v))
                return UsageError("--crf needs 0 (lossless) to 51");
            o.videoOptions.crf = static_cast<int>(v);
            ++i;
        } else if (a == "--video-preset") {
            if (!next || !kvvideo::KnownPreset(next))
                return UsageError("--video-preset needs ultrafast, superfast, veryfast, faster, "
                                  "fast, medium, slow, slower or veryslow");
            o.videoOptions.preset = next;
            ++i;
        } else if (a == "--no-music") {
            o.videoOptions.music = false;
        } else if (a == "--no-effects") {
            o.videoOptions.effects = false;
        } else if (a == "--submit") {
            if (!next || !*next) return UsageError("--submit needs the board's address");
            o.submit.url = next;
            ++i;
        } else if (a == "--fly-live") {
            if (!next || !*next) return UsageError("--fly-live needs the board's address");
            o.fly.url = next;
            ++i;
        } else if (a == "--cacert") {
            if (!next || !*next) return UsageError("--cacert needs the certificate's file");
            // One certificate file serves both --submit and --fly-live.
            o.submit.caFile = o.fly.caFile = next;
            ++i;
        } else if (a == "--pace") {
            char* end = nullptr;
            const double f = next ? std::strtod(next, &end) : 0;
            // The check of *end refuses trailing text, and the negated range test also refuses
            // NaN.
            if (!next || *end || !(f >= 0.01 && f <= 1000))
                return UsageError("--pace needs 0.01 to 1000");
            o.fly.pace = f;
            ++i;
        } else if (a == "--fault") {
            if (!next || (std::string(next) != "twice" && std::string(next) != "order"))
                return UsageError("--fault needs twice or order");
            o.fly.fault = next;
            ++i;
        } else if (a == "--name") {
            if (!next) return UsageError("--name needs the player's name");
            if (const std::string why = CheckPlayerName(next); !why.empty())
                return UsageError("--name: " + why);
            o.submit.name = next;
            o.nameGiven = true;
            ++i;
        } else if (a == "--no-counters") {
            o.videoOptions.counters = false;
        } else if (a == "--at") {
            // "2:1500" splits at the colon into stage "2" and frame "1500"; each part must be a
            // whole number in range.
            const char* colon = next ? std::strchr(next, ':') : nullptr;
            long long stage = 0, frame = 0;
            if (!colon || !ParseWhole(std::string(next, colon).c_str(), 1, 4, stage) ||
                !ParseWhole(colon + 1, 0, INT32_MAX, frame))
                return UsageError("--at needs STAGE:FRAME, a stage 1 to 4 and a frame from 0");
            ReplayProbe p;
            p.stage = static_cast<int32_t>(stage);
            p.frame = static_cast<int32_t>(frame);
            o.run.probes.push_back(p);
            ++i;
        } else {
            return UsageError("unknown option " + a);
        }
    }
    if (o.files.empty()) return UsageError("no replay file given");
    // A live flight plays one file and cannot be combined with local checks, videos or --submit.
    if (!o.fly.url.empty()) {
        if (!o.submit.url.empty() || o.files.size() != 1 || !o.video.empty() || o.expectScore ||
            !o.run.probes.empty() || o.run.practiceStage != 0)
            return UsageError(
                "--fly-live takes one file, and only --name, --pace, --cacert and --json");
        // Without --name, the login name is used, and it must pass the same name check.
        o.fly.name = o.nameGiven ? o.submit.name : DefaultPlayerName();
        if (const std::string why = CheckPlayerName(o.fly.name); !why.empty())
            return UsageError("the login name cannot be used (" + why + "); give --name");
        o.fly.json = o.json;
        return -1;
    }
    // --name has no effect without a board to send it to.
    if (o.nameGiven && o.submit.url.empty()) return UsageError("--name goes with --submit");
    if (!o.submit.url.empty()) {
        // The board plays the file its own way: nothing of a local check goes with it.
        if (!o.video.empty() || o.expectScore || !o.run.probes.empty() || o.run.practiceStage != 0)
            return UsageError("--submit takes only --name and --json");
        if (!o.nameGiven) o.submit.name = DefaultPlayerName();
        if (const std::string why = CheckPlayerName(o.submit.name); !why.empty())
            return UsageError("the login name cannot be used (" + why + "); give --name");
        o.submit.json = o.json;
    }
    if (!o.video.empty()) {
        std::error_code ec;
        // OUT is a folder when several files are given or when it already is a directory; with
        // several files it must exist.
        o.videoFolder = o.files.size() > 1 || std::filesystem::is_directory(o.video, ec);
        if (o.videoFolder && !std::filesystem::is_directory(o.video, ec))
            return Refuse(o.video + ": not a folder (with several files --video names the "
                                    "folder of their videos)");
        // Two replays of one name from two folders would write one video over the other.
        if (o.videoFolder) {
            // Replays "a/x.rpl" and "b/x.rpl" would both become OUT/x.mp4, so the second one is
            // refused before any check starts.
            std::map<std::string, std::string> made;
            for (const std::string& file : o.files) {
                const auto [at, fresh] = made.emplace(VideoPathFor(o, file), file);
                if (fresh) continue;
                return Refuse(at->second + " and " + file + " would both make " + at->first +
                              "; give them different names");
            }
        }
        // With a single file, the file name's extension chooses the video format.
        if (!o.videoFolder && !kvvideo::KnownVideoExtension(VideoExtension(o.video)))
            return Refuse(o.video + ": unknown video type (make a .mp4, .mkv or .webm file)");
    }
    return -1;
}

// The checks running now, for the signal handler: a signal that ends the program ends them too, and
// a video under way is not written.
volatile sig_atomic_t* RunningChecks = nullptr;
size_t CheckSlots = 0;
// Filled in before the handlers are installed; the handler only writes it with write(), which may
// be called from a signal handler.
char StoppedLine[160];
bool ClearProgressLine = false;
// kForwarded and FormerActions are parallel: FormerActions[i] holds the action that kForwarded[i]
// had before ForwardEndingSignals.
constexpr int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction FormerActions[3];

// Sends the same signal to every running check and waits for each, so no check outlives the
// program. It then clears the progress line, prints the stopped line, restores the default action
// and raises the signal again, so the program ends by that signal. errno is saved because the
// waits change it.
void StopChecksAndEnd(int signal) {
    const int saved = errno;
    for (size_t i = 0; i < CheckSlots; ++i)
        if (RunningChecks[i] > 0) ::kill(RunningChecks[i], signal);
    for (size_t i = 0; i < CheckSlots; ++i)
        if (const pid_t pid = RunningChecks[i]; pid > 0)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    // "\r\033[K" returns to the start of the line and erases the rest of it, removing the video's
    // progress line.
    if (ClearProgressLine) (void)!::write(STDOUT_FILENO, "\r\033[K", 4);
    if (StoppedLine[0])
        (void)!::write(JsonAnswers ? STDOUT_FILENO : STDERR_FILENO, StoppedLine,
                       std::strlen(StoppedLine));
    errno = saved;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Forwards the ending signals to the checks; one the program was started ignoring stays ignored.
void ForwardEndingSignals() {
    // The first sigaction call only reads the current action; a signal that was ignored at start
    // is left alone.
    for (size_t i = 0; i < 3; ++i) {
        ::sigaction(kForwarded[i], nullptr, &FormerActions[i]);
        if (FormerActions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = StopChecksAndEnd;
        // All three signals are blocked while the handler runs, so a second one cannot interrupt
        // it.
        sigemptyset(&action.sa_mask);
        for (const int s : kForwarded)
            sigaddset(&action.sa_mask, s);
        ::sigaction(kForwarded[i], &action, nullptr);
    }
}

// In a check just started: the program's own handling goes, and the check ends with the program
// even when the program is killed outright (SIGKILL forwards nothing).
void EndWithParent(pid_t parent) {
    // The child gets back the actions from before ForwardEndingSignals. With CheckSlots at 0, a
    // handler that still runs in the child kills nobody.
    for (size_t i = 0; i < 3; ++i)
        ::sigaction(kForwarded[i], &FormerActions[i], nullptr);
    CheckSlots = 0;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl took effect; if the parent id has already changed, the
    // check ends at once.
    if (::getppid() != parent) std::_Exit(kCheckFailed);
}

struct Job {
    pid_t pid = -1;
    // A temporary file, so that a check can write a report of any length without the parent
    // reading it while the check runs.
    std::FILE* out = nullptr; // the child's report, read once it has ended
    int status = kCheckFailed;
    std::string report;
};

// In the child: checks one file and writes its report.
[[noreturn]] void CheckInChild(const Options& o, const std::string& file, std::FILE* out) {
    VideoOutcome made;
    const std::string video = o.video.empty() ? std::string() : VideoPathFor(o, file);
    ReplayOutcome outcome = video.empty() ? PlayReplayFile(file, o.run)
                                          : MakeVideo(file, video, o.videoOptions, o.run, made);
    // A differing final score is reported only when the play itself went well.
    if (outcome.status == kReplayOk && o.expectScore && outcome.finalScore != o.expected) {
        outcome.status = kReplayScoreDiffers;
        outcome.message = "final score " + std::to_string(outcome.finalScore) + ", expected " +
                          std::to_string(o.expected);
    }
    std::string text =
        o.json ? FormatOutcomeJson(file, outcome) + "\n" : FormatOutcome(file, outcome);
    // A failed video replaces the whole report with one error line.
    if (outcome.status == kReplayVideoFailed && !o.json)
        text = fileio::ForLine(file) + ": error: " + outcome.message + "\n";
    else if (!video.empty() && made.frames > 0 && !o.json)
        text += FormatVideoSummary(video, made);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
    // _Exit ends the child without running exit handlers, and the report's status becomes the
    // child's exit status.
    std::_Exit(outcome.status);
}

void Collect(Job& job, const std::string& file, bool json) {
    int raw = 0;
    // waitpid is restarted when a signal interrupts it.
    while (::waitpid(job.pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // Parent and child share the temporary file's offset, which the child's writes moved to the
    // end, so the report is read from the start.
    std::rewind(job.out);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, job.out)) > 0)
        job.report.append(buffer, got);
    std::fclose(job.out);
    job.out = nullptr;
    // Only a normal exit carries the check's own status; a check killed by a signal is reported as
    // a failed check with the signal's number.
    if (WIFEXITED(raw)) {
        job.status = WEXITSTATUS(raw);
        return;
    }
    job.status = kCheckFailed;
    const std::string why = WIFSIGNALED(raw)
                                ? "the check stopped on signal " + std::to_string(WTERMSIG(raw))
                                : std::string("the check stopped");
    job.report = json ? JsonErrorLine(file, kCheckFailed, why)
                      : fileio::ForLine(file) + ": error: " + why + "\n";
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    // Done before Parse so that its refusals already know whether to answer in JSON.
    JsonAnswers = JsonAsked(argc, argv);
    if (const int status = Parse(argc, argv, o); status >= 0) return status;
    if (!o.submit.url.empty()) return SubmitReplays(o.submit, o.files);
    if (!o.fly.url.empty()) return FlyLive(o.fly, o.files[0]);
    // Defaults to the number of online cores, and at least 1 when sysconf fails and returns -1.
    if (o.jobs <= 0) o.jobs = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    // The progress line of a video, on a terminal, when one video is made at a time.
    o.videoOptions.progress = !o.video.empty() && ::isatty(STDOUT_FILENO) &&
                              (o.files.size() == 1 || o.jobs == 1) && !o.json;

    std::vector<Job> jobs(o.files.size());
    // One slot per file for the signal handler; 0 means that file's check is not running.
    std::vector<sig_atomic_t> running_pids(jobs.size(), 0);
    RunningChecks = running_pids.data();
    CheckSlots = running_pids.size();
    // The stopped line is prepared here, before the handlers that print it are installed.
    if (!o.video.empty())
        std::snprintf(StoppedLine, sizeof StoppedLine,
                      o.json ? "{\"error\":\"stopped: %s\"}\n" : "kv_replay: stopped: %s\n",
                      o.videoFolder ? "the videos under way were not written"
                                    : "the video was not written");
    ClearProgressLine = o.videoOptions.progress;
    ForwardEndingSignals();
    const pid_t parent = ::getpid();
    size_t started = 0, printed = 0;
    int worst = 0;
    long running = 0;
    // Leaves nothing in the stdio buffer to be copied into each forked child.
    std::fflush(stdout);
    while (printed < jobs.size()) {
        // Starts checks until o.jobs are running or every file has been started.
        while (started < jobs.size() && running < o.jobs) {
            Job& job = jobs[started];
            job.out = std::tmpfile();
            // Held until the check has its own handling and the table knows its number.
            sigset_t ending, former;
            // The ending signals are blocked across fork: the parent records the pid before a
            // handler can run, and the child unblocks them only after EndWithParent.
            sigemptyset(&ending);
            for (const int sig : kForwarded)
                sigaddset(&ending, sig);
            ::sigprocmask(SIG_BLOCK, &ending, &former);
            // No fork happens when the temporary file could not be made; job.pid then stays -1.
            if (job.out) job.pid = ::fork();
            if (job.pid > 0) running_pids[started] = job.pid;
            if (job.pid != 0) ::sigprocmask(SIG_SETMASK, &former, nullptr);
            // A check that could not start gets an error report built from errno and keeps the
            // status kCheckFailed. With job.out null, it is printed below without waiting for a
            // process.
            if (!job.out || job.pid < 0) {
                const std::string why =
                    std::string("cannot start its check: ") + std::strerror(errno);
                job.report = o.json ? JsonErrorLine(o.files[started], kCheckFailed, why)
                                    : fileio::ForLine(o.files[started]) + ": error: " + why + "\n";
                if (job.out) std::fclose(job.out);
                job.out = nullptr;
            } else if (job.pid == 0) {
                EndWithParent(parent);
                ::sigprocmask(SIG_SETMASK, &former, nullptr);
                CheckInChild(o, o.files[started], job.out);
            } else {
                ++running;
            }
            ++started;
        }
        // Reports come out in the order of the files.
        Job& job = jobs[printed];
        if (job.out) {
            Collect(job, o.files[printed], o.json);
            // The slot is cleared once the child has been reaped, so the handler cannot signal its
            // pid after it is freed.
            running_pids[printed] = 0;
            --running;
        }
        std::fputs(job.report.c_str(), stdout);
        std::fflush(stdout);
        // The program's exit status is the highest status among the files.
        worst = std::max(worst, job.status);
        ++printed;
    }
    return worst;
}
