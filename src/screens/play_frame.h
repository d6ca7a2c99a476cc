#pragma once
// The steps of a play frame, which the play screen, the replay theatre, its seeks, the rewind and
// the practice tools all take and which call none of them back: a play set up and ended, a
// frame's logic, its draw passes in their fixed order and its end. A few draw passes also run
// rules of the stage flow (the pause, the game over, the stage clear).
#include <cstdint>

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

// The draw phase of a play frame: every pass in its fixed order, from the cleared back buffer to
// the presented picture. Later passes cover earlier ones.
void DrawPlayFrame();
// The walls, the enemy groups and the enemy parts, bottom layer first.
void DrawWallsAndEnemies();
// Drawn over the play after the HUD when set: the replay theatre's bar, or a live flight's notice
// of the practice tools. Nothing of it is state.
extern void (*PlayOverlay)();
