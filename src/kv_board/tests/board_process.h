// The board's test programs run kv_board as a child of theirs: `kv_board serve --listen
// 127.0.0.1:PORT` and the arguments after it, its standard output read up to its first line,
// where it names the port it took.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <csignal>

namespace board_test {

struct StartedBoard {
    pid_t pid = -1;
    int port = 0;     // 0: it did not say one in time
    std::string line; // what it said first
};

// `listenPort` 0 takes a free one. `errorLog` ("": the test's own standard error) takes its
// standard error; `files` (0: the test's) its descriptor limit. The child dies with the test,
// however the test ends.
inline StartedBoard StartBoard(const std::string& program, const std::vector<std::string>& args,
                               int listenPort = 0, int seconds = 60,
                               const std::string& errorLog = "", rlim_t files = 0) {
    StartedBoard started;
    int out[2];
    if (::pipe(out) != 0) return started;
    started.pid = ::fork();
    if (started.pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit limit{files, files};
        if (files > 0) ::setrlimit(RLIMIT_NOFILE, &limit);
        ::dup2(out[1], 1);
        if (!errorLog.empty()) {
            const int err = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) ::dup2(err, 2);
        }
        ::close(out[0]);
        std::vector<std::string> all = {program, "serve", "--listen",
                                        "127.0.0.1:" + std::to_string(listenPort)};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (char c = 0; c != '\n';) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0 ||
            ::read(out[0], &c, 1) != 1)
            break;
        started.line += c;
    }
    ::close(out[0]);
    const size_t at = started.line.find("127.0.0.1:");
    if (at != std::string::npos) started.port = std::atoi(started.line.c_str() + at + 10);
    return started;
}

} // namespace board_test
