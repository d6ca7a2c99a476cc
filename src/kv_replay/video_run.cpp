#include "kv_replay/video_run.h"

#include "base/file_io.h"
#include "base/shell_flags.h"
#include "kv_replay/video_picture.h"
#include "kv_replay/video_sound.h"
#include "kv_replay/video_sound_thread.h"
#include "persist/config.h"
#include "persist/files.h"
#include "platform/common/display_settings.h"
#include "platform/headless/headless.h"
#include "render/hud.h"
#include "shell/assets.h"
#include "shell/display.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Thrown through the game's frame to end the video at once; not a std::exception, so the play's
// own error handling lets it pass.
struct VideoAbort {
    std::string message;
};

// The temporary file, removed when the program is interrupted.
char TemporaryPath[4096];

void RemoveTemporaryAndExit(int signal) {
    if (TemporaryPath[0]) ::unlink(TemporaryPath);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

std::string Clock2(double seconds) {
    const auto s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Makes the temporary file beside `out`; a remade video keeps the old file's permissions, a new
// one gets those of a new file. Temporaries of runs killed before they could clear up go first.
std::string MakeTemporary(const std::string& out) {
    const std::filesystem::path target(out);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    fileio::RemoveStaleTemporaries(folder.string() + "/", [](const std::string& name) {
        return kvvideo::KnownVideoExtension(VideoExtension(name));
    });
    std::string hidden(1, '.');
    hidden.append(target.filename().string()).append(".XXXXXX");
    std::string pattern = (folder / hidden).string();
    if (pattern.size() >= sizeof TemporaryPath)
        throw VideoAbort{"cannot write " + out + ": the name is too long"};
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw VideoAbort{"cannot write " + out + ": " + std::strerror(errno)};
    struct stat old {};
    if (::stat(out.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    ::close(fd);
    std::strcpy(TemporaryPath, pattern.c_str());
    return pattern;
}

class Progress {
  public:
    Progress(bool on, int64_t total) : on_(on), total_(total), start_(Clock::now()) {}
    void Frame(int64_t done) {
        if (!on_ || (done % 20 != 0 && done != total_)) return;
        const double spent = std::chrono::duration<double>(Clock::now() - start_).count();
        if (spent - shown_ < 0.25 && done != total_) return;
        shown_ = spent;
        const double played = static_cast<double>(done) / 40.0;
        const double speed = spent > 0 ? played / spent : 0;
        const double left = speed > 0 ? static_cast<double>(total_ - done) / 40.0 / speed : 0;
        std::printf("\r\033[Kframe %lld/%lld  %.1fx real time  %s left",
                    static_cast<long long>(done), static_cast<long long>(total_), speed,
                    Clock2(left).c_str());
        std::fflush(stdout);
    }
    void End() {
        if (!on_) return;
        std::printf("\r\033[K");
        std::fflush(stdout);
    }

  private:
    bool on_;
    int64_t total_;
    Clock::time_point start_;
    double shown_ = -1;
};

// The player's display.ini: only the soundfont and the counters are wanted here; the game tells
// the file's problems when it reads it, and a video's report stays one line.
kvsdl::DisplaySettings PlayerDisplayChoices() {
    std::vector<std::string> untold;
    return kvsdl::LoadDisplaySettings(ProgramFolder + kvsdl::kDisplaySettingsFile, &untold);
}

// The loading of the game's start-up on the headless machine: pictures, sounds, the display.
void LoadAssets(const std::string& programFolder) {
    // The assets beside the program, or in the installed data folder, as the game finds them.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!programFolder.empty())
        headless::SetProgramDirectory(programFolder);
    else if (!ec)
        headless::SetProgramDirectory(self.parent_path().string() + "/");
    ChooseFolders();
    try {
        MusicCheck();
        SoundEffectCheck();
        GraphicsLoad();
        DisplaySetup();
    } catch (const LoadingAborted&) {
        std::string why = "the game's pictures, music or sounds cannot be read";
        if (!headless::MessageBoxes().empty()) {
            // The box's lines after its heading name the file and the error.
            const std::string& text = headless::MessageBoxes().back().text;
            for (size_t at = 0; at < text.size();) {
                size_t end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(at, end - at);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.find('/') != std::string::npos) {
                    why += " (" + line + ")";
                    break;
                }
                at = end + 1;
            }
        }
        throw VideoAbort{why};
    }
}

} // namespace

std::string VideoExtension(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

std::string FormatVideoSummary(const std::string& out, const VideoOutcome& made) {
    const double length = static_cast<double>(made.frames) / 40.0;
    char text[512];
    std::snprintf(text, sizeof text,
                  "video: %s, %lld frames, %s, %.1f MB, made in %s (%.1fx real time)\n",
                  fileio::ForLine(out).c_str(), static_cast<long long>(made.frames),
                  Clock2(length).c_str(), static_cast<double>(made.bytes) / 1e6,
                  Clock2(made.seconds).c_str(), made.seconds > 0 ? length / made.seconds : 0.0);
    return text;
}

ReplayOutcome MakeVideo(const std::string& replay, const std::string& out,
                        const VideoOptions& video, const RunOptions& run, VideoOutcome& made) {
    const auto start = Clock::now();
    // The check first, silent and fast: a replay that cannot be played leaves no file, and the
    // number of frames is known for the progress line.
    int64_t total = 0;
    RunOptions check = run;
    check.afterLogic = [&] { ++total; };
    ReplayOutcome checked = PlayReplayFile(replay, check);
    if (checked.status != kReplayOk && checked.status != kReplayScoreDiffers) return checked;

    ReplayOutcome result = checked;
    std::string temporary;
    try {
        if (!kvvideo::KnownVideoExtension(VideoExtension(out)))
            throw VideoAbort{"unknown video type \"" + VideoExtension(out) +
                             "\" (make a .mp4, .mkv or .webm file)"};
        temporary = MakeTemporary(out);
        // An interruption removes the temporary file (a signal ignored, as in a background job,
        // stays ignored).
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            if (std::signal(s, RemoveTemporaryAndExit) == SIG_IGN) std::signal(s, SIG_IGN);
        // Past a file-size limit a write fails (EFBIG) instead of ending the program.
        std::signal(SIGXFSZ, SIG_IGN);

        const int width = 640 * video.scale, height = 480 * video.scale;
        std::optional<kvvideo::VideoEncoder> encoder;
        std::optional<kvvideo::VideoSound> sound;
        // Declared after what it uses, so that it ends first.
        std::optional<kvvideo::SoundThread> soundThread;
        Progress progress(video.progress, total);
        int64_t frames = 0;

        RunOptions drawn = run;
        drawn.beforePlay = [&] {
            // Out of the quiet mode first, so the sound set-up's calls are seen too.
            headless::SetQuiet(false);
            LoadAssets(video.programFolder);
            // Both on, whatever the player's settings: the play is the same either way.
            MusicOn = video.music ? -1 : 0;
            SoundEffectsOn = video.effects ? -1 : 0;
            // The player's display.ini can ask for the plainer picture too, as for the game.
            const kvsdl::DisplaySettings choices = PlayerDisplayChoices();
            HudCountersShown = video.counters && choices.hudCounters;
            try {
                sound.emplace(video.music, video.effects, choices.soundFont);
                encoder.emplace(temporary, VideoExtension(out), width, height, video.crf,
                                video.preset, video.music || video.effects);
                if (video.music || video.effects) soundThread.emplace(*sound, *encoder);
            } catch (const std::exception& e) {
                throw VideoAbort{e.what()};
            }
            headless::OnUpdate([&](int64_t) {
                try {
                    if (soundThread) soundThread->Frame(headless::SoundLog());
                    headless::ClearSoundLog();
                    const Surface& back = headless::Surfaces().BackBuffer();
                    kvvideo::PutPicture(back.pixels.data(), back.width, back.height, video.scale,
                                        encoder->Picture());
                    encoder->WritePicture();
                } catch (const std::exception& e) {
                    throw VideoAbort{e.what()};
                }
                headless::ClearDrawLog();
                headless::ClearOutlineLog();
                progress.Frame(++frames);
            });
        };
        result = PlayReplayFile(replay, drawn);
        HudCountersShown = true;
        headless::OnUpdate(nullptr);
        progress.End();
        if (!encoder || result.status != checked.status || result.stages != checked.stages)
            throw VideoAbort{"the play with pictures and sound went another way than its check"};
        try {
            if (soundThread) soundThread->Finish();
            encoder->Finish();
        } catch (const std::exception& e) {
            throw VideoAbort{e.what()};
        }
        encoder.reset();
        if (std::rename(temporary.c_str(), out.c_str()) != 0)
            throw VideoAbort{"cannot write " + out + ": " + std::strerror(errno)};
        TemporaryPath[0] = '\0';
        struct stat info {};
        if (::stat(out.c_str(), &info) == 0) made.bytes = static_cast<uint64_t>(info.st_size);
        made.frames = frames;
        made.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } catch (const VideoAbort& failure) {
        HudCountersShown = true;
        headless::OnUpdate(nullptr);
        if (video.progress) std::printf("\r\033[K");
        if (!temporary.empty()) ::unlink(temporary.c_str());
        TemporaryPath[0] = '\0';
        result = checked;
        result.status = kReplayVideoFailed;
        result.message = "no video: " + failure.message;
    }
    return result;
}
