/*
 * Reaches any frame of a replay by resetting the play and re-running its frames with nothing
 * shown, sounded or read from the keys. SilentReplay saves the global switches and the frame-rate
 * count when it is made, turns them off, and puts them back when it goes; Replay keeps one alive
 * for the whole re-play. ReplayToFrame and MapReplay both run through Replay. MapReplay's timeline
 * lets ReplayToFrame start at the entry of the stage that holds the target instead of frame 0.
 */
#include "screens/replay_seek.h"

#include "audio/sound_service.h"
#include "persist/config.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "player/ship.h"
#include "records/input.h"
#include "records/play_state.h"
#include "screens/play_frame.h"

#include <algorithm>

SilentReplay::SilentReplay()
    : pictures_(PicturesUnseen), input_(InputUnseen), music_(MusicOn), effects_(SoundEffectsOn),
      fpsCount_(FpsCount), fpsValue_(FpsValue), fpsWindowStart_(FpsWindowStart) {
    StopMusic(0);
    PicturesUnseen = true;
    InputUnseen = true;
    MusicOn = 0;
    SoundEffectsOn = 0;
}

SilentReplay::~SilentReplay() {
    PicturesUnseen = pictures_;
    InputUnseen = input_;
    MusicOn = music_;
    SoundEffectsOn = effects_;
    // The re-play's resets of the play cleared the frame rate; the frames on the screen go on.
    ShowFrameRate();
}

void SilentReplay::ShowFrameRate() const {
    FpsCount = fpsCount_;
    FpsValue = fpsValue_;
    FpsWindowStart = fpsWindowStart_;
}

bool ReplayFrameSilently(const std::function<void()>& between) {
    // The start time is taken before the logic runs, so the frame's end is measured from the whole
    // frame's start.
    const uint32_t t0 = timeGetTime();
    RunPlayLogic();
    if (between) between();
    DrawPlayFrame();
    return FinishPlayFrame(t0, !PicturesUnseen);
}

size_t ReplayTimeline::StageAt(int64_t index) const {
    // stageStarts must be ascending. With {0, 5000, 12000}, index 5000 gives upper_bound at 12000
    // (position 2), so the result is 1; an index before 0 gives position 0.
    const auto after = std::upper_bound(stageStarts.begin(), stageStarts.end(), index);
    return after == stageStarts.begin() ? 0 : static_cast<size_t>(after - stageStarts.begin() - 1);
}

int32_t ReplayTimeline::StageNumberAt(int64_t index) const {
    return stages.empty() ? 0 : stages[StageAt(index)];
}

int32_t ReplayTimeline::FrameAt(int64_t index) const {
    // With the starts above, index 5003 gives 5003 - 5000 = 3.
    return stageStarts.empty() ? 0 : static_cast<int32_t>(index - stageStarts[StageAt(index)]);
}

namespace {

// The re-play itself; `afterFrame` is called at the end of every frame that leaves the play
// running, with the index of the frame to come.
int64_t Replay(int64_t index, const std::function<void(int64_t)>& eachFrame,
               const ReplayTimeline* map, const std::function<void(int64_t)>& afterFrame) {
    const SilentReplay quiet;
    PreparePlay(false);
    MusicCue = MusicCueRecord{};
    ForgetSoundEffectCue();
    int64_t done = 0;
    if (map) {
        // Searching from the back finds the latest entry at or before the target. An entry at
        // index 0 gains nothing, since a reset play already stands there.
        const auto entry = std::find_if(map->entries.rbegin(), map->entries.rend(),
                                        [&](const auto& e) { return e.index <= index; });
        if (entry != map->entries.rend() && entry->index > 0) {
            // The stage clear before it reset everything else.
            Stage = entry->stage;
            Score = entry->score;
            ShieldBonusRate = entry->shieldBonusRate;
            done = entry->index;
        }
    }
    // The cue clock counts frames run from the point the re-play starts at, the entry's index
    // included.
    MusicCueClock = done;
    while (done < index) {
        const int64_t at = done;
        const bool goesOn = ReplayFrameSilently([&] {
            if (eachFrame) eachFrame(at);
        });
        ++done;
        MusicCueClock = done;
        // done has already counted the frame that ended the play, so the result includes it;
        // afterFrame is not called for that frame.
        if (!goesOn) break;
        if (afterFrame) afterFrame(done);
    }
    return done;
}

} // namespace

int64_t ReplayToFrame(int64_t index, const std::function<void(int64_t)>& eachFrame,
                      const ReplayTimeline* map) {
    return Replay(index, eachFrame, map, {});
}

ReplayTimeline MapReplay() {
    ReplayTimeline t;
    int32_t shields = 0;
    Replay(
        kLongestReplayPlay,
        [&](int64_t at) {
            // The frame counter has not moved on yet: this is the frame whose logic just ran.
            if (FrameCounter == 0) {
                t.stages.push_back(Stage);
                t.stageStarts.push_back(at);
            } else if (PlayerShip.Shields < shields) {
                t.hits.push_back(at);
            }
            shields = PlayerShip.Shields;
            t.frames = at + 1;
        },
        nullptr,
        [&](int64_t next) {
            // FrameCounter at 0 after a frame means the next frame starts a stage, so this records
            // what that stage carries in, at index next.
            if (FrameCounter == 0) t.entries.push_back({next, Stage, Score, ShieldBonusRate});
        });
    return t;
}
