/*
 * Runs VideoSound and the encoder's sound writes on a worker thread. Frame queues each frame's
 * calls under mutex_; the worker takes them in order, feeds them to Take, renders one frame and
 * writes it to the encoder. room_ wakes a producer waiting on the bounded queue, and work_ wakes
 * the worker. A worker failure is kept in failure_ and rethrown by the next Frame or Finish.
 */
#include "kv_replay/video_sound_thread.h"

#include <utility>

namespace kvvideo {

namespace {

// Two seconds of play: enough to ride out the pictures' bursts, little memory.
constexpr size_t kFramesAhead = 80;

} // namespace

// thread_ is the last member, so it starts only after the mutex, condition variables and queue are
// constructed.
SoundThread::SoundThread(VideoSound& sound, VideoEncoder& encoder)
    : sound_(sound), encoder_(encoder), thread_([this] { Run(); }) {}

SoundThread::~SoundThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
        abandoned_ = true;
    }
    work_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void SoundThread::Frame(std::vector<headless::SoundCall> calls) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A failure also ends the wait, since the worker calls notify_all when it fails, so the
        // caller never blocks on a dead thread.
        room_.wait(lock, [this] { return frames_.size() < kFramesAhead || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        frames_.push_back(std::move(calls));
    }
    work_.notify_one();
}

void SoundThread::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    work_.notify_one();
    if (thread_.joinable()) thread_.join();
    // Read after join, so no lock is needed.
    if (failure_) std::rethrow_exception(failure_);
}

void SoundThread::Run() {
    std::vector<float> samples;
    samples.reserve(2 * kFrameSamples);
    try {
        for (;;) {
            std::vector<headless::SoundCall> calls;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [this] { return !frames_.empty() || ending_; });
                // Checked before the queue, so destruction drops any frames still waiting.
                if (abandoned_) return;
                if (frames_.empty()) break; // ending, all made
                calls = std::move(frames_.front());
                frames_.pop_front();
            }
            room_.notify_one();
            for (const headless::SoundCall& call : calls)
                sound_.Take(call);
            samples.clear();
            sound_.RenderFrame(samples);
            encoder_.WriteSound(samples.data(), static_cast<int>(samples.size() / 2));
        }
        samples.clear();
        sound_.Finish(samples);
        encoder_.WriteSound(samples.data(), static_cast<int>(samples.size() / 2));
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
        room_.notify_all();
    }
}

} // namespace kvvideo
