#pragma once
// Drawing choices of the player's display.ini that the game's drawing reads: the platform sets
// them when it reads the file, and keys may change them while the game runs. None of them is part
// of the play: a replay, its state hash and the ranking are the same either way.

// The ship's hit point drawn over everything.
extern bool ShipHitBoxShown;
