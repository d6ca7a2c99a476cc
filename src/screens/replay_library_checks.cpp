#include "screens/replay_library_checks.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Waits for a process that is ending or has ended.
void Reap(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

ReplayCheckProcesses::ReplayCheckProcesses(std::string program, size_t most)
    : program_(std::move(program)), most_(most < 1 ? 1 : most) {}

ReplayCheckProcesses::~ReplayCheckProcesses() {
    for (const Running& r : running_) {
        ::kill(r.pid, SIGTERM);
        ::close(r.fd);
        Reap(r.pid);
    }
}

bool ReplayCheckProcesses::Start(const std::vector<size_t>& tags,
                                 const std::vector<std::string>& paths) {
    if (tags.empty() || tags.size() != paths.size()) return false;
#ifndef __GLIBC__
    // Without a way to close the game's other files in the child (the browser's C library has no
    // processes at all), the list checks the files itself.
    return false;
#else
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its answers on standard output; nothing to read from the player's terminal; no other file
    // of the game (the window's connection, the sound device, other checks' pipes).
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::string flag = "--check-replay";
    std::vector<std::string> files = paths;
    std::vector<char*> argv = {program_.data(), flag.data()};
    for (std::string& f : files)
        argv.push_back(f.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int e = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (e != 0) {
        ::close(fds[0]);
        return false;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    running_.push_back({tags, 0, pid, fds[0], {}});
    return true;
#endif
}

std::vector<ReplayCheckProcesses::Answer> ReplayCheckProcesses::Collect(int waitMs) {
    std::vector<Answer> answers;
    if (running_.empty()) return answers;
    std::vector<pollfd> fds;
    for (const Running& r : running_)
        fds.push_back({r.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), waitMs) <= 0) return answers;
    for (size_t i = running_.size(); i-- > 0;) {
        Running& r = running_[i];
        bool ended = false;
        char buffer[512];
        for (;;) {
            const ssize_t got = ::read(r.fd, buffer, sizeof buffer);
            if (got > 0) {
                r.out.append(buffer, static_cast<size_t>(got));
                // Each whole line answers for the next file; more lines than files are no
                // answers, nor is a line without end.
                size_t newline;
                while ((newline = r.out.find('\n')) != std::string::npos &&
                       r.answered < r.tags.size()) {
                    answers.push_back({r.tags[r.answered++], true, r.out.substr(0, newline)});
                    r.out.erase(0, newline + 1);
                }
                if (r.out.size() > 4096) r.out.clear();
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        if (!ended) continue;
        ::close(r.fd);
        // Ended well or not, the files it answered for stand; the others have no answer.
        Reap(r.pid);
        for (size_t k = r.answered; k < r.tags.size(); ++k)
            answers.push_back({r.tags[k], false, {}});
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return answers;
}
