#pragma once
// Gives every piece of game state its initial value. It lives in the lowest layer that sees the
// state of every layer below it (records, enemies, player) and starts a game afresh; the stage
// flow, the screens and the shell call it.
void ResetGameState();
