// The replay check in the browser: kv_replay's own code on the headless platform, for the page's
// verify mode and the tests that hold the browser's play against the native one.
#include "kv_replay/replay_run.h"

#include <emscripten/emscripten.h>

#include <string>
#include <vector>

namespace {

std::string Line;
std::vector<uint32_t> Trail;

} // namespace

extern "C" {

// Plays the replay `name` of the current folder (its name also tells its display mode) and
// returns kv_replay --json's line for it. With `trail`, the state hash of every frame is kept
// for kv_check_trail.
EMSCRIPTEN_KEEPALIVE const char* kv_check(const char* name, int trail) {
    RunOptions options;
    options.trail = trail != 0;
    ReplayOutcome outcome = PlayReplayFile(name, options);
    Trail = std::move(outcome.trail);
    Line = FormatOutcomeJson(name, outcome);
    return Line.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint32_t* kv_check_trail() {
    return Trail.data();
}

EMSCRIPTEN_KEEPALIVE int kv_check_trail_size() {
    return static_cast<int>(Trail.size());
}

} // extern "C"
