/*
 * Drives a play on the headless platform one frame at a time. Before each frame it holds keys
 * chosen from FrameCounter, moves the headless clock 25 ms, runs a whole frame or only the logic,
 * clears the draw and sound logs and notes a state hash. FlyScriptedFlight opens with PreparePlay
 * and ends with EndPlay, so ReplayMode must be set before the call.
 */
#include "scripted_flight.h"

#include "enemies/enemy.h"
#include "enemies/enemy_shots.h"
#include "enemies/parts.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "player/score.h"
#include "player/ship.h"
#include "player/shots.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/stage_state.h"
#include "render/effects.h"
#include "render/stars.h"
#include "screens/play_frame.h"

#include <cstring>

namespace {

constexpr int32_t kFlightKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_Z, VK_X};

} // namespace

void ReleaseFlightKeys() {
    for (int32_t key : kFlightKeys)
        headless::SetKey(key, false);
}

void HoldScriptedKeys(int32_t frame) {
    ReleaseFlightKeys();
    // Over each 160 frames, frames 0-59 hold left, 60-79 nothing, 80-139 right and 140-159
    // nothing; frame 170 gives sweep 10, so left is held.
    const int32_t sweep = frame % 160;
    headless::SetKey(sweep < 80 ? VK_LEFT : VK_RIGHT, sweep % 80 < 60);
    // Frames 250-299 of each 300 hold a vertical key: up in the first half of each 600 frames,
    // down in the second (550-599).
    if (frame % 300 >= 250) headless::SetKey(frame % 600 < 300 ? VK_UP : VK_DOWN, true);
    headless::SetKey(VK_Z, true);
    if (frame % 200 >= 120) headless::SetKey(VK_X, true);
}

void HoldContraryKeys(int32_t frame) {
    ReleaseFlightKeys();
    // Up and down swap every frame while right stays held.
    headless::SetKey(frame % 2 ? VK_UP : VK_DOWN, true);
    headless::SetKey(VK_RIGHT, true);
}

std::vector<uint64_t> FlyScriptedFlight(const FlightOptions& options) {
    std::vector<uint64_t> hashes;
    hashes.reserve(static_cast<size_t>(options.maxFrames));
    PreparePlay();
    int32_t n = 0;
    while (n < options.maxFrames) {
        ++n;
        if (options.script)
            HoldScriptedKeys(FrameCounter);
        else
            HoldContraryKeys(FrameCounter);
        // Each frame is 25 ms of headless time.
        headless::Advance(25);
        bool goesOn = true;
        if (options.draw) {
            goesOn = StepPlayFrame();
        } else {
            RunPlayLogic();
            // Without drawing, the frame counter is stepped here, and goesOn stays true.
            ++FrameCounter;
        }
        headless::ClearDrawLog();
        headless::ClearSoundLog();
        // The hash is noted before the end checks, so the frame that ends the flight has one too.
        if (options.hash) hashes.push_back(PlayStateHash());
        if (!goesOn) break;
        // The prompt would wait for an answer; the flight ends before it.
        if (PlayerShip.State == kShipDestroyed && FrameCounter - PlayerShip.DestroyedSince >= 50)
            break;
    }
    ReleaseFlightKeys();
    EndPlay();
    // n includes the frame that broke the loop.
    if (options.framesFlown) *options.framesFlown = n;
    return hashes;
}
