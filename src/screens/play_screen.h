#pragma once
// The play screen: a fixed 25 ms frame of logic then drawing, repeated until the player quits,
// returns to the title or the game flow ends the run.
#include <cstdint>

// Runs a whole play; returns 255 when quitting was requested, else 1 (title).
int32_t PlayScreen();

// The pieces of PlayScreen, for driving a play frame by frame without real time.
// Sets up a new play: fresh state, score 0, the first stage, the clock seed and the replay buffer.
// Without `readReplayFile` a playback keeps the replay buffer as it stands (a seek re-plays it).
void PreparePlay(bool readReplayFile = true);
// The logic phase of one frame: input, replay, the stage script and every moving thing.
void RunPlayLogic();
// Logic, drawing and presenting of one frame that began at t0, with its timings.
void RunPlayFrame(uint32_t t0);
// After the frame wait: the fps count and the hot keys, then the frame clock. Returns false when
// the play has ended. Only a frame `presented` counts toward the frame rate: the frames a seek or
// a rewind re-plays unseen, or a fast playback leaves unshown, are no frames on the screen.
bool FinishPlayFrame(uint32_t t0, bool presented = true);
// One whole frame without the wait; returns false when the play has ended.
bool StepPlayFrame();
// The player's difficulty while a replay flown at another one plays back; -1 otherwise.
extern int32_t PlayerDifficulty;
// After the last frame: the music stops, a recording still running is written and a replay's
// difficulty gives way to the player's again.
void EndPlay();
// The player's own difficulty again after a replay flown at another one; also before the fatal
// report saves the settings.
void RestorePlayerDifficulty();
