/*
 * Builds and shows the list of replays: the .kvr files of the replays folder plus the display
 * mode's replay file. For each file, the cached check result is reused when its size and change
 * time match the cache line; otherwise the file is re-played silently to learn its mode,
 * difficulty, stages and score. Each read rewrites the cache with the files found this time only,
 * and a separate text file of names marks runs that were taken over. The screen shows eight
 * entries at a time, newest first, and plays a usable chosen entry through the replay screen with
 * its recorded mode and practice stage.
 */
#include "screens/replay_library.h"

#include "audio/sound_service.h"
#include "base/game_screen.h"
#include "base/shell_flags.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/system.h"
#include "records/frame_wait.h"
#include "records/input.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "render/blit.h"
#include "render/text.h"
#include "screens/menu.h"
#include "screens/play_screen.h"
#include "screens/replay_seek.h"
#include "screens/replay_theatre.h"
#include "stages/reset_state.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Describe indexes this only after checking the difficulty, so an out-of-range value shows no
// name.
const char* const kDifficultyNames[3] = {"EASY", "NORMAL", "HARD"};
// Entries per page; each takes two text lines in a 48-pixel band.
constexpr int32_t kRowsShown = 8;

// Beside the replays folder, which holds replays only.
std::string CachePath() {
    return ProgramFolder + "replay_list.cache";
}
std::string TakenOverPath() {
    return ProgramFolder + "replays_taken_over.txt";
}

// What the cache knows a file by: its size and the time of its last change, to the nanosecond.
struct FileStamp {
    // A size of -1 marks a path that is missing or not a regular file, so such a stamp never
    // equals an existing file's stamp.
    long long size = -1, seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    // Gives the -1 stamp when stat fails or the path is not a regular file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

// One line of the cache: name, stamp, then what the check found.
std::string CacheLine(const std::string& name, const FileStamp& s, const LibraryEntry& e) {
    std::ostringstream out;
    // One tab after the key, then space-separated fields; the bools are written as 0 or 1, and the
    // stage count comes before the stages so ReadCache knows how many follow, e.g. stages 1, 2, 3
    // are written as "3 1 2 3".
    out << name << '\t' << s.size << ' ' << s.seconds << ' ' << s.nanoseconds << ' ' << e.usable
        << ' ' << e.fullScreen << ' ' << e.difficulty << ' ' << e.practiceStage << ' '
        << e.finalScore << ' ' << e.stages.size();
    for (const int32_t stage : e.stages)
        out << ' ' << stage;
    return out.str();
}

// The cache as it was written; a damaged line is only a file to check again.
std::map<std::string, std::pair<FileStamp, LibraryEntry>> ReadCache() {
    std::map<std::string, std::pair<FileStamp, LibraryEntry>> cache;
    std::ifstream in(CachePath());
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        // Lines without a tab are skipped; the key is everything before the first tab.
        if (tab == std::string::npos) continue;
        std::istringstream fields(line.substr(tab + 1));
        FileStamp s;
        LibraryEntry e;
        size_t count = 0;
        if (!(fields >> s.size >> s.seconds >> s.nanoseconds >> e.usable >> e.fullScreen >>
              e.difficulty >> e.practiceStage >> e.finalScore >> count) ||
            count > 4)
            continue;
        e.stages.resize(count);
        bool whole = true;
        for (int32_t& stage : e.stages)
            whole = whole && static_cast<bool>(fields >> stage);
        // Only a line with every stage read is kept; a later line with the same key replaces an
        // earlier one.
        if (whole) cache[line.substr(0, tab)] = {s, e};
    }
    return cache;
}

// File names noted by NoteTakenOver, one per line; blank lines are ignored and repeated names
// collapse in the set.
std::set<std::string> TakenOverNames() {
    std::set<std::string> names;
    std::ifstream in(TakenOverPath());
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) names.insert(line);
    return names;
}

// The replay checker's reading of the file: its play re-played silently to its end, set up as
// the checker sets it up (the display mode its name gives, its own difficulty, a practice run
// when it holds one stage only).
LibraryEntry CheckSilently(const std::string& path) {
    LibraryEntry e;
    std::vector<uint8_t> image;
    // A file that fails to load gives the default entry, whose usable is false, and changes no
    // setting.
    if (LoadReplayFile(path, &image).status != 0) return e;
    e.usable = true;
    e.fullScreen = ReplayFileIsFullScreen(path);
    e.difficulty = ReplayData.Level;
    const int32_t practice = RecordedPracticeStage();

    // Saves what the silent play overwrites; auto makes scores a copy of HighScores, so scores set
    // during the re-play are undone afterwards.
    const int16_t fullScreen = FullScreen, difficulty = Difficulty;
    const auto scores = HighScores;
    // Flags hold -1 for set, as in the settings.
    FullScreen = e.fullScreen ? -1 : 0;
    Difficulty = static_cast<int16_t>(e.difficulty);
    PracticeMode = practice > 0 ? -1 : 0;
    StartStage = practice;
    ReplayMode = kReplayPlayback;
    // MapReplay plays the replay to its end; the stages it reports and the Score left behind
    // become the entry's result.
    const ReplayTimeline timeline = MapReplay();
    e.stages = timeline.stages;
    e.finalScore = Score;
    // As the checker names it: a recording of stage 1 alone that ends in stage 1 without its
    // clear plays the same as a whole run.
    e.practiceStage = practice == 1 && Stage == 1 ? 0 : practice;
    // Playback settings are cleared first, then the player's saved values are put back, and the
    // game state is reset last.
    ReplayMode = kReplayOff;
    PracticeMode = 0;
    StartStage = 0;
    RestorePlayerDifficulty();
    FullScreen = fullScreen;
    Difficulty = difficulty;
    HighScores = scores;
    ResetGameState();
    // The play's end asked for the title; the list stays.
    ReturnToTitle = 0;
    return e;
}

// Builds one of an entry's two lines: the first gives the file's change time, display mode and
// difficulty, the second what the check found.
std::string Describe(const LibraryEntry& e, bool second) {
    // snprintf cuts off text longer than the 96 bytes.
    char text[96];
    if (!second) {
        std::tm t{};
        // when holds the file's change time in seconds and is shown in local time.
        localtime_r(&e.when, &t);
        std::snprintf(
            text, sizeof text, "%04d-%02d-%02d %02d:%02d %s %s", t.tm_year + 1900, t.tm_mon + 1,
            t.tm_mday, t.tm_hour, t.tm_min, e.fullScreen ? "FULL" : "WINDOW",
            e.usable && e.difficulty >= 0 && e.difficulty <= 2 ? kDifficultyNames[e.difficulty]
                                                               : "");
        return text;
    }
    if (!e.usable) return "  damaged: not a replay";
    std::string stages;
    for (const int32_t s : e.stages) {
        if (!stages.empty()) stages += ',';
        stages += std::to_string(s);
    }
    // E.g. a whole run over stages 1 and 2 scoring 5000 reads "  whole run, stage 1,2 score 5000".
    std::snprintf(text, sizeof text, "  %s stage %s score %d%s",
                  e.practiceStage > 0 ? "practice," : "whole run,", stages.c_str(), e.finalScore,
                  e.takenOver ? " taken over" : "");
    return text;
}

} // namespace

void NoteTakenOver(const std::string& path) {
    // An empty path writes nothing; otherwise only the file name is appended, matching the lookup
    // by file name when the list is read.
    if (path.empty()) return;
    std::ofstream(TakenOverPath(), std::ios::app) << fs::path(path).filename().string() << '\n';
}

std::vector<LibraryEntry> ReadReplayLibrary() {
    std::vector<std::string> paths;
    std::error_code ec;
    // Iterator errors go to ec, so a missing folder yields no paths rather than an exception.
    for (const auto& entry : fs::directory_iterator(ReplayFolder(), ec))
        if (entry.path().extension() == ".kvr" && entry.is_regular_file(ec))
            paths.push_back(entry.path().string());
    // The display mode's replay file is added only when it exists as a regular file.
    if (StampOf(ReplayFilePath()).size >= 0) paths.push_back(ReplayFilePath());

    const auto cache = ReadCache();
    const auto takenOver = TakenOverNames();
    std::vector<LibraryEntry> list;
    std::string written;
    for (const std::string& path : paths) {
        const FileStamp stamp = StampOf(path);
        // The display mode's file is named by its folder too: it lies outside the replays folder.
        const std::string key = fs::path(path).parent_path().filename().string() + "/" +
                                fs::path(path).filename().string();
        const auto known = cache.find(key);
        // The cached result is used only when size, seconds and nanoseconds all match; anything
        // else re-plays the file, which is slow and resets the game state.
        LibraryEntry e = known != cache.end() && known->second.first == stamp ? known->second.second
                                                                              : CheckSilently(path);
        e.path = path;
        // path, when and takenOver are set afresh on every read and are never taken from the
        // cache.
        e.when = static_cast<std::time_t>(stamp.seconds);
        e.takenOver = takenOver.count(fs::path(path).filename().string()) > 0;
        written += CacheLine(key, stamp, e) + "\n";
        list.push_back(e);
    }
    // Written once, after the loop and truncating the file, so the cache holds exactly the files
    // found this time and lines of deleted files drop out.
    std::ofstream(CachePath(), std::ios::trunc) << written;
    // Newest change time first; equal times fall back to the path in descending order, so the
    // result does not depend on folder order.
    std::stable_sort(list.begin(), list.end(), [](const LibraryEntry& a, const LibraryEntry& b) {
        return a.when != b.when ? a.when > b.when : a.path > b.path;
    });
    return list;
}

namespace {

// Plays the chosen file back as the command line's --play does.
int32_t PlayChosen(const std::string& path) {
    // Only FullScreen is saved; the practice settings are cleared to 0 afterwards rather than
    // restored.
    const int16_t fullScreen = FullScreen;
    // A file that fails to load returns to the launch pad before any setting is changed.
    if (LoadReplayFile(path, &ReplayFileImage).status != 0) return kScreenLaunchPad;
    const int32_t practice = RecordedPracticeStage();
    PracticeMode = practice > 0 ? -1 : 0;
    StartStage = practice;
    FullScreen = ReplayFileIsFullScreen(path) ? -1 : 0;
    ReplayMode = kReplayPlayback;
    // Returns where the playback leaves for, and that becomes this screen's result.
    const int32_t next = ReplayScreen();
    ReplayFileImage.clear();
    FullScreen = fullScreen;
    PracticeMode = 0;
    StartStage = 0;
    return next;
}

} // namespace

int32_t ReplayLibraryScreen() {
    StopMusic(0);
    const std::vector<LibraryEntry> list = ReadReplayLibrary();
    // chosen is the highlighted entry and top is the first entry shown; top follows chosen so the
    // highlight stays among the eight rows.
    size_t chosen = 0, top = 0;
    for (;;) {
        const uint32_t t0 = timeGetTime();
        BeginFrame();
        DrawBitmapText("REPLAYS", 320, 30, 16, 0, -1);
        if (list.empty()) DrawBitmapText("No replay kept yet.", 320, 200, 16, 0, -1);
        for (size_t i = top; i < list.size() && i < top + kRowsShown; ++i) {
            const int32_t y = 60 + 48 * static_cast<int32_t>(i - top);
            if (i == chosen) DrawBitmapText(">", 4, static_cast<float>(y), 13, 0, 0);
            DrawBitmapText(Describe(list[i], false), 20, static_cast<float>(y), 13, 0, 0);
            DrawBitmapText(Describe(list[i], true), 20, static_cast<float>(y + 20), 13, 0, 0);
        }
        DrawBitmapText("Up & Down to Choose, Enter to Play, Esc to Close.", 320, 455, 12, 0, -1);
        EndFrame();
        if (MenuUp() && chosen > 0) --chosen;
        // Comparing chosen + 1 with the size keeps an empty list from moving the choice.
        if (MenuDown() && chosen + 1 < list.size()) ++chosen;
        if (chosen < top) top = chosen;
        // E.g. stepping down to entry 8 with top 0 sets top to 1, so entries 1 to 8 are shown.
        if (chosen >= top + kRowsShown) top = chosen + 1 - kRowsShown;
        // Damaged entries cannot be played, and the size check blocks the key on an empty list.
        if ((KeyPressedRepeat(VK_RETURN) || JoystickButtonDown(4)) && chosen < list.size() &&
            list[chosen].usable)
            return PlayChosen(list[chosen].path);
        if (KeyPressedRepeat(VK_ESCAPE) || MenuBack()) return kScreenLaunchPad;
        WaitFrameEnd(t0, static_cast<uint32_t>(FramePeriod));
        TitleReturnCheck();
        QuitCheck();
        if (QuitRequested) return kScreenQuit;
        if (ReturnToTitle) return kScreenTitle;
    }
}
