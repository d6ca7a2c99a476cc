#pragma once
// A replay as a video file: every frame the game draws during the play, through the same drawing
// code on the headless platform, enlarged with sharp pixels, with its sound track (video_sound.h),
// at exactly 40 frames a second. The file is written under a temporary name in the same folder
// and renamed at the end, so the output name never holds a half-written file.
#include "kv_replay/replay_run.h"
#include "kv_replay/video_encoder.h"

#include <cstdint>
#include <string>

// Exit status of a file whose video could not be made (the replay itself was fine).
constexpr int kReplayVideoFailed = 8;

struct VideoOptions {
    int scale = 2; // 640N x 480N
    int crf = kvvideo::kDefaultCrf;
    std::string preset = kvvideo::kDefaultPreset;
    bool music = true;
    bool effects = true;
    // The HUD's development counters (random seed, fps, frame count); false, or hud_counters =
    // hidden in the player's display.ini, leaves them out for a plainer picture.
    bool counters = true;
    bool progress = false; // a progress line on the terminal, updated in place
    // Where the game's assets are looked for, as the game looks (ending in "/"); empty: the
    // running program's folder.
    std::string programFolder;
};

struct VideoOutcome {
    int64_t frames = 0;
    double seconds = 0; // wall time
    uint64_t bytes = 0;
};

// The extension of `path` without its dot ("" when there is none).
std::string VideoExtension(const std::string& path);

// Plays the replay (checking it first, as PlayReplayFile does) and writes the video to `out`.
// A replay that cannot be played gives its outcome and no file; a video that cannot be written
// gives status kReplayVideoFailed with the one-line reason in the message.
ReplayOutcome MakeVideo(const std::string& replay, const std::string& out,
                        const VideoOptions& video, const RunOptions& run, VideoOutcome& made);

// The summary line of a made video.
std::string FormatVideoSummary(const std::string& out, const VideoOutcome& made);
