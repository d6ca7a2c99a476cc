#pragma once
// The one way to reach a frame of a replay: reset the play and re-play the replay buffer with
// nothing drawn, sounded or read from the keys. The replay checker plays its files through the
// same frame step, so a frame reached here is the frame the checker reports.
#include <cstdint>
#include <functional>
#include <vector>

// While alive: pictures unseen, keys and joystick unseen, music and sound effects off (the
// music that was playing is stopped, so the stage clear does not wait for it). Everything comes
// back as it was when it goes, the frame rate's count too.
class SilentReplay {
  public:
    SilentReplay();
    ~SilentReplay();
    SilentReplay(const SilentReplay&) = delete;
    SilentReplay& operator=(const SilentReplay&) = delete;
    // The frame rate as it stood before the re-play, for a frame of it that is shown.
    void ShowFrameRate() const;

  private:
    bool pictures_, input_;
    int16_t music_, effects_;
    int32_t fpsCount_, fpsValue_;
    uint32_t fpsWindowStart_;
};

// One frame of the play as the play screen runs it, without the frame wait: the logic, then
// `between` (the state as the HUD of that frame reads it), then the drawing and the frame's end.
// Returns false when the play has ended.
bool ReplayFrameSilently(const std::function<void()>& between = {});

// A play's frames counted from its first frame on: index 0 is the first stage's frame 0.
struct ReplayTimeline {
    std::vector<int32_t> stages;      // the stages played, in order
    std::vector<int64_t> stageStarts; // the index of each one's frame 0
    int64_t frames = 0;               // frames the whole play runs
    std::vector<int64_t> hits;        // frames whose logic took shields off the ship
    // What a stage carries over from the one before it, as it stands before its frame 0: the
    // clear resets everything else, so a stage can be re-played from its start rather than from
    // the play's.
    struct StageEntry {
        int64_t index = 0;
        int32_t stage = 0, score = 0, shieldBonusRate = 0;
    };
    std::vector<StageEntry> entries;

    // The position of the stage that `index` lies in (0 for an empty timeline).
    size_t StageAt(int64_t index) const;
    int32_t StageNumberAt(int64_t index) const;
    int32_t FrameAt(int64_t index) const; // FrameCounter of that frame
};

// Frames no replay's play can outrun: four full stages and their clears.
constexpr int64_t kLongestReplayPlay = 4 * 65536 + 4 * 1000;

// Resets the play (the replay buffer in playback is kept as it is) and re-plays it silently
// until `index` frames have run, so that the frame of that index runs next. With the play's
// `map`, the re-play starts at the start of the stage that holds the frame (the state there is a
// reset play with what the stage carried over). `eachFrame` is called between the logic and the
// drawing of every frame re-played, with its index. Returns the index reached: less than `index`
// when the play ended first.
int64_t ReplayToFrame(int64_t index, const std::function<void(int64_t)>& eachFrame = {},
                      const ReplayTimeline* map = nullptr);

// Re-plays the whole replay once to learn its stages, its length and its hits; leaves the play
// ended.
ReplayTimeline MapReplay();
