#pragma once
// Verification of uploaded replays in worker processes of their own. Each worker is this program
// started again (so it never inherits the server's threads) and plays each file it is given in a
// fresh child process under a time and a memory limit, as kv_replay -j plays each file in a
// process of its own: a file that stops the game with an error, crashes the play or runs out of
// its limits is a refusal with its reason, never a fault of the server.
#include "kv_board/entry.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace board {

struct WorkerLimits {
    int cpuSeconds = 20;     // processor time of one verification
    int wallSeconds = 40;    // real time of one verification
    int64_t memoryMb = 1024; // address space of one verification
};

struct Verdict {
    enum Kind {
        kVerified, // `entry` holds the outcome (its name, id and time are the caller's)
        kRefused,  // the file is no playable replay, or its play failed: `message` says why
        kBusy,     // the queue is full
        kFailed,   // the server could not verify it (its worker lost, killed, out of its time
                   // or memory): not the file's fault, it may be sent again; `message` says why
    } kind = kFailed;
    std::string message;
    Entry entry;
    std::string trail; // the digest of the state hashes after every frame (TrailIdentity)
};

class Verifier {
  public:
    // Starts `workers` worker processes of `program`; `queue` more submissions may wait for one.
    Verifier(const std::string& program, int workers, int queue, WorkerLimits limits);
    ~Verifier();
    // `stopAfter` (from 0) plays only that many frames, as a live flight that ended there;
    // `practiceStage` (1..4) names the board a live flight flew rather than read it from the file.
    Verdict Verify(const std::string& file, bool fullScreen, int64_t stopAfter = -1,
                   int32_t practiceStage = 0);
    int Workers() const { return static_cast<int>(slots_.size()); }
    int QueueLimit() const { return queue_; }
    int Waiting();
    int Running();

  private:
    struct Slot {
        pid_t pid = -1;
        int fd = -1;
        bool busy = false;
        std::string folder; // the worker's temporary files, removed with the worker
    };
    void Spawn(Slot& slot);
    void Stop(Slot& slot);
    std::string program_;
    WorkerLimits limits_;
    int queue_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Slot> slots_;
    int waiting_ = 0;
};

// The worker's side: answers verification requests on file descriptor 0 until it closes.
int RunVerifyWorker(const WorkerLimits& limits);

} // namespace board
