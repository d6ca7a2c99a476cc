#pragma once
// When the ship is lost and when the player stops: the continue prompt, the game-over screen,
// the pause and the entry of a score in the high-score table.
#include <cstdint>

// Logic phase, 50 frames after the ship's destruction: holds the frame and asks "Y or N". Yes
// revives the ship for half the score; No, or a replay being played back, starts the game over.
void ContinuePrompt();
// Draw phase while GameOver: ranks the score on its first frame, shows it, and returns to the
// title on Return or after 400 frames.
void ShowGameOver();
// Draw phase: Escape toggles the pause; while paused the frame is held inside this loop.
void PauseLoop();
// Called on every turn of the pause loop when set: the screen above may act on its own keys
// while the frame is held (the replay theatre steps and seeks from here).
extern void (*WhilePaused)();
// Where "-- PAUSE --" is centred (y); the replay theatre moves it clear of the stage's start texts.
extern int32_t PauseTextY;
// Puts `score` into the table of `difficulty` below any equal score; returns the place 0..4 it
// took, or -1 when it is below all five.
int32_t InsertHighScore(int32_t score, int32_t difficulty);
