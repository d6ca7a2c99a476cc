#pragma once
// The loading steps that make sure the music and sound files are there and read every picture.
#include "base/bitmap.h"
#include "base/errors.h"
#include "render/sheets.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Leaves the sheets past the front end's (kFrontEndSheets) out of the graphics load, for a
// program whose files arrive while it runs: LoadLaterSheets reads them when a flight first needs
// them, after `awaitFiles`, which returns once their files are there (or will never be: the read
// then says which is missing). An empty function reads every sheet at start-up, the default.
void DeferLaterSheets(std::function<void()> awaitFiles);
// Whether the graphics load reads sheet `id` (else LoadLaterSheets does).
bool SheetReadNow(int32_t id);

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
    std::vector<SheetFile> sheets_;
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
// The sheets the graphics load left for later, read and made into sheets the first time it is
// called after it (later calls do nothing). Its failure is reported as the graphics load's, and
// throws LoadingAborted.
void LoadLaterSheets();
// The same before a flight, whose wait for the files the player may give up (the program's
// `awaitFiles` calls GiveUpLaterSheets and returns): false when given up, nothing read then, and
// the next call waits again.
bool LoadLaterSheetsForFlight();
// Called from `awaitFiles`: ends a wait that LoadLaterSheetsForFlight began (true); any other
// wait goes on (false).
bool GiveUpLaterSheets();
