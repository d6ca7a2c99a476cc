#include "kv_board/verifier.h"

#include "kv_board/pages.h"
#include "kv_board/replay_blob.h"
#include "kv_board/score_chart.h"
#include "kv_replay/replay_run.h"

#include "records/play_state.h"
#include "records/ship_record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace board {

namespace {

// A request is the mode byte ('f' full screen, 'w' window) and the file; an answer is JSON. Each
// goes as a 32-bit length and the bytes.
constexpr uint32_t kMaxMessage = 64u << 20;

// Writes all of `data` to a socket (send, no SIGPIPE) or a pipe (write).
bool WriteAll(int fd, const char* data, size_t size, bool socket = true) {
    while (size > 0) {
        const ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes, waiting at most until `deadline` (none when 0).
bool ReadAll(int fd, char* data, size_t size, int64_t deadlineMs) {
    while (size > 0) {
        if (deadlineMs > 0) {
            const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
            if (now >= deadlineMs) return false;
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(deadlineMs - now));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
        }
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SendMessage(int fd, const std::string& payload) {
    const uint32_t n = static_cast<uint32_t>(payload.size());
    return WriteAll(fd, reinterpret_cast<const char*>(&n), 4) &&
           WriteAll(fd, payload.data(), payload.size());
}

bool ReceiveMessage(int fd, std::string& payload, int64_t deadlineMs) {
    uint32_t n = 0;
    if (!ReadAll(fd, reinterpret_cast<char*>(&n), 4, deadlineMs) || n > kMaxMessage) return false;
    payload.assign(n, '\0');
    return ReadAll(fd, payload.data(), n, deadlineMs);
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The play's exit status when it ran out of the memory the server gives it.
constexpr int kOutOfMemory = 86;

// Whether a play that ended on this signal was stopped by the server's own limits or by the
// system (the out-of-memory killer sends SIGKILL; an allocation that fails aborts): then the file
// is not to blame, and it may be sent again. Any other signal is the play's own crash.
bool StoppedFromOutside(int sig) {
    return sig == SIGKILL || sig == SIGXCPU || sig == SIGABRT || sig == SIGTERM;
}

std::string SignalReason(int sig) {
    if (sig == SIGXCPU) return "the verification ran out of its processor time";
    if (sig == SIGKILL) return "the verification was stopped (killed) before it ended";
    if (sig == SIGABRT) return "the verification ran out of memory";
    const char* name = ::sigdescr_np(sig);
    return "the verification stopped on signal " + std::to_string(sig) +
           (name ? std::string(" (") + name + ")" : std::string());
}

// An answer that is the server's failure, not the file's: the upload is answered "try again".
nlohmann::json ServerFailure(const std::string& reason) {
    return {{"ok", false}, {"server", true}, {"reason", reason}};
}

// In the verification's own process: plays the file and writes the outcome as JSON.
[[noreturn]] void PlayInChild(const std::string& path, int out, const WorkerLimits& limits,
                              int64_t stopAfter, int32_t practiceStage) {
    // A play outlives no worker: killed with it, it leaves nothing running.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Memory that runs out is the server's limit, not a fault of the file: said with a status
    // of its own rather than as the game's error.
    std::set_new_handler([] { std::_Exit(kOutOfMemory); });
    const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds),
                     static_cast<rlim_t>(limits.cpuSeconds + 1)};
    const rlim_t bytes = static_cast<rlim_t>(limits.memoryMb) << 20;
    const rlimit memory{bytes, bytes};
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::setrlimit(RLIMIT_AS, &memory);
    ::setrlimit(RLIMIT_CORE, &noCore);
    RunOptions options;
    options.stopAfter = stopAfter;
    if (practiceStage != 0) options.practiceStage = practiceStage;
    ChartRecorder chart;
    chart.Attach(options);
    // How the play ended, as its last frame left it (the play's end resets the game).
    int32_t shields = -1, gameOver = -1;
    options.afterLogic = [chained = options.afterLogic, &shields, &gameOver] {
        if (chained) chained();
        shields = PlayerShip.Shields;
        gameOver = GameOver != 0 ? 1 : 0;
    };
    // The state after every frame: what identifies the play (an input the game ignored is none).
    options.trail = true;
    const ReplayOutcome o = PlayReplayFile(path, options);
    nlohmann::json j;
    j["trail"] = Sha256Hex(std::string(reinterpret_cast<const char*>(o.trail.data()),
                                       o.trail.size() * sizeof(uint32_t)));
    j["status"] = o.status;
    j["message"] = o.message;
    j["played"] = o.played;
    j["full_screen"] = o.fullScreen;
    j["difficulty"] = o.difficulty;
    j["practice"] = o.practice;
    j["start_stage"] = o.startStage;
    j["final_score"] = o.finalScore;
    j["shields"] = shields;
    j["game_over"] = gameOver;
    j["stages"] = nlohmann::json::array();
    for (const StageOutcome& s : o.stages)
        j["stages"].push_back({{"stage", s.stage},
                               {"frames", s.frames},
                               {"score", s.score},
                               {"hash", std::to_string(s.hash)}});
    if (o.status == kReplayOk) j["chart"] = ChartToJson(chart.Take());
    const std::string text = j.dump();
    const bool written = WriteAll(out, text.data(), text.size(), false);
    std::_Exit(written ? 0 : 1);
}

// One verification in the worker: the file under a private folder, named by its mode so that the
// play takes that mode, played in a child.
nlohmann::json VerifyOne(const std::string& request, const WorkerLimits& limits) {
    nlohmann::json answer;
    if (request.empty()) return ServerFailure("an empty request");
    const bool fullScreen = request[0] == 'f';
    // A live flight's play: "@STOP,PRACTICE;" after the mode (a replay file starts with 2, 0).
    int64_t stopAfter = -1;
    int32_t practiceStage = 0;
    size_t fileAt = 1;
    if (request.size() > 1 && request[1] == '@') {
        const size_t end = request.find(';');
        long long stop = -1;
        int practice = 0;
        if (end == std::string::npos ||
            std::sscanf(request.substr(2, end - 2).c_str(), "%lld,%d", &stop, &practice) != 2)
            return ServerFailure("a damaged request");
        stopAfter = stop;
        practiceStage = practice;
        fileAt = end + 1;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_board.XXXXXX";
    if (!::mkdtemp(folder.data()))
        return ServerFailure(std::string("no room for the file: ") + std::strerror(errno));
    const std::string path = folder + (fullScreen ? "/replay_f.kvr" : "/replay_w.kvr");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f && std::fwrite(request.data() + fileAt, 1, request.size() - fileAt, f) ==
                                  request.size() - fileAt;
    if (f) std::fclose(f);
    int pipeFds[2] = {-1, -1};
    pid_t pid = -1;
    if (written && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
        pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            PlayInChild(path, pipeFds[1], limits, stopAfter, practiceStage);
        }
        ::close(pipeFds[1]);
    }
    if (!written) {
        answer = ServerFailure(std::string("no room for the file: ") + std::strerror(errno));
    } else if (pid < 0) {
        answer =
            ServerFailure(std::string("cannot start the verification: ") + std::strerror(errno));
    } else {
        std::string report;
        const int64_t deadline = NowMs() + static_cast<int64_t>(limits.wallSeconds) * 1000;
        bool timedOut = false;
        char buffer[65536];
        for (;;) {
            const int64_t left = deadline - NowMs();
            pollfd p{pipeFds[0], POLLIN, 0};
            const int r = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) {
                timedOut = true;
                ::kill(pid, SIGKILL);
                break;
            }
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            report.append(buffer, static_cast<size_t>(n));
        }
        ::close(pipeFds[0]);
        int raw = 0;
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        if (timedOut) {
            answer = ServerFailure("the verification ran out of its time");
        } else if (WIFSIGNALED(raw)) {
            const int sig = WTERMSIG(raw);
            answer = StoppedFromOutside(sig)
                         ? ServerFailure(SignalReason(sig))
                         : nlohmann::json{{"ok", false}, {"reason", SignalReason(sig)}};
        } else if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
            answer = ServerFailure(WEXITSTATUS(raw) == kOutOfMemory
                                       ? "the verification ran out of memory"
                                       : "the verification stopped with status " +
                                             std::to_string(WEXITSTATUS(raw)));
        } else {
            nlohmann::json outcome = nlohmann::json::parse(report, nullptr, false);
            if (outcome.is_discarded())
                answer = ServerFailure("the verification gave no outcome");
            else
                answer = {{"ok", true}, {"outcome", std::move(outcome)}};
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return answer;
}

} // namespace

int RunVerifyWorker(const WorkerLimits& limits) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string request;
    while (ReceiveMessage(0, request, 0)) {
        if (!SendMessage(0, VerifyOne(request, limits).dump())) break;
    }
    return 0;
}

Verifier::Verifier(const std::string& program, int workers, int queue, WorkerLimits limits)
    : program_(program), limits_(limits), queue_(queue), slots_(static_cast<size_t>(workers)) {
    for (Slot& s : slots_)
        Spawn(s);
}

Verifier::~Verifier() {
    for (Slot& s : slots_)
        Stop(s);
}

void Verifier::Spawn(Slot& slot) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    // Nothing else of the server's (its listening socket, its database) goes to the worker.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const std::string cpu = std::to_string(limits_.cpuSeconds),
                      wall = std::to_string(limits_.wallSeconds),
                      memory = std::to_string(limits_.memoryMb);
    std::vector<std::string> args = {
        program_,          "verify-worker", "--worker-seconds", cpu, "--worker-wall-seconds", wall,
        "--worker-memory", memory};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The worker's files go into a folder of the slot's own, which the server removes when it
    // replaces the worker: a worker killed in the middle of a file leaves nothing behind.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_board.XXXXXX";
    if (!::mkdtemp(folder.data())) folder.clear();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.push_back(*e);
    if (!folder.empty()) env.push_back("TMPDIR=" + folder);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int e =
        ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    slot.folder = folder;
    if (e != 0) {
        ::close(fds[0]);
        return;
    }
    slot.pid = pid;
    slot.fd = fds[0];
}

void Verifier::Stop(Slot& slot) {
    if (slot.fd >= 0) ::close(slot.fd);
    if (slot.pid > 0) {
        ::kill(slot.pid, SIGKILL);
        while (::waitpid(slot.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    slot.fd = -1;
    slot.pid = -1;
    if (!slot.folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(slot.folder, ec);
        slot.folder.clear();
    }
}

int Verifier::Waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
}

int Verifier::Running() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.busy; }));
}

Verdict Verifier::Verify(const std::string& file, bool fullScreen, int64_t stopAfter,
                         int32_t practiceStage) {
    Verdict v;
    Slot* slot = nullptr;
    {
        std::unique_lock lock(mutex_);
        const auto freeSlot = [&] {
            for (Slot& s : slots_)
                if (!s.busy) return &s;
            return static_cast<Slot*>(nullptr);
        };
        if (!freeSlot() && waiting_ >= queue_) {
            v.kind = Verdict::kBusy;
            v.message = "the verification queue is full";
            return v;
        }
        ++waiting_;
        freed_.wait(lock, [&] { return freeSlot() != nullptr; });
        --waiting_;
        slot = freeSlot();
        slot->busy = true;
    }
    // A worker that died while it waited (killed, or out of memory) is replaced before it is
    // given the file: its socket reads as closed.
    if (slot->fd >= 0) {
        pollfd p{slot->fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            Stop(*slot);
            Spawn(*slot);
        }
    } else {
        Spawn(*slot);
    }
    std::string answer;
    const int64_t deadline = NowMs() + (static_cast<int64_t>(limits_.wallSeconds) + 10) * 1000;
    std::string request = fullScreen ? "f" : "w";
    if (stopAfter >= 0 || practiceStage != 0)
        request += "@" + std::to_string(stopAfter) + "," + std::to_string(practiceStage) + ";";
    bool ok = slot->fd >= 0 && SendMessage(slot->fd, request + file) &&
              ReceiveMessage(slot->fd, answer, deadline);
    if (!ok) {
        // The worker is gone or stuck: a new one takes its place.
        Stop(*slot);
        Spawn(*slot);
        v.kind = Verdict::kFailed;
        v.message = "the board could not verify the replay (its worker stopped): send it again";
    }
    {
        std::lock_guard lock(mutex_);
        slot->busy = false;
    }
    freed_.notify_one();
    if (!ok) return v;

    const nlohmann::json a = nlohmann::json::parse(answer, nullptr, false);
    if (a.is_object() && a.value("server", false)) {
        v.kind = Verdict::kFailed;
        v.message = "the board could not verify the replay (" +
                    a.value("reason", std::string("the verification failed")) + "): send it again";
        return v;
    }
    if (!a.is_object() || !a.value("ok", false)) {
        v.kind = Verdict::kRefused;
        v.message = a.is_object() ? a.value("reason", std::string("the verification failed"))
                                  : std::string("the verification failed");
        return v;
    }
    const nlohmann::json& o = a["outcome"];
    if (o.value("status", -1) != kReplayOk) {
        v.kind = Verdict::kRefused;
        v.message = o.value("message", std::string("the play failed"));
        return v;
    }
    v.kind = Verdict::kVerified;
    Entry& e = v.entry;
    e.fullScreen = o.value("full_screen", false);
    e.category.difficulty = o.value("difficulty", 0);
    e.category.practiceStage = o.value("practice", false) ? o.value("start_stage", 0) : 0;
    e.finalScore = o.value("final_score", 0);
    e.shields = o.value("shields", -1);
    e.gameOver = o.value("game_over", -1);
    for (const auto& s : o["stages"]) {
        StageScore st;
        st.stage = s.value("stage", 0);
        st.frames = s.value("frames", 0);
        st.score = s.value("score", 0);
        st.hash = std::stoull(s.value("hash", std::string("0")));
        e.stages.push_back(st);
    }
    e.chart = ChartFromJson(o.value("chart", std::string()));
    v.trail = o.value("trail", std::string());
    return v;
}

} // namespace board
