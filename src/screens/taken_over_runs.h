#pragma once
// The runs taken over in the replay theatre: the names of their kept recordings, in a list beside
// the replays folder, so that the replay list marks them.
#include <set>
#include <string>

// Notes that the kept recording at `path` was a run taken over in the theatre.
void NoteTakenOver(const std::string& path);
// The file names noted so far.
std::set<std::string> TakenOverNames();
