#pragma once
// The loading steps that make sure the music and sound files are there and read every picture.
#include "base/bitmap.h"
#include "base/errors.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <string>
#include <thread>
#include <vector>

// Reads every picture on worker threads (two where the processor has two cores) while the
// start-up makes the window and checks the other files, so that GraphicsLoad finds them read.
// Plain pictures when the debug mirror needs them, else packed. Its end waits for the workers.
class PictureReadAhead {
  public:
    explicit PictureReadAhead(bool plain);
    ~PictureReadAhead();
    PictureReadAhead(const PictureReadAhead&) = delete;
    PictureReadAhead& operator=(const PictureReadAhead&) = delete;

  private:
    friend void GraphicsLoad(PictureReadAhead*);
    void Read();
    void Finish();
    std::vector<std::string> paths_;
    bool plain_;
    std::vector<Bitmap> pictures_;
    // What reading each picture threw, if anything: GraphicsLoad reports the first in load order
    // when it gets there, as if it had read them itself.
    std::vector<std::exception_ptr> failures_;
    std::atomic<size_t> next_{0};
    std::vector<std::thread> workers_;
};

// Each reports its own failure in a message box and then throws LoadingAborted.
void MusicCheck();
void SoundEffectCheck();
// Takes the pictures from `ahead` when given, else reads them now.
void GraphicsLoad(PictureReadAhead* ahead = nullptr);
