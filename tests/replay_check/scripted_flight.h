#pragma once
// A flight flown by a fixed key script on the headless platform, frame by frame without real
// time, with a hash of the game state after every frame. Recording it and playing the replay back
// must give the same hashes, in every build.
#include "kv_replay/state_hash.h"

#include <cstdint>
#include <vector>

// Holds the script's keys for frame `frame` of a stage: fire all the time, sweep left and right,
// now and then up or down and the straight shot.
void HoldScriptedKeys(int32_t frame);
// Holds keys that would steer the ship elsewhere, to show a playback ignores them.
void HoldContraryKeys(int32_t frame);
void ReleaseFlightKeys();

struct FlightOptions {
    int32_t maxFrames = 2000;
    bool script = true;             // hold the script's keys (else the contrary keys)
    bool draw = true;               // whole frames; without, only the logic phase
    bool hash = true;               // note the state hash after every frame
    int32_t* framesFlown = nullptr; // receives the number of frames run
};

// Prepares a play in the current ReplayMode and flies it until maxFrames frames, the end of the
// play, or the frame before the continue prompt would open. Ends the play (a recording is
// written). Returns the hash after each frame (nothing without `hash`).
std::vector<uint64_t> FlyScriptedFlight(const FlightOptions& options);
