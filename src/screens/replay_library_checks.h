#pragma once
// The replay list's checks in processes of their own: each one a copy of the checker program
// given a few files, its answer one line a file on a pipe, each as soon as it is checked. The
// game's play state is one global copy, so a check cannot share the game's process with another
// check or with the screen; processes let them run side by side, on every core, while the list is
// drawn.
#include <cstddef>
#include <string>
#include <vector>

class ReplayCheckProcesses {
  public:
    // Checks run by `program --check-replay FILE...`, at most `most` processes at once.
    ReplayCheckProcesses(std::string program, size_t most);
    // Checks still running are stopped (by their process ids) and waited for.
    ~ReplayCheckProcesses();
    ReplayCheckProcesses(const ReplayCheckProcesses&) = delete;
    ReplayCheckProcesses& operator=(const ReplayCheckProcesses&) = delete;

    // Room for one more check.
    bool HasRoom() const { return running_.size() < most_; }
    bool Idle() const { return running_.empty(); }
    // Starts the checks of `paths` in one process, known to the caller by `tags`; false when no
    // process could be started (the caller checks them some other way).
    bool Start(const std::vector<size_t>& tags, const std::vector<std::string>& paths);

    struct Answer {
        size_t tag;
        bool answered; // the process printed its line and ended well
        std::string line;
    };
    // The checks that have ended, waiting up to `waitMs` for one when none has. A process that
    // ends without answering for a file (or ends badly) leaves it unanswered.
    std::vector<Answer> Collect(int waitMs);

  private:
    struct Running {
        std::vector<size_t> tags;
        size_t answered = 0; // lines read
        int pid;
        int fd;
        std::string out; // what came after the last whole line
    };
    std::string program_;
    size_t most_;
    std::vector<Running> running_;
};
