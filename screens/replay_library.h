#pragma once
// The launch pad's list of replays: the recordings kept in the replays folder and the display
// mode's replay file, newest first, each with what the replay checker would say of it (read by
// the same silent re-play, kept in a cache beside them so the list opens at once). Choosing one
// plays it back.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The key that opens the list on the launch pad while the replay setting is on play back.
constexpr int32_t kLibraryKey = 'L';

struct LibraryEntry {
    std::string path;
    std::time_t when = 0; // the file's last change
    bool usable = false;  // a whole replay record
    bool fullScreen = false;
    int32_t difficulty = 0;
    int32_t practiceStage = 0;   // 0: a whole run
    std::vector<int32_t> stages; // the stages played, in order
    int32_t finalScore = 0;
    bool takenOver = false;
};

// The list, newest first. Files unchanged since they were last checked come from the cache;
// the others are re-played silently once (the game's state is left reset, the player's
// difficulty, display mode and high scores as they were).
std::vector<LibraryEntry> ReadReplayLibrary();

// Notes that the kept recording at `path` was a run taken over in the theatre.
void NoteTakenOver(const std::string& path);

// The list on the screen: Up and Down choose, Enter plays the replay chosen, Esc closes the list.
// Returns the next screen: the launch pad again, or where the playback leaves for.
int32_t ReplayLibraryScreen();
