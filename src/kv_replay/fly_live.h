#pragma once
// kv_replay --fly-live: flies the play of a replay file to a score board as a live flight, at the
// game's pace or F times it, as the game streams a flight (the board's "Flying live"): a post of
// the frames due every quarter second, resumed from the last frame the board acknowledged when the
// connection drops, and the board's entry printed once it has ranked the flight.
#include "kv_replay/submit.h"

#include <string>

struct FlyLiveOptions {
    std::string url;  // the board: http://HOST:PORT
    std::string name; // the player's name
    double pace = 1;  // times the game's 40 frames a second
    bool json = false;
    // For the board's tests of its rule: "twice" sends one post again, "order" sends one post
    // before the one ahead of it; "" none.
    std::string fault;
    int retrySeconds = 120; // how long a board that does not answer is tried again
    std::string caFile;     // as SubmitOptions::caFile
};

// Flies `file`; prints the entry (as --submit does) and returns the status --submit would.
int FlyLive(const FlyLiveOptions& options, const std::string& file);
