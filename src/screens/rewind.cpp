#include "screens/rewind.h"

#include "audio/sound_service.h"
#include "persist/config.h"
#include "persist/highscore.h"
#include "platform/graphics.h"
#include "player/ship.h"
#include "records/input.h"
#include "records/math.h"
#include "records/play_state.h"
#include "records/replay.h"
#include "records/stage_state.h"
#include "screens/play_frame.h"
#include "screens/replay_seek.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// What a stage carries over from the one before it, as it stands before its first frame: the
// clear resets everything else (as the theatre's seek relies on), and a flight that was not
// recorded also needs the generator as it was, since no seed re-seeds it.
struct StageStart {
    int32_t stage = 0, score = 0, shieldBonusRate = 0;
    uint64_t random = 0;
    int32_t replayMode = kReplayOff;
    int64_t clock = 0; // FlightClock of the stage's first frame
};

struct Flight {
    ReplayDataRecord
        kept; // the flight's inputs when it is not recorded (ReplayData holds them when it is)
    StageStart start;
    bool started = false; // a stage's first frame has run
    // The continue prompt of this stage: the frame it opened in, and whether the ship continued.
    // A replay never continues, so a re-play may not run that frame when it did.
    int32_t promptAt = -1;
    bool continued = false;
    bool rewound = false, unranked = false;
    std::array<std::array<int32_t, 5>, 3> scores{};
    int64_t clock = 0;
    // Noted before a frame runs.
    int32_t stage = 0, frame = 0;
    bool promptDue = false;
};

Flight* F = nullptr;

// The inputs of the stage's slot from `frame` on are rewound over.
void ForgetInputsFrom(ReplayDataRecord& r, int32_t stage, int32_t frame) {
    if (stage < 1 || stage > kReplaySlots) return;
    const auto from = static_cast<size_t>(stage - 1) * kReplayFrames + static_cast<size_t>(frame);
    const auto to = static_cast<size_t>(stage) * kReplayFrames;
    if (r.Inputs.size() >= to)
        std::fill(r.Inputs.begin() + static_cast<ptrdiff_t>(from),
                  r.Inputs.begin() + static_cast<ptrdiff_t>(to), 0);
}

} // namespace

FlightRecord::FlightRecord() {
    static Flight flight;
    flight = Flight{};
    flight.kept.Inputs.assign(size_t{kReplayFrames} * kReplaySlots, 0);
    flight.scores = HighScores;
    F = &flight;
}

FlightRecord::~FlightRecord() {
    if (F && F->unranked) HighScores = F->scores;
    F = nullptr;
}

void BeforeFlightFrame() {
    if (!F) return;
    MusicCueClock = F->clock;
    F->stage = Stage;
    F->frame = FrameCounter;
    if (FrameCounter == 0) {
        F->start = {Stage, Score, ShieldBonusRate, RandomState(), ReplayMode, F->clock};
        F->started = true;
        F->promptAt = -1;
        F->continued = false;
    }
    // The prompt opens at the end of this frame's logic when the ship was destroyed 50 frames ago.
    F->promptDue = PlayerShip.State == kShipDestroyed &&
                   FrameCounter - PlayerShip.DestroyedSince == 50 && !GameOver;
}

void AfterFlightFrame() {
    if (!F) return;
    if (F->stage >= 1 && F->stage <= kReplaySlots && F->frame >= 0 && F->frame < kReplayFrames)
        F->kept.Inputs[static_cast<size_t>(F->stage - 1) * kReplayFrames +
                       static_cast<size_t>(F->frame)] = InputStateBits();
    if (F->promptDue && F->promptAt < 0) {
        F->promptAt = F->frame;
        F->continued = PlayerShip.State != kShipDestroyed && !GameOver;
    }
    ++F->clock;
}

bool FlightRewound() {
    return F && F->rewound;
}

int64_t FlightClock() {
    return F ? F->clock : 0;
}

void KeepFlightUnranked() {
    if (!F || F->unranked) return;
    F->unranked = true;
    // Anything this flight entered goes; nothing it scores from now on can enter.
    HighScores = F->scores;
    if (Difficulty >= 0 && Difficulty <= 2)
        HighScores[static_cast<size_t>(Difficulty)].fill(INT32_MAX);
}

int32_t RewindFlight(int32_t frames) {
    if (!F || !F->started || Stage != F->start.stage || Paused) return 0;
    const int32_t now = FrameCounter; // the next frame to run
    // The stage's first frame is the earliest shown: the flight goes on from the frame after it.
    int32_t target = std::max(1, now - std::max(frames, 0));
    if (F->continued) target = std::min(target, F->promptAt);
    if (target >= now || target < 1) return 0;

    F->rewound = true;
    KeepFlightUnranked();
    const StageStart start = F->start;
    const bool recorded = start.replayMode == kReplayRecording;
    ForgetInputsFrom(F->kept, start.stage, target);
    if (ReplayMode == kReplayRecording || recorded)
        ForgetInputsFrom(ReplayData, start.stage, target);

    // The stage is re-played from its start on the flight's own inputs, as a replay: a recorded
    // flight's buffer holds them with the stage's seed, another's are the kept ones, on the
    // generator as the stage found it.
    if (!recorded) {
        std::swap(ReplayData, F->kept);
        ReplayData.Level = Difficulty;
    }
    const int16_t devFlags[] = {HitBoxOverlay, MatchLess, Power10X, CounterOverlay};
    ReplayMode = kReplayPlayback;
    ReplayKeepsGenerator = !recorded;
    int32_t done = 0;
    {
        const SilentReplay quiet;
        PreparePlay(false);
        HitBoxOverlay = devFlags[0];
        MatchLess = devFlags[1];
        Power10X = devFlags[2];
        CounterOverlay = devFlags[3];
        Stage = start.stage;
        Score = start.score;
        ShieldBonusRate = start.shieldBonusRate;
        if (!recorded) RestoreRandomState(start.random);
        MusicCue = MusicCueRecord{};
        ForgetSoundEffectCue();
        MusicCueClock = start.clock;
        while (done < target) {
            // Re-played without its music, a clear would move on to the next stage sooner than the
            // flight did: the re-play stops where the clear could end.
            if (StageCleared && FrameCounter - ClearStartFrame > 500) break;
            // The last frame re-played is the one shown, and it is drawn as the flight draws
            // its frames: the re-play's playback is no replay the player watches (no REPLAY
            // mark, no replay seed where the flight shows none).
            const bool shown = done + 1 >= target;
            PicturesUnseen = !shown;
            const bool goesOn = ReplayFrameSilently([&] {
                if (!shown) return;
                ReplayMode = start.replayMode;
                quiet.ShowFrameRate();
            });
            ++done;
            MusicCueClock = start.clock + done;
            if (!goesOn) break;
        }
    }
    ReplayKeepsGenerator = false;
    if (!recorded) std::swap(ReplayData, F->kept);
    // A recording goes on unless the re-play ran the continue prompt, which ends it.
    const bool promptRun = F->promptAt >= 0 && done > F->promptAt;
    ReplayMode = recorded && promptRun ? kReplayOff : start.replayMode;
    if (!promptRun) {
        F->promptAt = -1;
        F->continued = false;
    }
    F->clock = start.clock + done;
    MusicCueClock = F->clock;
    ResumeMusicCue(F->clock);
    ResumeSoundEffects(F->clock);
    return now - FrameCounter;
}
