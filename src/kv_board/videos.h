#pragma once
// Videos of the board's replays, made on request by kv_replay --video in a bounded queue (one made
// at a time, a few waiting) and kept in the data folder by the replay's SHA-256, so that a second
// request is served from the file. A PostgreSQL board keeps them per machine, in that folder.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace board {

struct VideoLimits {
    int waiting = 2; // requests that may wait while one is made
    // Real time one video may take before it is given up: this many times the play's own length,
    // and never less than minimumSeconds.
    double timeFactor = 2.0;
    int minimumSeconds = 120;
    // The most the kept videos take together; the least recently watched go first.
    int64_t folderBytes = int64_t{4} << 30;
};

// What kv_replay --video is told besides the file: the plain picture (no development counters).
// Its own encoder settings are made for watchers already (the sharp pixels at 2x, about 15 MB a
// minute), so the board keeps them.
inline const char* const kVideoOptions[] = {"--no-counters"};

class VideoMaker {
  public:
    enum class State { kNone, kQueued, kMaking, kReady, kFailed, kBusy };
    struct Status {
        State state = State::kNone;
        std::string message; // why it failed
    };

    // `replayProgram` is kv_replay; the videos go to `folder` (made when missing).
    VideoMaker(std::string replayProgram, std::string folder, VideoLimits limits = {});
    ~VideoMaker();
    VideoMaker(const VideoMaker&) = delete;
    VideoMaker& operator=(const VideoMaker&) = delete;

    // Queues the video of a replay file (its bytes, its SHA-256, the name kv_replay reads its
    // mode from). Answers kReady when it is made already, kQueued or kMaking when it is (or now
    // is) on its way, kBusy when the queue is full.
    // `playSeconds`: the play's length, which sets the time the video may take.
    State Request(const std::string& sha256, const std::string& fileName, std::string file,
                  double playSeconds = 0);
    // A video was watched: it is kept before those watched longer ago.
    void Watched(const std::string& sha256);
    Status Of(const std::string& sha256);
    // The kept video's path, when it is made.
    std::optional<std::string> Path(const std::string& sha256) const;
    // The type of the videos kv_replay --video writes by default.
    static const char* Extension() { return "mp4"; }
    static const char* ContentType() { return "video/mp4"; }

  private:
    struct Job {
        std::string sha256, fileName, file;
        double playSeconds = 0;
    };
    // Removes the least recently watched videos until the folder is within its size, `keep`
    // (the one just made) last of all.
    void Trim(const std::string& keep);
    void Run();
    // Makes one video; empty when it is in place, else why not.
    std::string Make(const Job& job);
    std::string program_, folder_;
    VideoLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::string making_;                        // the SHA-256 being made, or empty
    std::map<std::string, std::string> failed_; // SHA-256 -> why
    bool stopping_ = false;
    int child_ = -1; // the process group making a video, killed when the server stops
    std::thread thread_;
};

} // namespace board
