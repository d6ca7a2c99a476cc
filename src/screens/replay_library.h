#pragma once
// The launch pad's list of replays: the recordings kept in the replays folder and the display
// mode's replay file (once: not when a kept copy holds the same recording), newest first, each
// with what the replay checker would say of it (read by the same silent re-play, in processes of
// their own, kept in a cache beside them). Choosing one plays it back.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The key that opens the list on the launch pad while the replay setting is on play back.
constexpr int32_t kLibraryKey = 'L';

struct LibraryEntry {
    std::string path;
    // When it was saved: the date and time in its name when the game named it
    // (replay_w-YYYYMMDD-HHMMSS.kvr), else the file's last change.
    std::time_t when = 0;
    bool checked = false; // the figures below are in (from the cache or a check)
    bool failed = false;  // its check ended without an answer: no figures, not cached
    bool usable = false;  // a whole replay record
    bool fullScreen = false;
    int32_t difficulty = 0;
    int32_t practiceStage = 0;   // 0: a whole run
    std::vector<int32_t> stages; // the stages played, in order
    int32_t finalScore = 0;
    bool takenOver = false;
};

// The program that checks one replay for the list in a process of its own, so that the checks
// run side by side on every core while the game's single copy of the play state is left alone:
// started as `ReplayListChecker --check-replay FILE...`, it prints the line CheckReplayForList
// prints for each file, in their order. Empty (a program that cannot check): the list checks its
// files itself, one a frame.
extern std::string ReplayListChecker;
// How many checks run at once; 0: one for each core.
extern int32_t ReplayListCheckers;

// The check of one file, as the checker program runs it: its figures in one line on standard
// output. Returns the program's exit status (0).
int CheckReplayForList(const std::string& path);

// The date and time of a name the game gives its kept copies (replay_f-/replay_w-YYYYMMDD-HHMMSS,
// with -N for a second one in the same second, then .kvr), as local time; false for any other.
bool KeptNameTime(const std::string& name, std::time_t* when);

// The list, newest first, with every file's figures: files unchanged since they were last
// checked come from the cache, the others are checked (the game's state is left reset, the
// player's difficulty, display mode and high scores as they were).
std::vector<LibraryEntry> ReadReplayLibrary();

// The list on the screen: shown at once, its figures filled in as the checks come back, newest
// first. Up and Down choose, Enter plays the replay chosen, Esc closes the list. Returns the next
// screen: the launch pad again, or where the playback leaves for.
int32_t ReplayLibraryScreen();
// Called before a replay chosen in the list plays (the list starts the flight itself): the
// shell reads there the sheets it left for later. Its exceptions go through the list.
void SetBeforeChosenReplay(void (*hook)());
