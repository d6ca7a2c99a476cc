#pragma once
// The video's sound made on a thread of its own, beside the play and the pictures: the sound
// calls the game made in each frame are handed over as the frame is shown, and the thread renders
// and encodes them in the same order, so the track is the one made in line, sample for sample.
#include "kv_replay/video_encoder.h"
#include "kv_replay/video_sound.h"
#include "platform/headless/headless.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kvvideo {

class SoundThread {
  public:
    SoundThread(VideoSound& sound, VideoEncoder& encoder);
    // Ends the thread, dropping the frames it has not made (a video given up).
    ~SoundThread();
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // The calls made during the next frame. Waits only when the thread is far behind. Throws
    // the thread's failure (SoundError, VideoError) once it has one.
    void Frame(std::vector<headless::SoundCall> calls);
    // Makes the frames still waiting and the limiter's last samples, and ends the thread; throws
    // its failure.
    void Finish();

  private:
    void Run();

    VideoSound& sound_;
    VideoEncoder& encoder_;
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<std::vector<headless::SoundCall>> frames_;
    bool ending_ = false, abandoned_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace kvvideo
