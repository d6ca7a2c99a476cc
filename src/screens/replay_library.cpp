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
#include "screens/play_frame.h"
#include "screens/replay_library_checks.h"
#include "screens/replay_seek.h"
#include "screens/replay_theatre.h"
#include "screens/taken_over_runs.h"
#include "stages/reset_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kDifficultyNames[3] = {"EASY", "NORMAL", "HARD"};
constexpr size_t kRowsShown = 8;
constexpr size_t kFilesAProcess = 4;

// Beside the replays folder, which holds replays only.
std::string CachePath() {
    return ProgramFolder + "replay_list.cache";
}

// What the cache knows a file by: its size and the time of its last change, to the nanosecond.
struct FileStamp {
    long long size = -1, seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

// What a check found, in one line of numbers: the cache's lines end with it, and the checker
// program prints it.
std::string Figures(const LibraryEntry& e) {
    std::ostringstream out;
    out << e.usable << ' ' << e.fullScreen << ' ' << e.difficulty << ' ' << e.practiceStage << ' '
        << e.finalScore << ' ' << e.stages.size();
    for (const int32_t stage : e.stages)
        out << ' ' << stage;
    return out.str();
}

// The figures read back; false when they are not whole.
bool ReadFigures(std::istream& in, LibraryEntry& e) {
    size_t count = 0;
    if (!(in >> e.usable >> e.fullScreen >> e.difficulty >> e.practiceStage >> e.finalScore >>
          count) ||
        count > 4)
        return false;
    e.stages.resize(count);
    for (int32_t& stage : e.stages)
        if (!(in >> stage)) return false;
    e.checked = true;
    return true;
}

// One line of the cache: name, stamp, then what the check found.
std::string CacheLine(const std::string& name, const FileStamp& s, const LibraryEntry& e) {
    std::ostringstream out;
    out << name << '\t' << s.size << ' ' << s.seconds << ' ' << s.nanoseconds << ' ' << Figures(e);
    return out.str();
}

// The cache as it was written; a damaged line is only a file to check again.
std::map<std::string, std::pair<FileStamp, LibraryEntry>> ReadCache() {
    std::map<std::string, std::pair<FileStamp, LibraryEntry>> cache;
    std::ifstream in(CachePath());
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::istringstream fields(line.substr(tab + 1));
        FileStamp s;
        LibraryEntry e;
        if (fields >> s.size >> s.seconds >> s.nanoseconds && ReadFigures(fields, e))
            cache[line.substr(0, tab)] = {s, e};
    }
    return cache;
}

// The replay checker's reading of the file: its play re-played silently to its end, set up as
// the checker sets it up (the display mode its name gives, its own difficulty, a practice run
// when it holds one stage only).
LibraryEntry CheckSilently(const std::string& path) {
    LibraryEntry e;
    std::vector<uint8_t> image;
    if (LoadReplayFile(path, &image).status != 0) return e;
    e.usable = true;
    e.fullScreen = ReplayFileIsFullScreen(path);
    e.difficulty = ReplayData.Level;
    const int32_t practice = RecordedPracticeStage();

    const int16_t fullScreen = FullScreen, difficulty = Difficulty;
    const auto scores = HighScores;
    FullScreen = e.fullScreen ? -1 : 0;
    Difficulty = static_cast<int16_t>(e.difficulty);
    PracticeMode = practice > 0 ? -1 : 0;
    StartStage = practice;
    ReplayMode = kReplayPlayback;
    const ReplayTimeline timeline = MapReplay();
    e.stages = timeline.stages;
    e.finalScore = Score;
    // As the checker names it: a recording of stage 1 alone that ends in stage 1 without its
    // clear plays the same as a whole run.
    e.practiceStage = practice == 1 && Stage == 1 ? 0 : practice;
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

std::string Describe(const LibraryEntry& e, bool second) {
    char text[96];
    if (!second) {
        std::tm t{};
        localtime_r(&e.when, &t);
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d %s %s", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                      e.fullScreen ? "FULL" : "WINDOW",
                      e.checked && e.usable && e.difficulty >= 0 && e.difficulty <= 2
                          ? kDifficultyNames[e.difficulty]
                          : "");
        return text;
    }
    if (e.failed) return "  could not be checked";
    if (!e.checked) return "  checking ...";
    if (!e.usable) return "  damaged: not a replay";
    std::string stages;
    for (const int32_t s : e.stages) {
        if (!stages.empty()) stages += ',';
        stages += std::to_string(s);
    }
    std::snprintf(text, sizeof text, "  %s stage %s score %d%s",
                  e.practiceStage > 0 ? "practice," : "whole run,", stages.c_str(), e.finalScore,
                  e.takenOver ? " taken over" : "");
    return text;
}

} // namespace

std::string ReplayListChecker;
int32_t ReplayListCheckers = 0;

bool KeptNameTime(const std::string& name, std::time_t* when) {
    KeptName kept;
    if (!ParseKeptName(name, kept)) return false;
    const auto number = [&kept](size_t at, size_t count) {
        return std::atoi(kept.stamp.substr(at, count).c_str());
    };
    std::tm t{};
    t.tm_year = number(0, 4) - 1900;
    t.tm_mon = number(4, 2) - 1;
    t.tm_mday = number(6, 2);
    t.tm_hour = number(8, 2);
    t.tm_min = number(10, 2);
    t.tm_sec = number(12, 2);
    t.tm_isdst = -1;
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 ||
        t.tm_min > 59 || t.tm_sec > 60)
        return false;
    const std::tm asked = t;
    const std::time_t made = std::mktime(&t);
    // A date that does not exist (the 31st of November) comes back as another one.
    if (made == static_cast<std::time_t>(-1) || t.tm_mday != asked.tm_mday ||
        t.tm_mon != asked.tm_mon)
        return false;
    *when = made;
    return true;
}

int CheckReplayForList(const std::string& path) {
    ResetGameState();
    const LibraryEntry e = CheckSilently(path);
    std::printf("%s\n", Figures(e).c_str());
    std::fflush(stdout);
    return 0;
}

namespace {

// The number after the time in a kept copy's name (-2 for the second in one second), else 1.
unsigned long KeptNumber(const std::string& name) {
    if (name.size() <= 28 || name[24] != '-') return 1;
    return std::strtoul(name.c_str() + 25, nullptr, 10);
}

bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y) return false;
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

struct Found {
    std::string path;
    FileStamp stamp;
};

// The list and its checks, from the files as they stand when it opens.
class Library {
  public:
    Library() {
        std::vector<Found> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(ReplayFolder(), ec))
            if (entry.path().extension() == ".kvr" && entry.is_regular_file(ec))
                found.push_back({entry.path().string(), StampOf(entry.path().string())});
        const std::string own = ReplayFilePath();
        const FileStamp ownStamp = StampOf(own);
        if (ownStamp.size >= 0 && !KeptCopyOf(own, ownStamp, found))
            found.push_back({own, ownStamp});

        cache_ = ReadCache();
        const auto takenOver = TakenOverNames();
        for (const Found& f : found) {
            const std::string name = fs::path(f.path).filename().string();
            Row row;
            row.stamp = f.stamp;
            // The display mode's file is named by its folder too: it lies outside the replays
            // folder.
            row.key = fs::path(f.path).parent_path().filename().string() + "/" + name;
            const auto known = cache_.find(row.key);
            if (known != cache_.end() && known->second.first == f.stamp)
                row.entry = known->second.second;
            row.entry.path = f.path;
            row.entry.fullScreen =
                row.entry.checked ? row.entry.fullScreen : ReplayFileIsFullScreen(f.path);
            if (!KeptNameTime(name, &row.entry.when))
                row.entry.when = static_cast<std::time_t>(f.stamp.seconds);
            row.number = KeptNumber(name);
            row.entry.takenOver = takenOver.count(name) > 0;
            rows_.push_back(std::move(row));
        }
        std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
            if (a.entry.when != b.entry.when) return a.entry.when > b.entry.when;
            if (a.number != b.number) return a.number > b.number;
            return a.entry.path > b.entry.path;
        });
        for (const Row& r : rows_)
            if (!r.entry.checked) ++unchecked_;
        if (unchecked_ > 0 && !ReplayListChecker.empty()) {
            const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
            const size_t most = ReplayListCheckers > 0 ? static_cast<size_t>(ReplayListCheckers)
                                                       : static_cast<size_t>(std::max(1L, cores));
            processes_.emplace(ReplayListChecker, most);
        }
    }

    ~Library() { WriteCache(); }

    std::vector<LibraryEntry> Entries() const {
        std::vector<LibraryEntry> list;
        for (const Row& r : rows_)
            list.push_back(r.entry);
        return list;
    }
    const LibraryEntry& operator[](size_t i) const { return rows_[i].entry; }
    size_t size() const { return rows_.size(); }
    bool Done() const { return unchecked_ == 0; }

    // Starts the checks there is room for, newest first, and takes in those that have ended,
    // waiting up to `waitMs` for one. Without checker processes, one file is checked here.
    // True when a row changed.
    bool Poll(int waitMs) {
        if (Done()) return false;
        while (processes_ && !spawnFailed_ && processes_->HasRoom()) {
            // The rows a list shows at first one to a process, so that they come in at once
            // and newest first; the rest a few to a process, each of which costs a start.
            std::vector<size_t> tags;
            std::vector<std::string> paths;
            for (size_t i = 0; i < rows_.size(); ++i) {
                const Row& r = rows_[i];
                if (r.entry.checked || r.entry.failed || r.started) continue;
                if (!tags.empty() && (tags.front() < kRowsShown || tags.size() == kFilesAProcess))
                    break;
                tags.push_back(i);
                paths.push_back(r.entry.path);
            }
            if (tags.empty()) break;
            // No process to check them in: the checks under way end, the rest are checked here.
            if (!processes_->Start(tags, paths)) {
                spawnFailed_ = true;
                break;
            }
            for (const size_t i : tags)
                rows_[i].started = true;
        }
        bool changed = false;
        if (processes_ && !processes_->Idle()) {
            for (const auto& answer : processes_->Collect(spawnFailed_ ? 0 : waitMs)) {
                Row& r = rows_[answer.tag];
                std::istringstream line(answer.line);
                LibraryEntry e;
                if (answer.answered && ReadFigures(line, e))
                    Fill(r, e);
                else
                    r.entry.failed = true;
                --unchecked_;
                changed = true;
            }
        }
        if (!processes_ || spawnFailed_) {
            for (Row& r : rows_)
                if (!r.entry.checked && !r.entry.failed && !r.started) {
                    Fill(r, CheckSilently(r.entry.path));
                    --unchecked_;
                    changed = true;
                    break;
                }
        }
        // Whole, the cache is written at once: a list left open loses nothing.
        if (Done()) WriteCache();
        return changed;
    }

    // Stops the checks still running; what has come in is kept in the cache.
    void Stop() {
        processes_.reset();
        WriteCache();
    }

  private:
    struct Row {
        LibraryEntry entry;
        std::string key;
        FileStamp stamp;
        unsigned long number = 1;
        bool started = false;
    };

    // The display mode's file is also kept in the replays folder under the time it was saved:
    // one of the copies of its mode nearest that time holds the same bytes.
    static bool KeptCopyOf(const std::string& own, const FileStamp& ownStamp,
                           const std::vector<Found>& found) {
        const std::string mode = fs::path(own).stem().string() + "-"; // "replay_w-"
        std::vector<std::pair<long long, std::string>> near;
        for (const auto& f : found) {
            const std::string name = fs::path(f.path).filename().string();
            std::time_t when = 0;
            if (f.stamp.size != ownStamp.size || !name.starts_with(mode) ||
                !KeptNameTime(name, &when))
                continue;
            near.emplace_back(std::llabs(static_cast<long long>(when) - ownStamp.seconds), f.path);
        }
        std::sort(near.begin(), near.end());
        // The copy is written in the same second as the file; a few nearest are enough.
        for (size_t i = 0; i < near.size() && i < 4; ++i)
            if (SameBytes(own, near[i].second)) return true;
        return false;
    }

    void Fill(Row& r, LibraryEntry e) {
        e.path = r.entry.path;
        e.when = r.entry.when;
        e.takenOver = r.entry.takenOver;
        e.checked = true;
        r.entry = std::move(e);
        written_ = false;
    }

    void WriteCache() {
        if (written_) return;
        written_ = true;
        std::string text;
        for (const Row& r : rows_)
            if (r.entry.checked) text += CacheLine(r.key, r.stamp, r.entry) + "\n";
        std::ofstream(CachePath(), std::ios::trunc) << text;
    }

    std::vector<Row> rows_;
    std::map<std::string, std::pair<FileStamp, LibraryEntry>> cache_;
    std::optional<ReplayCheckProcesses> processes_;
    size_t unchecked_ = 0;
    bool spawnFailed_ = false;
    bool written_ = false;
};

} // namespace

std::vector<LibraryEntry> ReadReplayLibrary() {
    Library library;
    while (!library.Done())
        library.Poll(100);
    library.Stop();
    return library.Entries();
}

namespace {

void (*BeforeChosenReplay)() = nullptr;

// Plays the chosen file back as the command line's --play does.
int32_t PlayChosen(const std::string& path) {
    if (BeforeChosenReplay) BeforeChosenReplay();
    const int16_t fullScreen = FullScreen;
    if (LoadReplayFile(path, &ReplayFileImage).status != 0) return kScreenLaunchPad;
    const int32_t practice = RecordedPracticeStage();
    PracticeMode = practice > 0 ? -1 : 0;
    StartStage = practice;
    FullScreen = ReplayFileIsFullScreen(path) ? -1 : 0;
    ReplayMode = kReplayPlayback;
    const int32_t next = ReplayScreen();
    ReplayFileImage.clear();
    FullScreen = fullScreen;
    PracticeMode = 0;
    StartStage = 0;
    return next;
}

} // namespace

namespace {

void DrawList(const Library& list, size_t chosen, size_t top) {
    BeginFrame();
    DrawBitmapText("REPLAYS", 320, 30, 16, 0, -1);
    if (list.size() == 0) DrawBitmapText("No replay kept yet.", 320, 200, 16, 0, -1);
    for (size_t i = top; i < list.size() && i < top + kRowsShown; ++i) {
        const int32_t y = 60 + 48 * static_cast<int32_t>(i - top);
        if (i == chosen) DrawBitmapText(">", 4, static_cast<float>(y), 13, 0, 0);
        DrawBitmapText(Describe(list[i], false), 20, static_cast<float>(y), 13, 0, 0);
        DrawBitmapText(Describe(list[i], true), 20, static_cast<float>(y + 20), 13, 0, 0);
    }
    DrawBitmapText("Up & Down to Choose, Enter to Play, Esc to Close.", 320, 455, 12, 0, -1);
    EndFrame();
}

} // namespace

void SetBeforeChosenReplay(void (*hook)()) {
    BeforeChosenReplay = hook;
}

int32_t ReplayLibraryScreen() {
    StopMusic(0);
    Library list;
    size_t chosen = 0, top = 0;
    // The picture is drawn again only when it changes: a list waiting on its checks leaves the
    // processor to them.
    bool redraw = true;
    for (;;) {
        const uint32_t t0 = timeGetTime();
        if (redraw) DrawList(list, chosen, top);
        redraw = false;
        const size_t was = chosen;
        if (MenuUp() && chosen > 0) --chosen;
        if (MenuDown() && chosen + 1 < list.size()) ++chosen;
        if (chosen < top) top = chosen;
        if (chosen >= top + kRowsShown) top = chosen + 1 - kRowsShown;
        redraw = chosen != was;

        // A file not checked yet is played too: the playback says so if it is no replay.
        if ((KeyPressedRepeat(VK_RETURN) || JoystickButtonDown(4)) && chosen < list.size() &&
            (list[chosen].usable || !list[chosen].checked)) {
            const std::string path = list[chosen].path;
            list.Stop();
            return PlayChosen(path);
        }
        if (KeyPressedRepeat(VK_ESCAPE) || MenuBack()) return kScreenLaunchPad;
        // The checks come in while the frame waits, and each one that ends starts the next at
        // once; the wait is bounded by the real clock too, which the headless one is not.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(FramePeriod);
        while (!list.Done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            const int64_t gone = timeGetTime() - t0;
            if (left <= 0 || gone >= FramePeriod) break;
            if (list.Poll(static_cast<int>(std::min<int64_t>(left, FramePeriod - gone))))
                redraw = true;
        }
        WaitFrameEnd(t0, static_cast<uint32_t>(FramePeriod));
        TitleReturnCheck();
        QuitCheck();
        if (QuitRequested) return kScreenQuit;
        if (ReturnToTitle) return kScreenTitle;
    }
}
