/*
 * Makes videos of replays one at a time on a background thread. Request puts a job in a bounded
 * queue; Run takes the front job, marks it as being made and calls Make without holding the mutex,
 * then records any reason for failure in failed_. Make writes the replay into a private working
 * folder, starts the replay program in a process group of its own, polls it until it exits or its
 * deadline passes, and renames the finished video into the folder under the replay's SHA-256.
 * Path, Of and Request look for that file first, so a made video is served without the queue, and
 * Trim keeps the folder within its byte limit by write time, which Watched refreshes.
 */
#include "kv_board/videos.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so that the replay program runs with the server's own environment.
extern char** environ;

namespace board {

namespace fs = std::filesystem;

// The folder is made and cleared of leftover working folders before the thread starts, so this
// first Trim runs alone, without the lock.
VideoMaker::VideoMaker(std::string replayProgram, std::string folder, VideoLimits limits)
    : program_(std::move(replayProgram)), folder_(std::move(folder)), limits_(limits) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // Half-made videos of a server that was stopped are of no use.
    for (const auto& e : fs::directory_iterator(folder_, ec))
        if (e.path().filename().string().rfind(".making.", 0) == 0) fs::remove_all(e.path(), ec);
    // A smaller limit than the folder's last holds at once.
    Trim("");
    // Started last, once every member Run reads is set; it captures this, which is why copying is
    // deleted.
    thread_ = std::thread([this] { Run(); });
}

// Setting stopping_ and killing under the mutex leaves Make two cases: it sees stopping_ before
// spawning and gives ECANCELED, or child_ is already set and its whole group is killed here. Run
// then returns at its next wait, queued jobs are dropped, and join waits for that.
VideoMaker::~VideoMaker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        if (child_ > 0) ::kill(-child_, SIGKILL);
    }
    wake_.notify_all();
    thread_.join();
}

// A plain file check needs no lock: a video only appears by the rename in Make, so a half-written
// one is never reported.
std::optional<std::string> VideoMaker::Path(const std::string& sha256) const {
    const fs::path p = fs::path(folder_) / (sha256 + "." + Extension());
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
    return std::nullopt;
}

// The order keeps duplicates out: a file on disk wins, then the job being made, then a queued one,
// and only a new SHA-256 counts against limits_.waiting. Example: with waiting 2 and two jobs
// queued, a third new one gets kBusy; the job being made is not counted.
VideoMaker::State VideoMaker::Request(const std::string& sha256, const std::string& fileName,
                                      std::string file, double playSeconds) {
    if (Path(sha256)) return State::kReady;
    std::lock_guard<std::mutex> lock(mutex_);
    if (making_ == sha256) return State::kMaking;
    for (const Job& j : queue_)
        if (j.sha256 == sha256) return State::kQueued;
    if (static_cast<int>(queue_.size()) >= limits_.waiting) return State::kBusy;
    failed_.erase(sha256); // a failed video may be asked for again
    queue_.push_back({sha256, fileName, std::move(file), playSeconds});
    wake_.notify_all();
    return State::kQueued;
}

// Setting the write time to now is what makes Trim, which sorts by that time, remove this video
// after older ones; a missing file or an error is ignored.
void VideoMaker::Watched(const std::string& sha256) {
    if (const auto p = Path(sha256)) {
        std::error_code ec;
        fs::last_write_time(*p, fs::file_time_type::clock::now(), ec);
    }
}

// Entries sort oldest first, and the one whose name starts with keep gets the largest time so it
// goes last; removal stops once the total fits. Example: a 4 GiB limit with videos of 3, 1.5 and a
// new 1 GiB (5.5 in all) removes the 3 GiB one and leaves 2.5.
void VideoMaker::Trim(const std::string& keep) {
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> kept;
    int64_t total = 0;
    for (const auto& e : fs::directory_iterator(folder_, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".making.", 0) == 0 || !e.is_regular_file(ec)) continue;
        total += static_cast<int64_t>(e.file_size(ec));
        // The one just made counts as watched now.
        kept.push_back({!keep.empty() && name.rfind(keep, 0) == 0 ? fs::file_time_type::max()
                                                                  : e.last_write_time(ec),
                        e.path()});
    }
    std::sort(kept.begin(), kept.end());
    for (const auto& [when, path] : kept) {
        if (total <= limits_.folderBytes) break;
        const int64_t size = static_cast<int64_t>(fs::file_size(path, ec));
        // Only a removal that succeeded lowers the total, so a file that cannot be removed lets
        // the loop go on to the next.
        if (fs::remove(path, ec)) total -= size;
    }
}

// Answers in the same order as Request; a failure is reported only when there is no file, no
// current job and no queued job for it.
VideoMaker::Status VideoMaker::Of(const std::string& sha256) {
    if (Path(sha256)) return {State::kReady, ""};
    std::lock_guard<std::mutex> lock(mutex_);
    if (making_ == sha256) return {State::kMaking, ""};
    for (const Job& j : queue_)
        if (j.sha256 == sha256) return {State::kQueued, ""};
    if (const auto f = failed_.find(sha256); f != failed_.end()) return {State::kFailed, f->second};
    return {State::kNone, ""};
}

// The lock is held except around Make, so Request and Of answer while a video is made; making_ is
// set before unlocking so a request for the same SHA-256 meanwhile sees kMaking instead of
// queueing it again.
void VideoMaker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        making_ = job.sha256;
        lock.unlock();
        const std::string why = Make(job);
        lock.lock();
        making_.clear();
        if (!why.empty()) {
            std::fprintf(stderr, "kv_board: the video of %s: %s\n", job.sha256.c_str(),
                         why.c_str());
            failed_[job.sha256] = why;
        }
    }
}

std::string VideoMaker::Make(const Job& job) {
    // A private folder beside the kept videos, so that the finished one is renamed into place
    // whole; the replay keeps its board name, which tells kv_replay the display mode.
    std::string work = (fs::path(folder_) / ".making.XXXXXX").string();
    // mkdtemp fills in the template in place, which is why work is a mutable string; its .making.
    // prefix is what the constructor and Trim skip.
    if (!::mkdtemp(work.data())) return std::string("no room to make it: ") + std::strerror(errno);
    const std::string replay = work + "/" + job.fileName;
    const std::string video = work + "/video." + Extension();
    const std::string log = work + "/log.txt";
    std::string why;
    {
        std::ofstream out(replay, std::ios::binary);
        out.write(job.file.data(), static_cast<std::streamsize>(job.file.size()));
        // A write error shows at the flush; the child is then never started and the working folder
        // is still removed at the end.
        if (!out.flush()) why = "the replay could not be written for it";
    }
    pid_t pid = -1;
    if (why.empty()) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Input and output go to /dev/null and errors to log.txt, whose last non-empty line
        // becomes the reason when the program fails.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own: a video that runs out of its time is stopped with all it started.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<std::string> args = {program_};
        for (const char* option : kVideoOptions)
            args.push_back(option);
        args.insert(args.end(), {"--video", video, replay});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Spawning under the mutex sets child_ before the lock is released, so the destructor
        // never misses a group it should kill.
        std::unique_lock<std::mutex> lock(mutex_);
        const int error = stopping_ ? ECANCELED
                                    : ::posix_spawn(&pid, program_.c_str(), &actions, &attributes,
                                                    argv.data(), environ);
        if (error == 0) child_ = pid;
        lock.unlock();
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) why = "cannot start " + program_ + ": " + std::strerror(error);
    }
    // Example: a 90 s play with factor 2.0 gives 180 s; a 30 s play gives 60, raised to the 120 s
    // minimum.
    const int seconds = std::max(limits_.minimumSeconds,
                                 static_cast<int>(job.playSeconds * limits_.timeFactor + 0.5));
    if (pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int raw = 0;
        bool timedOut = false;
        for (;;) {
            // Polling with WNOHANG and a 50 ms sleep lets the loop watch the deadline; EINTR is
            // retried and any other waitpid error ends the wait.
            const pid_t r = ::waitpid(pid, &raw, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR)) break;
            if (!timedOut && std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                ::kill(-pid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            child_ = -1;
        }
        // Checked first because a child killed at its deadline would otherwise be reported as
        // stopped on a signal.
        if (timedOut) {
            why = "it took longer than " + std::to_string(seconds) + " s";
        } else if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
            std::ifstream in(log);
            std::string last, line;
            while (std::getline(in, line))
                if (!line.empty()) last = line;
            why = (WIFSIGNALED(raw)
                       ? "kv_replay stopped on signal " + std::to_string(WTERMSIG(raw))
                       : "kv_replay stopped with status " + std::to_string(WEXITSTATUS(raw))) +
                  (last.empty() ? "" : ": " + last.substr(0, 300));
        } else {
            std::error_code ec;
            // The rename stays within one folder, so the video appears whole; Trim then runs with
            // this SHA-256 so that the new video goes last.
            fs::rename(video, fs::path(folder_) / (job.sha256 + "." + Extension()), ec);
            if (ec) why = "the video could not be kept: " + ec.message();
            if (!ec) Trim(job.sha256);
        }
    }
    std::error_code ec;
    // The working folder goes in every case, with the replay, the log and any partial video in it.
    fs::remove_all(work, ec);
    return why;
}

} // namespace board
